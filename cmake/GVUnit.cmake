# Helpers shared by units, plug-ins, tests and the run-time tree.

# gv_add_unit(name SOURCES ... FORMS ... LINKS ... [DIR subfolder])
# Builds units/<name>/lib<name>.so in the run tree and copies its forms beside it.
function(gv_add_unit name)
    cmake_parse_arguments(U "" "" "SOURCES;FORMS;LINKS;FILES" ${ARGN})
    add_library(${name} SHARED ${U_SOURCES})
    set_property(GLOBAL APPEND PROPERTY GV_APP_TARGETS ${name})
    target_link_libraries(${name} PRIVATE gvappf Qt6::Widgets Qt6::Sql Qt6::Xml Qt6::UiTools)
    foreach(_l ${U_LINKS})
        target_link_libraries(${name} PRIVATE ${_l})
    endforeach()
    set(_rpath "$ORIGIN:$ORIGIN/../..")
    foreach(_l ${U_LINKS})
        string(APPEND _rpath ":$ORIGIN/../${_l}")
    endforeach()
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${GV_RUN_DIR}/units/${name}
        BUILD_RPATH "${_rpath}"
        INSTALL_RPATH "${_rpath}")
    foreach(_f ${U_FORMS} ${U_FILES})
        get_filename_component(_n ${_f} NAME)
        configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${_f} ${GV_RUN_DIR}/units/${name}/${_n} COPYONLY)
    endforeach()
endfunction()

# gv_add_plugin(name CLASS c GROUP g TOOLTIP t WHATSTHIS w ICON file.png [SOURCES ...] [LINKS ...]):
# a Qt Designer plug-in offering widget class c of gvappf, built into the run tree's designer/
# folder. Every plug-in compiles the one shared plug-in class with its own generated values.
function(gv_add_plugin name)
    cmake_parse_arguments(P "" "CLASS;GROUP;TOOLTIP;WHATSTHIS;ICON" "SOURCES;LINKS" ${ARGN})
    set(P_NAME ${name})
    foreach(_v P_GROUP P_TOOLTIP P_WHATSTHIS)   # the texts become C string literals
        string(REPLACE "\\" "\\\\" ${_v} "${${_v}}")
        string(REPLACE "\"" "\\\"" ${_v} "${${_v}}")
    endforeach()
    string(TOLOWER "${P_CLASS}.h" P_INCLUDE)
    get_filename_component(P_ICON_NAME ${P_ICON} NAME)
    set(_gen ${CMAKE_CURRENT_BINARY_DIR}/gen)
    configure_file(${CMAKE_SOURCE_DIR}/plugins/common/gvxwidgetpluginvalues.h.in
                   ${_gen}/gvxwidgetpluginvalues.h @ONLY)
    add_library(${name} MODULE
        ${CMAKE_SOURCE_DIR}/plugins/common/gvxwidgetplugin.cpp
        ${CMAKE_SOURCE_DIR}/plugins/common/gvxwidgetplugin.h
        ${_gen}/gvxwidgetpluginvalues.h ${P_SOURCES})
    set_property(GLOBAL APPEND PROPERTY GV_APP_TARGETS ${name})
    if(NOT GV_BUILD_PLUGINS)
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    target_include_directories(${name} PRIVATE ${_gen} ${CMAKE_SOURCE_DIR}/plugins/common)
    target_link_libraries(${name} PRIVATE gvappf Qt6::Widgets Qt6::UiPlugin ${P_LINKS})
    # Each plug-in's icon under its own prefix: all eight share one process in Designer.
    qt_add_resources(${name} ${name}_icon PREFIX /gvplugin/${name} FILES ${P_ICON})
    set_target_properties(${name} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LIBRARY_OUTPUT_DIRECTORY ${GV_RUN_DIR}/designer
        BUILD_RPATH "$ORIGIN/.."
        INSTALL_RPATH "$ORIGIN/..")
endfunction()

