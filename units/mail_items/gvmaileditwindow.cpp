#include "gvmaileditwindow.h"

#include "gvappwindow.h"
#include "gvencodemenu.h"
#include "gvmail_itemsunit.h"
#include "gvmailer.h"
#include "gveditmenuex.h"
#include "gvfilemenu.h"
#include "gvfilemenureceiver.h"
#include "gvmailaddr.h"
#include "gvmaildirchooser.h"
#include "gvmessagebox.h"
#include "gvxfindcombobox.h"
#include "gvxtextedit.h"
#include "gvxtexteditex.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTime>
#include <QTimer>

struct GVMailEditWindow::Private
{
    bool closing = false;
    QPointer<QLabel> senderLabel;
    QPointer<QLabel> mailDirWidget;
    QPointer<GVXTextEditEx> bodyEdit;
    QPointer<GVXFindComboBox> signatureWidget;
    QPointer<QWidget> attachementPage;
};

namespace {
QString storedText(const char* sql, int id)
{
    QSqlQuery q;
    q.prepare(QLatin1String(sql));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString();
}

void appendParagraph(QTextEdit* edit, const QString& text)
{
    QTextCursor c(edit->document());
    c.movePosition(QTextCursor::End);
    if (!edit->document()->isEmpty())
        c.insertBlock();
    c.insertText(text);
}
} // namespace

GVMailEditWindow::GVMailEditWindow(GVUnit* unit, GVFindWindow* findWindow, int id, QWidget* parent,
                                   const char* name)
    : GVMailEditWindowBase(unit, findWindow, id, parent, name)
    , d(std::make_unique<Private>())
{
    GVMailEditWindow::addStandardActions();
    // Seen before the framework's own close handling, which asks the save question.
    if (QMainWindow* mw = getQtMainWindow())
        mw->installEventFilter(this);
    // The form's size is known once it has been shown with its labels and lists filled in.
    QTimer::singleShot(0, this, [this] {
        if (QTabWidget* tabs = tabDialog())
            fitFormPage(tabs->widget(0));
    });
}

GVMailEditWindow::~GVMailEditWindow() = default;

GVXTextEditEx* GVMailEditWindow::bodyEditor() const { return d->bodyEdit; }
QWidget* GVMailEditWindow::attachementPage() const { return d->attachementPage; }
QLabel* GVMailEditWindow::senderLabel() const { return d->senderLabel; }

bool GVMailEditWindow::eventFilter(QObject* watched, QEvent* event)
{
    // From the first close on, "Zapisz" stores a draft, also in a window the user kept open.
    if (event->type() == QEvent::Close && watched == getQtMainWindow())
        d->closing = true;
    return GVMailEditWindowBase::eventFilter(watched, event);
}

