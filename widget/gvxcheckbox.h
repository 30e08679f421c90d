#ifndef GVXCHECKBOX_H
#define GVXCHECKBOX_H

#include "gvglobal.h"
#include <QCheckBox>
#include <QPointer>
#include <QVariant>

class GVAppWindow;
class GVDbField;
class QDialog;

// Data-aware check box; forms read it as the integer 1 or 0.
class GVAPPF_EXPORT GVXCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit GVXCheckBox(QWidget* parent = nullptr, const char* name = nullptr);

    void setDbField(GVDbField* f, GVAppWindow* app);
    GVDbField* dbField() const;

public slots:
    void valueChanged(bool on);
    void dbFieldValueChanged(QVariant val, const QString& name, QDialog* dialog);

private:
    QPointer<GVDbField> m_field;
};

#endif // GVXCHECKBOX_H
