#ifndef PLUGINROWS_H
#define PLUGINROWS_H

#include <QString>
#include <QByteArray>
#include <QList>

// The eight Designer plug-ins, their widget classes and what Designer shows of them.
struct PluginRow
{
    const char* library;
    const char* className;
    const char* base;   // the base Designer records: its nearest base class Designer knows
    const char* group;
    const char* toolTip;
    const char* whatsThis;
    char icon;   // A: blue "ab" field, B: red "ab" field, C: red tree
};

inline const PluginRow pluginRows[] = {
    {"gvxproptableex", "GVXPropTableEx", "GVXPropTable", "Input", "GV eXtended eXtended Property Table", "Info", 'A'},
    {"gvxproptable", "GVXPropTable", "QTableWidget", "Input", "GV eXtended Property Table",
     "A table of a record's fields, one row per field, edited in place", 'A'},
    {"gvxvattable", "GVXVatTable", "QWidget", "Input", "GV eXtended VAT Table", "Custom widget for QVatTable ", 'A'},
    {"gvxfind", "GVXFind", "QWidget", "Input", "GV eXtended Find",
     "A widget to set foreign id using foreign data plus list popup", 'B'},
    {"gvxfindcombobox", "GVXFindComboBox", "QWidget", "Test", "Bla bla bla", "------------------", 'B'},
    {"gvxdeclaration", "GVXDeclaration", "QTabWidget", "Input", "GV eXtended Declaration",
     "Custom widget for QDeclaration ", 'A'},
    {"gvxcustomforeigncombo", "GVXCustomForeignCombo", "QWidget", "Input", "GV eXtended Custom Foreign Combo",
     "A widget to set foreign id using foreign data plus list popup", 'A'},
    {"gvxattrview", "GVXAttrView", "QTreeWidget", "Input", "AttrView", "AttrView", 'C'},
};

inline QString pluginFile(const QString& runDir, const char* library)
{
    return runDir + QStringLiteral("/designer/lib") + QString::fromUtf8(library) + QStringLiteral(".so");
}

// A form holding one widget of each given class, with the custom-widget section Designer
// writes (so a loader missing the plug-in would quietly fall back to the base class).
inline QByteArray formNaming(const QList<const PluginRow*>& rows)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n"
                     " <class>Form</class>\n <widget class=\"QWidget\" name=\"Form\">\n"
                     "  <layout class=\"QVBoxLayout\" name=\"layout\">\n";
    for (const PluginRow* r : rows) {
        const QByteArray c = r->className;
        xml += "   <item><widget class=\"" + c + "\" name=\"w" + c + "\"/></item>\n";
    }
    xml += "  </layout>\n </widget>\n <customwidgets>\n";
    for (const PluginRow* r : rows)
        xml += QByteArray("  <customwidget><class>") + r->className + "</class><extends>" + r->base
               + "</extends><header>" + QByteArray(r->className).toLower() + ".h</header></customwidget>\n";
    xml += " </customwidgets>\n <resources/>\n <connections/>\n</ui>\n";
    return xml;
}

#endif // PLUGINROWS_H
