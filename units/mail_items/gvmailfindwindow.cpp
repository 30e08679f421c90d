/*
 * Shows mail in three panes: folders, the list of messages in the chosen folder, and a preview of
 * the chosen message. Choosing a folder rewrites the list cursor's condition and reads the list
 * again; choosing a row makes that message the mailer's current one and hands it to the preview
 * browser. The id of the previewed message and a hold flag, both in Private, keep the preview from
 * reloading needlessly and from following row changes caused by a reread. The panes are built in a
 * fixed order by addStandardActions(), so methods that can run earlier test their pointers.
 * Sending and receiving are only asked for by signals, while replies and deletions go through the
 * mail unit.
 */
#include "gvmailfindwindow.h"

#include "gvappwindow.h"
#include "gvbusycursor.h"
#include "gvform.h"
#include "gvmail.h"
#include "gvmailbrowser.h"
#include "gvmaileditwindow.h"
#include "gvmailer.h"
#include "gvmail_itemsunit.h"
#include "gvmessagebox.h"
#include "gvpropsmenu.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvxdatatable.h"
#include "gvxproptableex.h"
#include "gvxsplittersave.h"

#include <QAction>
#include <QCursor>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QSqlQuery>
#include <QStatusBar>

// The widgets are held by QPointer, which turns null when Qt destroys the object, so a late signal
// finds null instead of a dangling pointer.
struct GVMailFindWindow::Private
{
    QPointer<GVForm> folderForm;
    QPointer<GVForm> previewForm;
    QPointer<GVMailer> mailer;
    QPointer<GVXPropTableEx> mailDirPropTable;
    QPointer<GVMailBrowser> bottomMailBrowser;
    // Created in performGetWidgets() only for a splitter that was found; otherwise empty, which
    // onDestroy() tests for.
    std::unique_ptr<GVXSplitterSave> splitterSave6;
    std::unique_ptr<GVXSplitterSave> splitterSave5;
    QPointer<GVPropsMenu> popupMenu;
    // The message the preview shows, -1 for none. Replies go to this id, not to whatever the
    // mailer holds as current.
    int previewId = -1;
    bool holdPreview = false;   // rows read back: the list's passing changes of row are not choices
    // A delete under way: the window events its write lets through start no second one.
    bool deleting = false;
};

// Only the empty Private is made here. The panes come later, in addStandardActions(), and until
// then the pointers in d are null.
GVMailFindWindow::GVMailFindWindow(QWidget* parent, const char* name, int mode)
    : GVFindWindow(parent, name, mode)
    , d(std::make_unique<Private>())
{
}

// Defined here, where Private is a complete type, as deleting it requires.
GVMailFindWindow::~GVMailFindWindow() = default;

GVXPropTableEx* GVMailFindWindow::folderTable() const { return d->mailDirPropTable; }
GVMailBrowser* GVMailFindWindow::previewBrowser() const { return d->bottomMailBrowser; }
GVForm* GVMailFindWindow::previewForm() const { return d->previewForm; }
GVPropsMenu* GVMailFindWindow::contextMenu() const { return d->popupMenu; }

// The mailer may be null, which detaches the preview from it. The unique connections let the same
// mailer be set again without each status or update arriving twice.
void GVMailFindWindow::setMailer(GVMailer* mailer)
{
    d->mailer = mailer;
    if (!mailer)
        return;
    connect(mailer, &GVMailer::status, this, &GVMailFindWindow::onStatus, Qt::UniqueConnection);
    connect(mailer, &GVMailer::updateGui, this, &GVMailFindWindow::onUpdateGui, Qt::UniqueConnection);
}

// The order matters: performGetWidgets() looks inside the preview form, and
// addStandardActionsLeftPaneLogic() inside the folder form, both of which perofrmAddGVForms()
// creates.
void GVMailFindWindow::addStandardActions()
{
    GVFindWindow::addStandardActions();
    performAddMenus();
    performAddToolbars();
    perofrmAddGVForms();
    performGetWidgets();
    addStandardActionsLeftPaneLogic();
}

void GVMailFindWindow::performAddMenus()
{
    QMainWindow* mw = getQtMainWindow();
    if (!mw || !mw->findChild<QMenuBar*>())
        GV_FATAL(QStringLiteral("!menu"));
    d->popupMenu = new GVPropsMenu(qobject_cast<GVMailItemsUnit*>(unit()), this, mw, "popupMenu");
}

