#ifndef GVMAILEDITWINDOWBASE_H
#define GVMAILEDITWINDOWBASE_H

#include "gvmailitemsglobal.h"

#include "gveditwindow.h"

#include <functional>
#include <memory>

class GVMail;
class GVXFindComboBox;
class QLineEdit;

// What the message editor and the message viewer share: the address lines, of which the View
// menu can hide some, and the held copy of the message.
class GVMAILITEMS_EXPORT GVMailEditWindowBase : public GVEditWindow
{
    Q_OBJECT
public:
    GVMailEditWindowBase(GVUnit* unit, GVFindWindow* findWindow, int id, QWidget* parent = nullptr,
                         const char* name = nullptr);
    ~GVMailEditWindowBase() override;

    QString getRcpt() const;
    QString getCc() const;
    QString getBcc() const;
    GVXFindComboBox* getAccountWidget() const;

    void showAccountLine(bool show);
    void showReplyToLine(bool show);
    void showCcLine(bool show);
    void showBccLine(bool show);

public slots:
    bool saveObject() override;
    void closeWindow() override;
    virtual void setBody(const QString& text) = 0;
    virtual void setAccount(int id);
    virtual void setRcpt(const QString& text);
    virtual void setReplyTo(const QString& text);
    virtual void setCc(const QString& text);
    virtual void setBcc(const QString& text);
    virtual void setSubject(const QString& text);
    virtual void addRcpt(const QString& address);
    virtual void addCc(const QString& address);
    virtual void addBcc(const QString& address);
    virtual QString getBody() const = 0;
    // Keeps its own copy of the message; the caller keeps the one it passes.
    virtual void setMail(GVMail* mail);
    virtual GVMail* getMail() const;
    virtual void addStandardActions();
    virtual void showMail(GVMail* mail) = 0;

protected:
    void closeCleanup() override;
    // Runs step with the unit's edit window pointed at this one: the framework's save and
    // clean-up act on the unit's single window, and a reply opens an editor beside it. The
    // window the unit had is its window again afterwards, while it is open.
    void asUnitWindow(const std::function<void()>& step);
    // The attachment page of the unit "ATTACHEMENT" as the window's second tab, showing the
    // files of the window's message; none when that unit is not loaded.
    QWidget* addAttachementPage(bool readOnly);
    QLineEdit* rcptWidget() const;
    QLineEdit* ccWidget() const;
    QLineEdit* bccWidget() const;
    static void appendAddress(QLineEdit* line, const QString& address);
    static void setLineVisible(QWidget* widget, QWidget* label, bool show);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILEDITWINDOWBASE_H
