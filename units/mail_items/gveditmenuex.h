#ifndef GVEDITMENUEX_H
#define GVEDITMENUEX_H

#include "gvmailitemsglobal.h"

#include "gveditmenu.h"

#include <QPointer>

#include <memory>

class GVXTextEditEx;

// The editor's Edit menu, which also opens and hides the find pane under the text.
class GVMAILITEMS_EXPORT GVEditMenuEx : public GVEditMenu
{
    Q_OBJECT
public:
    GVEditMenuEx(GVXTextEditEx* editor, QWidget* parent = nullptr, const char* name = nullptr);
    ~GVEditMenuEx() override;

public slots:
    void onSearch();
    void onReplace();
    void onPaneNone();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVEDITMENUEX_H