void GVMailFindWindow::performAddToolbars()
{
    // The slots below are named through SLOT(), which Qt matches by text at run time: renaming one
    // of them here alone still compiles, but its button then does nothing.
    addToolBar(QStringLiteral("Additional"));
    addAction(QStringLiteral("Additional"), QStringLiteral("SendReceive"), QPixmap(QStringLiteral("icons/send-recv.png")),
              tr("Wyślij / Odbierz"), QKeySequence(tr("F9")), this, SLOT(onSendReceivePressed()));
    addAction(QStringLiteral("Additional"), QStringLiteral("Reply"), QPixmap(QStringLiteral("icons/reply.png")),
              tr("Odpowiedz"), QKeySequence(tr("Ctrl+R")), this, SLOT(onReplyPressed()));
    // One owner per key: in the mail list Ctrl+R replies, as in mail programs; the list is
    // refreshed with F5 here (an ambiguous shortcut would fire neither action).
    if (QAction* refresh = getAction(QStringLiteral("refreshAct")))
        refresh->setShortcut(QKeySequence(Qt::Key_F5));
}

namespace {
// Loads a form from its .ui file and places its dialog in the frame as an ordinary child widget.
// The form is parented to owner and so is deleted with it. With a unit, the form also gets a
// cursor of its own, separate from the list's.
GVForm* embedForm(QObject* owner, QFrame* frame, const QString& file, GVUnit* unit)
{
    auto* layout = new QGridLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new GVForm(nullptr, nullptr, false);
    form->setParent(owner);
    form->setEscActive(false);
    form->init(file);
    if (unit) {
        form->setUnit(unit);
        form->setSqlCursor(unit->createSqlCursor(), false);
    }
    QDialog* dlg = form->dialog();
    // Qt::Widget takes away the dialog's window flag; without it the dialog would open as a window
    // of its own instead of filling the frame.
    dlg->setParent(frame, Qt::Widget);
    dlg->move(0, 0);
    layout->addWidget(dlg, 0, 0);
    // Changing a widget's parent hides it, so it has to be shown again.
    dlg->show();
    return form;
}
} // namespace

void GVMailFindWindow::perofrmAddGVForms()
{
    // The frames are found by their object names in the main window, so renaming them in the .ui
    // file breaks the look-up here.
    QMainWindow* mw = getQtMainWindow();
    QFrame* upper = mw ? mw->findChild<QFrame*>(QStringLiteral("upperframe")) : nullptr;
    QFrame* lower = mw ? mw->findChild<QFrame*>(QStringLiteral("lowerframe")) : nullptr;
    if (!upper || !lower)
        GV_FATAL(QStringLiteral("!upperFrame || !lowerFrame"));
    d->previewForm = embedForm(this, lower, QStringLiteral("./units/mail_items/bottom-2.ui"), unit());
    d->folderForm = embedForm(this, upper, QStringLiteral("./units/mail_items/left.ui"), unit());
    d->folderForm->update(-1);
    // Connected after both forms exist, so the first row change already finds a preview form to
    // fill.
    connect(this, &GVFindWindow::currentChanged, this, &GVMailFindWindow::onCurrentChanged);
}

void GVMailFindWindow::performGetWidgets()
{
    d->bottomMailBrowser = d->previewForm->dialog()->findChild<GVMailBrowser*>(QStringLiteral("gVMailBrowser1"));
    if (!d->bottomMailBrowser)
        GV_FATAL(QStringLiteral("!d->bottomMailBrowser"));
    GVXDataTable* selector = getSelector();
    if (!selector)
        GV_FATAL(QStringLiteral("!selector"));
    connect(selector, &GVXDataTable::contextMenuRequested, this, &GVMailFindWindow::onContextMenuRequested);
    QMainWindow* mw = getQtMainWindow();
    // Sizes the user left are restored; until then a narrow folder pane beside the list.
    auto keep = [](QSplitter* splitter, std::unique_ptr<GVXSplitterSave>* saver, const QList<int>& sizes) {
        // A layout without this splitter is accepted: nothing is restored, and nothing saved on
        // closing.
        if (!splitter)
            return;
        *saver = std::make_unique<GVXSplitterSave>(splitter, QStringLiteral("MAILFW."));
        // The key is made of the splitter's object name and the prefix, for example
        // "splitter6:MAILFW.:A". Renaming the splitter therefore loses the sizes the user left.
        if (GVSettings::contains(splitter->objectName() + QStringLiteral(":MAILFW.:A")))
            (*saver)->load();
        else
            splitter->setSizes(sizes);
    };
    // Qt shares out the real space in proportion to these numbers: a splitter 1800 pixels wide
    // gives the first pane about 320 and the second about 1480, unless size limits prevent it.
    keep(mw->findChild<QSplitter*>(QStringLiteral("splitter6")), &d->splitterSave6, {160, 740});
    keep(mw->findChild<QSplitter*>(QStringLiteral("splitter5")), &d->splitterSave5, {300, 260});
}

