# Translation files: the .ts sources in translations/ become <Language>.qm in the run tree's
# languages/ folder, beside the flag pictures the language chooser lists.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)
set(GV_LANGUAGE_DIR ${GV_RUN_DIR}/languages)
set(GV_TS_FILES
    ${CMAKE_SOURCE_DIR}/translations/Deutsch.ts
    ${CMAKE_SOURCE_DIR}/translations/English.ts)
set_source_files_properties(${GV_TS_FILES} PROPERTIES OUTPUT_LOCATION ${GV_LANGUAGE_DIR})
qt_add_lrelease(gvappf TS_FILES ${GV_TS_FILES} NO_GLOBAL_TARGET)
