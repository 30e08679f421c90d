#ifndef GVXLISTBOX_H
#define GVXLISTBOX_H

#include "gvglobal.h"
#include <QListWidget>

// A list box that accepts drops; what a drop does is left to the form that uses it.
class GVAPPF_EXPORT GVXListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit GVXListBox(QWidget* parent = nullptr, const char* name = nullptr);
};

#endif // GVXLISTBOX_H