void GVMailFindWindow::addStandardActionsLeftPaneLogic()
{
    d->mailDirPropTable = d->folderForm->dialog()->findChild<GVXPropTableEx*>(QStringLiteral(":PROPS:GV_MAIL_DIR"));
    if (!d->mailDirPropTable)
        GV_FATAL(QStringLiteral("!mailDirPropTable"));
    // Selected before the signal is connected, so this first selection does not read the list. The
    // condition for folder 1 is set at the end, without a read of its own.
    selectFolder(1);
    connect(d->mailDirPropTable, &GVXPropTableEx::selectionChangedId, this,
            &GVMailFindWindow::onSelectionChangedIdMailDirProp);
    // A window opened for choosing was given its mode before its panes existed.
    if (getMode() != Browse)
        setMode(getMode());
    else
        filterSelectorByMailDir(1, false);
}

// Selects the row of the given folder id. When no row has it, the selection stays as it was, which
// is why setMode() clears it first.
void GVMailFindWindow::selectFolder(int folder)
{
    GVXPropTableEx* table = d->mailDirPropTable;
    if (!table)
        return;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->getIdFromRow(row) == folder) {
            table->selectRow(row);
            return;
        }
    }
}

void GVMailFindWindow::filterSelectorByMailDir(int folder, bool refresh)
{
    GVSqlSelectCursor* cursor = sqlCursor();
    if (!cursor)
        GV_FATAL(QStringLiteral("!cursor"));
    // The condition of the folder before has to go first: left in place, it would be joined by
    // AND, and "folder = 1 AND folder = 4" matches no row.
    cursor->clearAdditionalClauses();
    cursor->addWhereClause(QStringLiteral("GV_MAIL_ITEMS.ID_GV_MAIL_DIR=") + QString::number(folder), GVSqlAnd);
    // Without refresh only the condition is set, and it takes effect the next time the list is
    // read.
    if (refresh)
        readListAgain();
}

void GVMailFindWindow::readListAgain()
{
    // The row chosen before is chosen again as the list is read: no message is read for the
    // preview on the way, and the preview is emptied, the list being another one.
    {
        // The flag returns to its former value at the end of the block, on any way out, so the
        // preview cannot stay blocked.
        const QScopedValueRollback<bool> hold(d->holdPreview, true);
        GVFindWindow::refresh();
    }
    clearPreview();
}

void GVMailFindWindow::onSelectionChangedIdMailDirProp(int id)
{
    // An id of 0 or less names no folder; the list then keeps the folder it shows.
    if (id > 0)
        filterSelectorByMailDir(id, true);
}

void GVMailFindWindow::refresh()
{
    if (getClosed())
        return;
    // With a folder selected, the condition is built anew from it. Otherwise the list is read
    // again under the condition it already has.
    const int folder = d->mailDirPropTable ? d->mailDirPropTable->getSelectedId() : -1;
    if (folder > 0)
        filterSelectorByMailDir(folder, true);
    else
        readListAgain();
    if (d->folderForm)
        d->folderForm->update(-1);
}

void GVMailFindWindow::clearPreview()
{
    if (d->previewForm) {
        d->previewForm->update(-1);
        d->previewForm->clear();
    }
    // The message gone from the preview is no longer the current one: nothing answers it.
    if (d->mailer && d->previewId > 0) {
        // The mailer can serve other windows too, so its current message is reset only if it is
        // still the one shown here.
        int current = -1;
        d->mailer->currentMail(&current);
        if (current == d->previewId)
            d->mailer->setCurrentMail(-1);
    }
    // Reset only after the comparison above, which needs the old id. With -1 here, choosing the
    // same message again loads it afresh.
    d->previewId = -1;
    if (d->bottomMailBrowser)
        d->bottomMailBrowser->setMail(nullptr);
}

void GVMailFindWindow::refreshRows(const QList<int>& ids)
{
    GVXDataTable* selector = getSelector();
    if (getClosed() || !selector)
        return;
    QVariantList records;
    for (int id : ids)
        records << id;
    {
        const QScopedValueRollback<bool> hold(d->holdPreview, true);
        selector->refreshRecords(records);
    }
    // Row changes were ignored during the refresh, so the selection is checked once by hand. If
    // the same message is still selected, nothing is reloaded; if another is, the preview follows
    // it.
    onCurrentChanged(this, getSelectedId());
}

void GVMailFindWindow::onUpdateGui()
{
    refresh();
}

