#ifndef GVXCOMBOBOX_H
#define GVXCOMBOBOX_H

#include "gvglobal.h"
#include <QComboBox>
#include <QPointer>
#include <QVariant>

class GVAppWindow;
class GVDbField;
class QDialog;

// Combo box bound to a field without listening to it: the form reads its current text on save.
class GVAPPF_EXPORT GVXComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit GVXComboBox(QWidget* parent = nullptr, const char* name = nullptr);

    void setDbField(GVDbField* f, GVAppWindow* app);
    GVDbField* dbField() const;
    // Makes the first item equal to s (ignoring case, searching on from the current item) current;
    // without one the selection stays.
    void setValue(const QString& s);
    void dbFieldValueChanged(QVariant val, const QString& name, QDialog* dialog);

private:
    QPointer<GVDbField> m_field;
};

#endif // GVXCOMBOBOX_H
