/*
 * Builds the page that lists a contractor's representatives and keeps it in step with the
 * database. The list is not edited in place: link changes go to the database, the changed table is
 * announced, and dataChanged leads to refill, which reads everything again. Announcements made
 * inside a transaction only set a flag, and the read follows when the transaction ends. A new
 * representative is handed to the representative unit together with the contractor's id, and the
 * rest of that code keeps this waiting id correct when the window closes, the contractor is
 * deleted or a save is rolled back.
 */
#include "gvcontractoragentspage.h"

#include "gvappwindow.h"
#include "gvbusycursor.h"
#include "gveditwindow.h"
#include "gvmessagebox.h"
#include "gvrepresentativeunit.h"
#include "gvtransactionguard.h"
#include "gvuiloader.h"
#include "gvwaitlimit.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>

#include <memory>

namespace {
const char* const PageForm = "units/contractor/representatives.ui";
// A representative saved from here is linked inside its own save, which announces its table.
const QStringList WatchedTables{QStringLiteral("GV_CONTRACTOR_AGENTS"), QStringLiteral("GV_REPRESENTATIVE"),
                                QStringLiteral("GV_CONTRACTOR")};

// Whether the user may do it; if not, he is told, as the lists tell him.
bool allowed(const QString& unit, const QString& action, QWidget* parent)
{
    // Without an application object the answer is no, and the user sees the same message as for a
    // missing right.
    GVAppWindow* app = GVAppWindow::get();
    if (app && app->hasAccess(unit, action))
        return true;
    GVMessageBox::warning(parent, QCoreApplication::translate("GVContractorAgentsPage", "Brak dostępu"),
                          QCoreApplication::translate("GVContractorAgentsPage",
                                                      "Nie masz uprawnień do edycji dokumentów tego typu!"));
    return false;
}
} // namespace

struct GVContractorAgentsPage::Private
{
    // Both pointers turn null when their object is destroyed, so each handler tests them before
    // use. The list also stays null when the form could not be loaded.
    QPointer<GVEditWindow> window;
    QPointer<QTableWidget> list;
    // A change announced inside an open transaction is read once the transaction ends.
    bool pending = false;
};

GVContractorAgentsPage::GVContractorAgentsPage(GVEditWindow* window)
    : QObject(window), d(std::make_unique<Private>())
{
    d->window = window;
    QString error;
    auto* page = qobject_cast<QDialog*>(GVUiLoader::loadForm(QLatin1String(PageForm), nullptr, &error));
    // A form that fails to load costs only the page: the contractor's window still opens, and
    // nothing is connected.
    if (!page) {
        GV_TRACE(QStringLiteral("%1: %2").arg(QLatin1String(PageForm), error));
        return;
    }
    d->list = page->findChild<QTableWidget*>(QStringLiteral("representatives"));
    auto* add = page->findChild<QPushButton*>(QStringLiteral("newRepresentative"));
    auto* remove = page->findChild<QPushButton*>(QStringLiteral("removeLink"));
    if (!d->list || !add || !remove)
        GV_FATAL(QStringLiteral("!representatives || !newRepresentative || !removeLink"));
    add->setIcon(GVMainWindow::icon(QStringLiteral("icons/repr.png")));
    connect(add, &QPushButton::clicked, this, &GVContractorAgentsPage::newRepresentative);
    connect(remove, &QPushButton::clicked, this, &GVContractorAgentsPage::removeLink);
    window->addDialog(page, tr("Reprezentanci"));
    if (GVAppWindow* app = GVAppWindow::get()) {
        connect(app, &GVAppWindow::onChangeData, this, &GVContractorAgentsPage::dataChanged);
        // The handler ignores how the transaction ended, because after a rollback the list must be
        // read again just as after a commit.
        connect(app, &GVAppWindow::transactionFinished, this, [this]() {
            if (d->pending)
                refill();
        });
    }
    refill();
}

GVContractorAgentsPage::~GVContractorAgentsPage() = default;

void GVContractorAgentsPage::dataChanged(const QString& table)
{
    if (!WatchedTables.contains(table))
        return;
    // Several announcements in one transaction set the same flag, so they end in a single read.
    if (GVAppWindow::isTransactionActive())
        d->pending = true;
    else
        refill();
}

