#ifndef GVMAILEDITWINDOW_H
#define GVMAILEDITWINDOW_H

#include "gvmailitemsglobal.h"

#include "gvmaileditwindowbase.h"

#include <memory>

class GVXTextEditEx;
class QLabel;

// The message editor of drafts and new messages: checks the addresses and the account before
// a save, stores the message into a folder, sends it through the outbox and appends signatures.
class GVMAILITEMS_EXPORT GVMailEditWindow : public GVMailEditWindowBase
{
    Q_OBJECT
public:
    GVMailEditWindow(GVUnit* unit, GVFindWindow* findWindow, int id, QWidget* parent = nullptr,
                     const char* name = nullptr);
    ~GVMailEditWindow() override;

    GVXTextEditEx* bodyEditor() const;
    QWidget* attachementPage() const;
    QLabel* senderLabel() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void setBody(const QString& text) override;
    void setAccount(int id) override;
    void addRcpt(const QString& address) override;
    void addCc(const QString& address) override;
    void addBcc(const QString& address) override;
    QString getBody() const override;
    void showMail(GVMail* mail) override;
    virtual void quoteBody(const QString& text);

    void addStandardActions() override;
    // Opens the folder chooser; while the window closes, stores a draft instead.
    bool saveObject() override;
    void onSendPressed();
    void onAttachPressed();
    void onDistributePressed();
    void onAccountWidgetChanged(int id, int row, const QString& text);
    // False when a check refused the message or the save failed; nothing is stored then.
    bool saveMessageInMailDir(int folder);
    bool saveMessageInOut();
    bool saveMessageInDraft();
    void closeWindow() override;
    void onValueChanged(int id, int row, const QString& text);
    // The attachment page: a changed list is an unsaved change; saved with the message.
    void onAttachementsChanged();
    void storeAttachements(int id);

signals:
    void mustSend();

private:
    bool checkAddresses();
    bool checkAccount();
    bool checkMailingTemplate();

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILEDITWINDOW_H