void GVMailEditWindow::addStandardActions()
{
    QMainWindow* mw = getQtMainWindow();
    if (!mw)
        GV_FATAL(QStringLiteral("!menu"));
    addToolBar(QStringLiteral("Additional"));
    addAction(QStringLiteral("Additional"), QStringLiteral("Send"), QPixmap(QStringLiteral("icons/stock_contact.png")),
              tr("Wyślij"), QKeySequence(tr("Ctrl+Return")), this, SLOT(onSendPressed()));
    addAction(QStringLiteral("Additional"), QStringLiteral("Attach"), QPixmap(QStringLiteral("icons/stock_contact.png")),
              tr("Dołącz"), QKeySequence(tr("Ctrl+Alt+A")), this, SLOT(onAttachPressed()));

    GVXFindComboBox* account = getAccountWidget();
    if (!account)
        GV_FATAL(QStringLiteral("!account widget"));
    d->senderLabel = mw->findChild<QLabel*>(QStringLiteral("GV_MAIL_ITEMS:SENDER"));
    if (!d->senderLabel)
        GV_FATAL(QStringLiteral("!account sender"));
    connect(account, &GVXFindComboBox::valueChanged, this, &GVMailEditWindow::onAccountWidgetChanged);
    onAccountWidgetChanged(account->getId(), -1, QString());
    d->mailDirWidget = mw->findChild<QLabel*>(QStringLiteral("GV_MAIL_ITEMS:ID_GV_MAIL_DIR"));
    if (!d->mailDirWidget)
        GV_FATAL(QStringLiteral("!d->mailDirWidget"));
    d->bodyEdit = mw->findChild<GVXTextEditEx*>(QStringLiteral("GV_MAIL_ITEMS:BODY"));
    if (!d->bodyEdit || !d->bodyEdit->getTextEdit())
        GV_FATAL(QStringLiteral("!edit"));
    d->bodyEdit->getTextEdit()->setUndoRedoEnabled(true);
    d->signatureWidget = mw->findChild<GVXFindComboBox*>(QStringLiteral("SYGNATURA"));
    if (!d->signatureWidget)
        GV_FATAL(QStringLiteral("!d->mailDirWidget"));
    if (!connect(d->signatureWidget, &GVXFindComboBox::valueChanged, this, &GVMailEditWindow::onValueChanged))
        GV_FATAL(QStringLiteral("!connect"));
    // Signatures have no unit of their own: the list is read directly and offers only choosing.
    d->signatureWidget->setAddVisible(false);
    d->signatureWidget->setNewVisible(false);
    d->signatureWidget->setFindVisible(false);
    d->signatureWidget->fillCombos(-1);
    QLabel* date = mw->findChild<QLabel*>(QStringLiteral("GV_MAIL_ITEMS:MAIL_DATE"));
    QLabel* time = mw->findChild<QLabel*>(QStringLiteral("GV_MAIL_ITEMS:MAIL_TIME"));
    if (!date || !time)
        GV_FATAL(QStringLiteral("!label"));
    if (date->text().isEmpty())
        date->setText(QDate::currentDate().toString(Qt::ISODate));
    if (time->text().isEmpty())
        time->setText(QTime::currentTime().toString(Qt::ISODate));
    // A message written here is stored in text form; the list joins the attachment and read
    // marks, so a new one starts with "none" rather than no value.
    const std::pair<const char*, const char*> defaults[] = {
        {"GV_MAIL_ITEMS:DRAFT", "1"}, {"GV_MAIL_ITEMS:ID_GV_ATTACHEMENT", "0"}, {"GV_MAIL_ITEMS:ID_GV_STATUS", "0"}};
    for (const auto& def : defaults) {
        QLabel* label = mw->findChild<QLabel*>(QLatin1String(def.first));
        if (label && (label->text().isEmpty() || label->text() == QLatin1String("-1")))
            label->setText(QLatin1String(def.second));
    }

    d->attachementPage = addAttachementPage(false);
    if (d->attachementPage) {
        connect(d->attachementPage, SIGNAL(changed()), this, SLOT(onAttachementsChanged()));
        // Inside the save's transaction: the message and its files are stored together.
        connect(this, &GVEditWindow::saveObjectSignal, this, &GVMailEditWindow::storeAttachements);
    }

    QMenuBar* bar = mw->menuBar();
    auto* encoding = new GVEncodeMenu(this);
    encoding->setTitle(tr("&Kodowanie"));
    auto* edit = new GVEditMenuEx(d->bodyEdit, mw, "editMenu");
    edit->addSeparator();
    edit->addMenu(encoding);
    edit->setTitle(tr("&Edycja"));
    bar->insertMenu(bar->actions().value(0), edit);
    auto* receiver = new GVFileMenuReceiver(this, "fileMenuReceiver");
    receiver->setMailEditWindow(this);
    auto* file = new GVFileMenu(receiver, mw, "fileMenu");
    file->setTitle(tr("&Plik"));
    bar->insertMenu(bar->actions().value(0), file);
}

void GVMailEditWindow::setBody(const QString& text)
{
    if (d->bodyEdit)
        d->bodyEdit->getTextEdit()->setPlainText(text);
}

QString GVMailEditWindow::getBody() const
{
    return d->bodyEdit ? d->bodyEdit->getTextEdit()->toPlainText() : QString();
}

void GVMailEditWindow::addRcpt(const QString& address) { appendAddress(rcptWidget(), address); }
void GVMailEditWindow::addCc(const QString& address) { appendAddress(ccWidget(), address); }
void GVMailEditWindow::addBcc(const QString& address) { appendAddress(bccWidget(), address); }

void GVMailEditWindow::showMail(GVMail*) {}

void GVMailEditWindow::quoteBody(const QString& text)
{
    if (!d->bodyEdit)
        return;
    // The editor holds plain text: every line of the replied text is quoted with "> " as it is,
    // markup included, so nothing of a received message is interpreted here.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line.prepend(QStringLiteral("> "));
    }
    appendParagraph(d->bodyEdit->getTextEdit(), lines.join(QLatin1Char('\n')));
}

void GVMailEditWindow::setAccount(int id)
{
    GVMailEditWindowBase::setAccount(id);
    // Chosen by the program rather than in the combo box: the sender line follows all the same.
    onAccountWidgetChanged(id, -1, QString());
}

void GVMailEditWindow::onAccountWidgetChanged(int id, int, const QString&)
{
    if (id <= 0 || !d->senderLabel)
        return;
    d->senderLabel->setText(storedText("SELECT MAIL FROM GV_MAIL_ACCOUNT WHERE ID = ?", id));
}