void GVContractorAgentsPage::refill()
{
    d->pending = false;
    QTableWidget* list = d->list;
    if (!list || !d->window)
        return;
    // The selection is remembered by representative id, not by row, since rows may move when names
    // change or links are added. It has to be taken before setRowCount(0), which deletes the
    // items. With no current row the item is null and the id stays an invalid QVariant, which
    // matches no record below.
    const QTableWidgetItem* current = list->item(list->currentRow(), 0);
    const QVariant selected = current ? current->data(Qt::UserRole) : QVariant();
    list->setRowCount(0);
    // A contractor not saved yet has a negative id and no links to read, so the list stays empty.
    const int contractor = d->window->currentId();
    if (contractor < 0)
        return;
    QSqlQuery q;
    // DISTINCT shows a representative once even if the same link is stored twice; removeLink
    // deletes by the pair of ids and so takes all such rows together.
    q.prepare(QStringLiteral("SELECT DISTINCT R.ID, R.NAME, R.LASTNAME, R.DESCRIPTION FROM GV_CONTRACTOR_AGENTS A "
                             "JOIN GV_REPRESENTATIVE R ON R.ID = A.ID_GV_REPRESENTATIVE "
                             "WHERE A.ID_GV_CONTRACTOR = ? ORDER BY R.LASTNAME, R.NAME, R.ID"));
    q.addBindValue(contractor);
    if (!q.exec()) {
        GV_TRACE(QStringLiteral("contractor's representatives: ") + q.lastError().text());
        return;
    }
    while (q.next()) {
        const int row = list->rowCount();
        list->insertRow(row);
        // Column c shows query field c + 1, because field 0 is the id: name in 0, last name in 1,
        // description in 2. The id is kept in the items themselves, and refill and removeLink read
        // it from column 0.
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(q.value(c + 1).toString());
            item->setData(Qt::UserRole, q.value(0));
            list->setItem(row, c, item);
        }
        if (q.value(0) == selected)
            list->setCurrentCell(row, 0);
    }
}

void GVContractorAgentsPage::newRepresentative()
{
    GVEditWindow* window = d->window;
    if (!window)
        return;
    QWidget* parent = window->getQtMainWindow();
    const int contractor = window->currentId();
    // The link needs the contractor's id, which exists only after the first save.
    if (contractor < 0) {
        GVMessageBox::warning(parent, tr("Uwaga"), tr("Najpierw zapisz kontrahenta."));
        return;
    }
    auto* unit = qobject_cast<GVRepresentativeUnit*>(GVAppWindow::getUnit(QStringLiteral("REPRESENTATIVE")));
    if (!unit) {
        GVMessageBox::warning(parent, tr("Uwaga"), tr("Moduł reprezentantów nie jest załadowany."));
        return;
    }
    if (!allowed(unit->unitName(), QStringLiteral("INSERT"), parent))
        return;
    // The representative being written keeps what it was opened for; saving it must not link it
    // here.
    if (GVEditWindow* open = unit->editWindow(); open && !open->getClosed()) {
        unit->showEditWindow(nullptr, -1);
        GVMessageBox::warning(open->getQtMainWindow(), tr("Uwaga"),
                              tr("Najpierw zapisz albo zamknij otwartego reprezentanta."));
        return;
    }
    // The contractor is set before the window opens, so the new representative has its link
    // waiting from the start.
    unit->setAppendToContractor(contractor, true);
    unit->showEditWindow(nullptr, -1);
    QPointer<GVRepresentativeUnit> guarded(unit);
    // Clears the waiting link only if it is still this contractor's. If 7 was set here and 9 has
    // replaced it since, closing the window opened for 7 leaves 9 alone.
    const auto forget = [guarded, contractor]() {
        // A representative closed unsaved leaves no link waiting for the next one.
        if (guarded && guarded->getAppendToContractor() == contractor)
            guarded->setAppendToContractor(-1, false);
    };
    GVEditWindow* opened = unit->editWindow();
    if (!opened || opened->getClosed()) {
        forget();
        return;
    }
    connect(opened, &GVMainWindow::closed, unit, forget);
    // Nor does a contractor deleted meanwhile: the representative is saved without a link.
    const auto deleted = std::make_shared<bool>(false);
    // The flag is shared by two handlers that outlive this method: it stops the rollback handler
    // below from restoring a link to a contractor that is gone. With the opened window as context,
    // both connections end with that window.
    if (GVUnit* owner = GVAppWindow::getUnit(window->unitName()))
        connect(owner, &GVUnit::recordDeleted, opened, [deleted, forget, contractor](int id) {
            if (id != contractor)
                return;
            *deleted = true;
            forget();
        });
    // A save rolled back after the link was made took the link with it: the window's next save
    // of the same new representative links it again. Queued: the window learns that its record
    // is new again only once the rollback is announced.
    QPointer<GVEditWindow> editor(opened);
    connect(
        GVAppWindow::get(), &GVAppWindow::transactionFinished, opened,
        [guarded, editor, contractor, deleted](bool committed) {
            // Each condition guards the restored link: the contractor still exists, the window is
            // open, its record is new (id below 0) and no other contractor is waiting. For
            // contractor 7, a save that used up the link leaves -1; after the rollback 7 is set
            // again.
            if (!committed && !*deleted && guarded && editor && !editor->getClosed() && editor->currentId() < 0
                && guarded->getAppendToContractor() < 0)
                guarded->setAppendToContractor(contractor, true);
        },
        Qt::QueuedConnection);
}

