#ifndef GVMAILFINDWINDOW_H
#define GVMAILFINDWINDOW_H

#include "gvmailitemsglobal.h"

#include "gvfindwindow.h"

#include <memory>

class GVForm;
class GVMailBrowser;
class GVMail;
class GVMailer;
class GVPropsMenu;
class GVXPropTableEx;
class QPoint;

// The mail list: a folder pane filtering the list, a preview of the current message, sending
// and receiving, reply, a context menu, and deletion through the deleted-items folder.
class GVMAILITEMS_EXPORT GVMailFindWindow : public GVFindWindow
{
    Q_OBJECT
public:
    GVMailFindWindow(QWidget* parent = nullptr, const char* name = nullptr, int mode = 0);
    ~GVMailFindWindow() override;

    void setMailer(GVMailer* mailer);
    void performAddMenus();
    void performAddToolbars();
    void perofrmAddGVForms();
    void performGetWidgets();
    void addStandardActionsLeftPaneLogic();
    void filterSelectorByMailDir(int folder, bool refresh);
    // Reads back only the rows of these messages (a read mark changed); the chosen message stays
    // chosen and its preview as it is.
    void refreshRows(const QList<int>& ids);
    void setMode(int mode) override;

    GVXPropTableEx* folderTable() const;
    GVMailBrowser* previewBrowser() const;
    GVForm* previewForm() const;
    GVPropsMenu* contextMenu() const;

public slots:
    void addStandardActions() override;
    void refresh() override;
    void onDestroy() override;
    void onCurrentChanged(GVFindWindow* window, int id);
    void onSendReceivePressed();
    void onSendPressed();
    void onReceivePressed();
    void onStatus(const QString& text, bool urgent);
    void onUpdateGui();
    void onSelectionChangedIdMailDirProp(int id);
    void onReplyToAllPressed();
    void onForwardPressed();
    void onPrevPressed();
    void onNextPressed();
    void onReplyPressed();
    void deleteObject() override;
    void deleteObjectPrintWarnig(int deletionErrors);
    void onContextMenuRequested(int row, int col, const QPoint& point);

signals:
    void mustSend();
    void mustReceive();

private:
    void selectFolder(int folder);
    void clearPreview();
    void readListAgain();
    QString writtenAt(int id, GVMail* mail) const;
    int folderOf(int id) const;

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILFINDWINDOW_H
