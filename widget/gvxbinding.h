#ifndef GVXBINDING_H
#define GVXBINDING_H

#include "gvdbfield.h"
#include "gvglobal.h"

#include <QDialog>
#include <QVariant>
#include <QWidget>

// Shared steps of the data-aware binding: a widget announces its edits through its field under
// the field's own name and shows values the field announces under any other name.
namespace GVXBinding {

// The dialog the widget sits in, passed along with an announcement; null outside dialogs.
inline QDialog* dialogOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (QDialog* d = qobject_cast<QDialog*>(p))
            return d;
    }
    return nullptr;
}

// Announces a user edit of widget w under the field's own name.
inline void push(GVDbField* f, QWidget* w, const QVariant& value)
{
    if (f)
        f->setValue(value, f->fieldName(), dialogOf(w));
}

// Whether an announcement under name is to be shown: edits made in the widgets of the same
// field carry the field's name and are not echoed back.
inline bool shows(GVDbField* f, const QString& name)
{
    return f && name != f->fieldName();
}

// Connects the field's announcements to the widget once, however often a form rebinds it.
template <class W>
void listen(GVDbField* f, W* w)
{
    QObject::connect(f, &GVDbField::changeValue, w, &W::dbFieldValueChanged, Qt::UniqueConnection);
}

} // namespace GVXBinding

#endif // GVXBINDING_H