void GVMailEditWindow::onValueChanged(int id, int, const QString&)
{
    if (id <= 0 || !d->bodyEdit)
        return;
    QTextEdit* edit = d->bodyEdit->getTextEdit();
    appendParagraph(edit, QStringLiteral("--"));
    appendParagraph(edit, storedText("SELECT SIGNATURE FROM GV_MAIL_SIGNATURE WHERE ID = ?", id));
}

bool GVMailEditWindow::checkAddresses()
{
    const QString lists[] = {getRcpt(), getCc(), getBcc()};
    const QString sections[] = {tr("Do"), tr("Cc"), tr("Bcc")};
    for (int i = 0; i < 3; ++i) {
        QString bad;
        if (GVMailAddr::testMulti(bad, lists[i]) == 0)
            continue;
        GVMessageBox::warning(nullptr, tr("Uwaga"),
                              tr("W adresach w sekcji") + QLatin1Char(' ') + sections[i] + QLatin1Char(' ')
                                  + tr("znajduje się błąd (błędy)") + QStringLiteral(" : ") + bad
                                  + QLatin1Char('.'));
        return false;
    }
    return true;
}

bool GVMailEditWindow::checkAccount()
{
    GVXFindComboBox* account = getAccountWidget();
    // "Od:" showing a text that names no account (one deleted meanwhile, or typed) is refused by
    // the save itself, which says what the text is.
    if (account && (account->getId() > 0 || !account->getCbox()->currentText().trimmed().isEmpty()))
        return true;
    GVMessageBox::warning(nullptr, tr("Uwaga"), tr("Wybierz konto pocztowe."));
    return false;
}

bool GVMailEditWindow::checkMailingTemplate()
{
    if (getCc().isEmpty() && getBcc().isEmpty() && getRcpt().isEmpty())
        return true;
    GVMessageBox::warning(nullptr, tr("Uwaga"),
                          tr("Wiadomość przeznaczona do mailingu nie może zawierać żadnych adresatów."));
    return false;
}

bool GVMailEditWindow::saveMessageInMailDir(int folder)
{
    // A sender typed into "Od:" counts as it does after Tab, also when sent from inside it.
    leaveEditedField();
    if (!checkAddresses() || !checkAccount() || (folder == 6 && !checkMailingTemplate())) {
        restoreFocus();
        return false;
    }
    if (!d->mailDirWidget)
        GV_FATAL(QStringLiteral("!d->mailDirWidget"));
    d->mailDirWidget->setText(QString::number(folder));
    // Each open editor saves its own message, whichever editor the unit opened last.
    bool saved = false;
    asUnitWindow([this, &saved] { saved = GVEditWindow::saveObject(); });
    if (!saved)
        return false;
    // Saved into the outbox by the user: to be sent, also when an earlier send of it could not
    // be filed.
    auto* mailUnit = qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
    if (folder == GVMailItemsUnit::Outbox && mailUnit)
        mailUnit->mailer()->release(currentId());
    return true;
}

bool GVMailEditWindow::saveMessageInOut()
{
    return saveMessageInMailDir(2);
}

bool GVMailEditWindow::saveMessageInDraft()
{
    return saveMessageInMailDir(5);
}

void GVMailEditWindow::onSendPressed()
{
    saveMessageInMailDir(2);
    emit mustSend();
}

bool GVMailEditWindow::saveObject()
{
    // While closing the answer decides whether the window may go: a refused draft keeps it open
    // with the user's text.
    if (d->closing)
        return saveMessageInDraft();
    GVMailDirChooser* chooser = GVMailDirChooser::showChooser();
    connect(chooser, &GVMailDirChooser::selectionMade, this, &GVMailEditWindow::saveMessageInMailDir);
    return true;
}

void GVMailEditWindow::closeWindow()
{
    d->closing = true;
    GVMailEditWindowBase::closeWindow();
}

void GVMailEditWindow::onAttachPressed()
{
    QTabWidget* tabs = tabDialog();
    if (!tabs || tabs->count() < 2) {
        GVMessageBox::warning(getQtMainWindow(), tr("Uwaga"), tr("Załączniki nie są dostępne."));
        return;
    }
    tabs->setCurrentIndex(1);
}

void GVMailEditWindow::onAttachementsChanged()
{
    formChanged();
}

void GVMailEditWindow::storeAttachements(int id)
{
    bool stored = true;
    if (d->attachementPage)
        QMetaObject::invokeMethod(d->attachementPage, "store", Q_RETURN_ARG(bool, stored), Q_ARG(int, id));
}

void GVMailEditWindow::onDistributePressed() {}