void GVMailFindWindow::onCurrentChanged(GVFindWindow*, int id)
{
    // The same id arriving twice is ignored, which saves reading the message again. After
    // clearPreview() the stored id is -1, so a message shown before the reread is loaded once
    // more.
    if (!d->previewForm || d->holdPreview || id == d->previewId)
        return;
    // No row chosen: nothing is previewed (the form would keep its last record).
    if (id <= 0) {
        clearPreview();
        return;
    }
    // Stored before the loading starts, so a repeated signal for the same row during it returns at
    // once.
    d->previewId = id;
    d->previewForm->update(id);
    if (d->mailer && d->bottomMailBrowser) {
        // The browser lets go of the old message before the mailer changes its current one, so it
        // is not left showing a message that is being replaced.
        d->bottomMailBrowser->setMail(nullptr);
        d->mailer->setCurrentMail(id);
        d->bottomMailBrowser->setMail(d->mailer->currentMail(nullptr));
    }
}

void GVMailFindWindow::onStatus(const QString& text, bool urgent)
{
    Q_UNUSED(urgent);
    QMainWindow* mw = getQtMainWindow();
    // A window without a status bar, or no main window at all, just drops the text.
    if (QStatusBar* bar = mw ? mw->findChild<QStatusBar*>() : nullptr)
        bar->showMessage(text);
}

void GVMailFindWindow::onSendReceivePressed()
{
    // Sending is asked for before receiving. Both calls only emit a signal; the work is done by
    // whoever is connected.
    onSendPressed();
    onReceivePressed();
}

void GVMailFindWindow::onSendPressed()
{
    emit mustSend();
}

void GVMailFindWindow::onReceivePressed()
{
    emit mustReceive();
}

void GVMailFindWindow::onReplyToAllPressed() {}
void GVMailFindWindow::onForwardPressed() {}
void GVMailFindWindow::onPrevPressed() {}
void GVMailFindWindow::onNextPressed() {}

void GVMailFindWindow::onReplyPressed()
{
    // Only the message this preview shows is answered; another window may have made another
    // message the mailer's current one since.
    const int mailId = d->previewId;
    auto* mailUnit = qobject_cast<GVMailItemsUnit*>(unit());
    if (mailId <= 0 || !d->mailer || !mailUnit)
        return;
    int currentId = -1;
    d->mailer->currentMail(&currentId);
    // The message is set again only when another one has become current, so an unchanged one is
    // not set needlessly.
    if (currentId != mailId)
        d->mailer->setCurrentMail(mailId);
    GVMail* m = d->mailer->currentMail(nullptr);
    if (!m)
        return;
    // What the reply takes of the message, before opening the editor can change the preview.
    const QString from = m->from();
    const QString cc = m->cc();
    const QString bcc = m->bcc();
    const QString subject = m->subject();
    const QString written = writtenAt(mailId, m);
    // A page is quoted as its text, read through the view that fetches nothing.
    QString text = m->body();
    // Only the start is compared, without regard to case, because parameters may follow:
    // "Text/HTML; charset=utf-8" counts as a page too.
    if (m->contentType().trimmed().startsWith(QLatin1String("text/html"), Qt::CaseInsensitive)) {
        GVMailBrowser reader;
        reader.setHtml(text);
        // Qt's plain text holds an object replacement character where the page had an image; these
        // are removed so that they do not show up in the quotation.
        text = reader.toPlainText().remove(QChar::ObjectReplacementCharacter);
    }
    // A reply has an editor of its own: an open draft or viewer stays as it is.
    GVMailEditWindow* ew = mailUnit->openNewEditor(this);
    if (!ew)
        return;
    // Sent from the account the message came to, which the sender line then shows.
    const int account = mailUnit->getMailAccount(mailId);
    // Without a known account the editor keeps the one it opened with.
    if (account > 0)
        ew->setAccount(account);
    // A sender with a name already carries its address in angle brackets.
    const QString sender = from.contains(QLatin1Char('<')) ? from : QLatin1Char('<') + from + QLatin1Char('>');
    ew->setBody(tr("Dnia ") + written + tr(" użytkownik ") + sender + tr(" napisał:") + QLatin1Char('\n'));
    ew->quoteBody(text);
    ew->setRcpt(from);
    ew->setCc(cc);
    ew->setBcc(bcc);
    ew->setSubject(tr("Re: ") + subject);
}

