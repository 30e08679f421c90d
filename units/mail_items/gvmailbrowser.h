#ifndef GVMAILBROWSER_H
#define GVMAILBROWSER_H

#include "gvmailitemsglobal.h"

#include <QTextBrowser>

class GVMail;

// Shows a message's text. A received message is outside input: nothing it names is fetched
// (no files, no network; it exposes no inline parts to resolve "cid:" from), no link opens by
// itself, and its markup never runs anything.
class GVMAILITEMS_EXPORT GVMailBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit GVMailBrowser(QWidget* parent = nullptr);
    ~GVMailBrowser() override;

    QVariant loadResource(int type, const QUrl& name) override;

public slots:
    // Null empties the view. The message is read at once and not kept.
    void setMail(GVMail* mail);
};

#endif // GVMAILBROWSER_H