void GVContractorAgentsPage::removeLink()
{
    GVEditWindow* window = d->window;
    QTableWidget* list = d->list;
    if (!window || !list)
        return;
    QWidget* parent = window->getQtMainWindow();
    const int row = list->currentRow();
    const QTableWidgetItem* first = list->item(row, 0);
    const QTableWidgetItem* last = list->item(row, 1);
    // With no current row, row is -1 and both items are null. The selection is tested as well,
    // because a table can keep a current cell with nothing selected.
    if (!first || !last || list->selectedItems().isEmpty()) {
        GVMessageBox::warning(parent, tr("Uwaga"), tr("Musisz zaznaczyć pozycję."));
        return;
    }
    if (!allowed(window->unitName(), QStringLiteral("EDIT"), parent))
        return;
    const QString name = (first->text() + QLatin1Char(' ') + last->text()).trimmed();
    if (!GVMessageBox::yesNo(parent, tr("Usuwanie powiązania"),
                             tr("Usunąć powiązanie reprezentanta %1 z tym kontrahentem? Reprezentant pozostanie w "
                                "kartotece reprezentantów.")
                                 .arg(name)))
        return;
    // Read before the wait cursor brings the screen up to date, which may read the list again.
    const int contractor = window->currentId();
    const QVariant representative = first->data(Qt::UserRole);
    bool removed = false;
    bool held = false;
    {
        const GVBusyCursor busy;
        GVTransactionGuard tx;
        QSqlQuery q;
        q.prepare(QStringLiteral(
            "DELETE FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_CONTRACTOR = ? AND ID_GV_REPRESENTATIVE = ?"));
        q.addBindValue(contractor);
        q.addBindValue(representative);
        if (!q.exec()) {
            // Remembers whether another program holds the record, as the message shown after this
            // block depends on it.
            held = GVWaitLimit::heldByOther(q.lastError());
            tx.fail(q.lastError().text());
        }
        removed = tx.commit();
        // Announced only after a successful commit; this page hears it too and rereads its list in
        // dataChanged, so no row is removed here by hand.
        if (removed)
            GVAppWindow::changeData(QStringLiteral("GV_CONTRACTOR_AGENTS"));
        else
            GV_TRACE(QStringLiteral("link not removed: ") + q.lastError().text());
    }
    // Told with the transaction over: the link stays free for other programs while the box is open.
    if (!removed)
        GVMessageBox::warning(parent, tr("Uwaga"),
                              held ? GVWaitLimit::text()
                                   : tr("Nie udało się usunąć powiązania reprezentanta z kontrahentem."));
}
