/*
 * Declares the window that implements the base's pure virtual setBody(), getBody() and showMail()
 * on a browser, so that a message given to the inherited setMail() is displayed read-only.
 */
#ifndef GVMAILEDITWINDOWRO_H
#define GVMAILEDITWINDOWRO_H

#include "gvmailitemsglobal.h"

#include "gvmaileditwindowbase.h"

#include <QPointer>

#include <memory>

class GVMailBrowser;

// The message viewer of received and sent mail: the message in a browser, nothing to save.
class GVMAILITEMS_EXPORT GVMailEditWindowRo : public GVMailEditWindowBase
{
    Q_OBJECT
public:
    GVMailEditWindowRo(GVUnit* unit, GVFindWindow* findWindow, int id, QWidget* parent = nullptr,
                       const char* name = nullptr);
    // Defined in the source file, where Private is complete, as unique_ptr needs to delete it.
    ~GVMailEditWindowRo() override;

    GVMailBrowser* browser() const;

public slots:
    void setBody(const QString& text) override;
    QString getBody() const override;
    void showMail(GVMail* mail) override;
    // Does not call the base version, which the base constructor has already run.
    void addStandardActions() override;
    bool saveObject() override;
    void onAttachPressed();
    void onPaneNone();
    void onSearch();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILEDITWINDOWRO_H