QString GVMailFindWindow::writtenAt(int id, GVMail* mail) const
{
    // The date and time the list shows for the message, written as the list writes them.
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT MAIL_DATE, MAIL_TIME FROM GV_MAIL_ITEMS WHERE ID = ?"));
    q.addBindValue(id);
    QDateTime at;
    // A row with a date but no time gives midnight, so the time part reads 00:00:00. Without a
    // valid stored date the message's own date is used, and when that is missing too the result is
    // an empty text.
    if (id > 0 && q.exec() && q.next() && q.value(0).toDate().isValid())
        at = QDateTime(q.value(0).toDate(), q.value(1).toTime());
    else if (mail)
        at = mail->date();
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

int GVMailFindWindow::folderOf(int id) const
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT ID_GV_MAIL_DIR FROM GV_MAIL_ITEMS WHERE ID = ?"));
    q.addBindValue(id);
    // -1 is no folder's id here, so deleteObject() does not take a message whose row cannot be
    // read for one in folder 4, and never erases it on that account.
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Deletes in two stages: a message outside folder 4 is moved there, and one already in it is
// erased for good after a question. Of five selected messages with one refused, three in folder 1
// and one in folder 4, three are moved and the question concerns the last one.
void GVMailFindWindow::deleteObject()
{
    auto* mailUnit = qobject_cast<GVMailItemsUnit*>(unit());
    if (!mailUnit || d->deleting)
        return;
    // Cleared on every return below, including the one after a cancelled question.
    const QScopedValueRollback<bool> deleting(d->deleting, true);
    const QList<int> ids = getSelectedIds(0);
    QList<int> toErase;
    QList<int> toMove;
    int refused = 0;
    for (int id : ids) {
        if (!mailUnit->canDelete(id))
            ++refused;
        else if (folderOf(id) == 4)
            toErase.append(id);
        else
            toMove.append(id);
    }
    // Moving can be undone by the user, so it is done without asking, and before the question;
    // cancelling that does not bring the moved messages back.
    if (!toMove.isEmpty()) {
        const GVBusyCursor busy;
        mailUnit->moveMailsToFolder(toMove, 4);
    }
    if (toErase.isEmpty()) {
        onUpdateGui();
        deleteObjectPrintWarnig(refused);
        return;
    }
    const int answer = GVMessageBox::show(
        getQtMainWindow(), GVMessageBox::Warning, tr("Kasowanie"),
        tr("Czy napewno chcesz usunąć wybraną wiadomość?") + QLatin1Char('\n')
            + tr("Późniejsze jej odzyskanie nie będzie możliwe"),
        QStringList() << tr("Usuń") << tr("Anuluj"), 0, 1);
    // 0 is the first button, the one that deletes. Any other answer erases nothing.
    if (answer != 0)
        return;
    {
        // The block ends the busy cursor before the list is read again and a warning may open.
        const GVBusyCursor busy;
        mailUnit->eraseMails(toErase);
    }
    onUpdateGui();
    deleteObjectPrintWarnig(refused);
}

void GVMailFindWindow::deleteObjectPrintWarnig(int deletionErrors)
{
    // Only messages that canDelete() refused are counted; with none, the user is told nothing.
    if (deletionErrors == 0)
        return;
    GVMessageBox::warning(getQtMainWindow(), tr("Kasowanie"),
                          tr("Z pośród skasowanych wiadomości nie można było skasować") + QLatin1Char(' ')
                              + QString::number(deletionErrors));
}

void GVMailFindWindow::onContextMenuRequested(int, int, const QPoint&)
{
    if (!d->popupMenu)
        return;
    // A reply answers one message, so the entry is hidden when several rows are selected.
    d->popupMenu->setReplyVisible(getSelectedIdsNum(0) <= 1);
    d->popupMenu->popup(QCursor::pos());
}

void GVMailFindWindow::setMode(int mode)
{
    GVFindWindow::setMode(mode);
    // Before the panes exist only the base class takes the mode; addStandardActionsLeftPaneLogic()
    // calls this method again once they do.
    if (!d || !d->mailDirPropTable)
        return;
    // Disconnected before the selection changes, as clearing and selecting would otherwise each
    // reach the slot and could read the list. It is read once, by the last call here, and the
    // table is disabled so that the user stays in folder 6.
    disconnect(d->mailDirPropTable, &GVXPropTableEx::selectionChangedId, this,
               &GVMailFindWindow::onSelectionChangedIdMailDirProp);
    d->mailDirPropTable->clearSelection();
    selectFolder(6);
    d->mailDirPropTable->setEnabled(false);
    filterSelectorByMailDir(6, true);
}

void GVMailFindWindow::onDestroy()
{
    // The sizes are saved before the base class does its own part of the closing, while the
    // splitters are still in place.
    if (d->splitterSave6)
        d->splitterSave6->save();
    if (d->splitterSave5)
        d->splitterSave5->save();
    GVFindWindow::onDestroy();
}