# Copies runtime/ (forms, XML, HTML, icons, update scripts) into the run tree at build time.
function(gv_add_runtime_tree)
    file(GLOB_RECURSE _files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/runtime
         ${CMAKE_SOURCE_DIR}/runtime/*)
    set(_outs)
    foreach(_f ${_files})
        set(_out ${GV_RUN_DIR}/${_f})
        add_custom_command(OUTPUT ${_out}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/runtime/${_f} ${_out}
            DEPENDS ${CMAKE_SOURCE_DIR}/runtime/${_f} VERBATIM)
        list(APPEND _outs ${_out})
    endforeach()
    add_custom_target(gv_runtime ALL DEPENDS ${_outs})
    foreach(_d backups db adverts units designer)
        file(MAKE_DIRECTORY ${GV_RUN_DIR}/${_d})
    endforeach()
endfunction()

# gv_test_parts(name "fnA fnB" "fnC" ...): CTest runs the QtTest executable name in parts, each
# with the test functions of one argument, as name/1, name/2 ... (and server/name/1 ...). For tests
# that start whole programs or build many databases: in one piece they need minutes, which a busy
# machine stretches past the time limit. Called before the test is added. The test name/parts
# fails unless each test function of the executable is in exactly one part.
function(gv_test_parts name)
    set_property(GLOBAL PROPERTY GV_TEST_PARTS_${name} "${ARGN}")
endfunction()

set(GV_CHECK_PARTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/GVCheckParts.cmake)

# gv_add_ctest(test_name executable): the CTest test(s) running executable, whole or in its parts;
# their names are returned in GV_ADDED_TESTS.
function(gv_add_ctest test_name executable)
    get_property(_parts GLOBAL PROPERTY GV_TEST_PARTS_${executable})
    set(_added)
    if(_parts)
        set(_n 0)
        foreach(_part IN LISTS _parts)
            math(EXPR _n "${_n} + 1")
            separate_arguments(_functions UNIX_COMMAND "${_part}")
            add_test(NAME ${test_name}/${_n} COMMAND ${executable} ${_functions})
            list(APPEND _added ${test_name}/${_n})
        endforeach()
        # Once per executable: the server's runs share its parts.
        if(test_name STREQUAL executable)
            string(REPLACE ";" "|" _encoded "${_parts}")
            add_test(NAME ${test_name}/parts
                COMMAND ${CMAKE_COMMAND} -DTEST=$<TARGET_FILE:${executable}> -DNAME=${test_name}
                        "-DPARTS=${_encoded}" -P ${GV_CHECK_PARTS_SCRIPT})
            list(APPEND _added ${test_name}/parts)
        endif()
    else()
        add_test(NAME ${test_name} COMMAND ${executable})
        set(_added ${test_name})
    endif()
    set(GV_ADDED_TESTS ${_added} PARENT_SCOPE)
endfunction()

# gv_add_test(name SOURCES ... [LINKS ...]): one QtTest executable run by CTest.
function(gv_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE gvtestsupport gvappf Qt6::Test Qt6::Widgets Qt6::Sql
                          Qt6::Xml Qt6::Network Qt6::PrintSupport Qt6::UiTools ${T_LINKS})
    gv_add_ctest(${name} ${name})
    # Labels: the area (data, shell, widget ...) and the folder (shell/editwindow ...), for ctest -L.
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/.*" "" _area "${_rel}")
    if(GV_TEST_LABELS AND NOT _rel MATCHES "${GV_TEST_LABELS}")
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    set(_env "QT_QPA_PLATFORM=offscreen;GV_RUN_DIR=${GV_RUN_DIR};GV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    if(GV_SANITIZE)
        list(APPEND _env ${GV_SANITIZE_ENV})
    endif()
    set_tests_properties(${GV_ADDED_TESTS} PROPERTIES
        ENVIRONMENT "${_env}"
        LABELS "${_area};${_rel}"
        TIMEOUT ${GV_TEST_TIMEOUT})
endfunction()
