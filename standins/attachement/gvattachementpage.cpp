/*
 * Shows the files of one mail message in a table and lets the user add, remove or save them.
 * setMailId() and setMail() mark the list as unread; load() then fills the entries once, from the
 * parts of the message text or from the rows of GV_MAIL_ATTACHEMENT, and fill() copies them to the
 * table, so a table row and its entry share one index. Adding and removing change only the entries
 * and the removed ids in memory, until store() writes them to the database under the message's id.
 */
#include "gvattachementpage.h"

#include "gvappwindow.h"
#include "gvlog.h"
#include "gvmail.h"
#include "gvmailparts.h"
#include "gvmessagebox.h"
#include "gvwaitlimit.h"
#include "gvxheldwrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The content of an entry comes either from the file at path or from the part of the message text
// numbered part.
struct Entry
{
    int id = -1;          // GV_MAIL_ATTACHEMENT.ID of a stored file, -1 for one added since
    QString path;         // the file of a message being written
    QString name;
    qint64 size = -1;     // -1: the file cannot be read
    int part = -1;        // the part of a stored message's text that carries the file
};

QString sizeText(qint64 size)
{
    if (size < 0)
        return QObject::tr("brak pliku");
    const QLocale polish(QLocale::Polish);
    if (size >= 1024)
        return polish.formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat);
    // Qt has one word for every number of bytes; Polish has three: 1 bajt, 2-4 bajty (but 12-14
    // bajtów), every other bajtów.
    const qint64 ones = size % 10;
    const qint64 tens = size % 100;
    // 22 gives ones 2 and tens 22, so "bajty"; 112 gives ones 2 but tens 12, so "bajtów"; 0 and 21
    // also end in "bajtów".
    const char* word = size == 1                                           ? "bajt"
                       : ones >= 2 && ones <= 4 && !(tens >= 12 && tens <= 14) ? "bajty"
                                                                             : "bajtów";
    return polish.toString(size) + QLatin1Char(' ') + QString::fromUtf8(word);
}

// The files a raw message text carries, with their decoded names and sizes; their contents stay
// in the text until one is saved.
QList<Entry> carriedFiles(const GVMailParts& parts)
{
    QList<Entry> out;
    for (int i : parts.attachments()) {
        Entry e;
        // This is the index among all parts of the message, not the row in the list: parts that
        // are not attachments are skipped, so the two can differ.
        e.part = i;
        e.name = parts.parts().at(i).fileName;
        e.size = parts.contentSize(i);
        // The replacement is also the file name onSave() offers.
        if (e.name.isEmpty())
            e.name = QObject::tr("(bez nazwy)");
        out << e;
    }
    return out;
}

} // namespace

struct GVAttachementPage::Private
{
    bool readOnly = false;
    // The message whose rows the entries' ids belong to; store() compares it with the id it is
    // given.
    int mailId = -1;
    // Starts true, so a page that was given no message has nothing to read; setMailId() and
    // setMail() clear it.
    bool loaded = true;
    // The stored message's parts, read by its window or by the page; a file is decoded from
    // them when saved.
    std::shared_ptr<const GVMailParts> parts;
    QList<Entry> entries;
    // Ids of stored rows taken off the list, to be deleted by the next store().
    QList<int> removedIds;
    QTableWidget* table = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* save = nullptr;
};

GVAttachementPage::GVAttachementPage(QWidget* parent, bool readOnly)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("attachementPage"));
    d->readOnly = readOnly;
    d->table = new QTableWidget(0, 2, this);
    d->table->setObjectName(QStringLiteral("attachements"));
    d->table->setHorizontalHeaderLabels({tr("Nazwa"), tr("Rozmiar")});
    d->table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    d->table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    d->table->verticalHeader()->hide();
    d->table->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->table->setSelectionMode(QAbstractItemView::SingleSelection);
    d->table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->add = new QPushButton(tr("Dodaj plik..."), this);
    d->add->setObjectName(QStringLiteral("addAttachement"));
    d->remove = new QPushButton(tr("Usuń"), this);
    d->remove->setObjectName(QStringLiteral("removeAttachement"));
    d->save = new QPushButton(tr("Zapisz jako..."), this);
    d->save->setObjectName(QStringLiteral("saveAttachement"));
    // The three buttons exist in both modes, so the accessors and fill() need no null checks; the
    // mode only decides which are visible.
    d->add->setVisible(!readOnly);
    d->remove->setVisible(!readOnly);
    d->save->setVisible(readOnly);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(d->add);
    buttons->addWidget(d->remove);
    buttons->addWidget(d->save);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(d->table);
    layout->addLayout(buttons);
    connect(d->add, &QPushButton::clicked, this, &GVAttachementPage::onAdd);
    connect(d->remove, &QPushButton::clicked, this, &GVAttachementPage::onRemove);
    connect(d->save, &QPushButton::clicked, this, &GVAttachementPage::onSave);
    connect(d->table, &QTableWidget::cellDoubleClicked, this, [this] {
        if (d->readOnly)
            onSave();
    });
}

// Defined here because the unique_ptr needs the complete Private type to delete it.
GVAttachementPage::~GVAttachementPage() = default;

QTableWidget* GVAttachementPage::table() const { return d->table; }
QPushButton* GVAttachementPage::addButton() const { return d->add; }
QPushButton* GVAttachementPage::removeButton() const { return d->remove; }
QPushButton* GVAttachementPage::saveButton() const { return d->save; }

// Drops additions and removals not stored yet, even when the id is the same as before.
void GVAttachementPage::setMailId(int mailId)
{
    d->mailId = mailId;
    d->entries.clear();
    d->removedIds.clear();
    // load() prefers parts to the id, so parts left from an earlier message would be listed for
    // the new one.
    d->parts.reset();
    d->loaded = false;
    // A message being written has its list at once: it is stored with the message.
    if (!d->readOnly || isVisible())
        load();
}

// Call it after setMailId(), which discards the parts set here. A null mail leaves no parts, and
// load() then reads the message by its id.
void GVAttachementPage::setMail(GVMail* mail)
{
    if (!d->readOnly)
        return;
    d->parts = mail ? mail->parts() : nullptr;
    d->entries.clear();
    d->loaded = false;
    if (isVisible())
        load();
}

void GVAttachementPage::showEvent(QShowEvent* event)
{
    load();
    QWidget::showEvent(event);
}

// Const because fileNames() is const; what it changes lies behind the d pointer.
void GVAttachementPage::load() const
{
    if (d->loaded)
        return;
    // Set before reading, so a read that fails or finds nothing also counts as done until
    // setMailId() or setMail() asks for a new one.
    d->loaded = true;
    d->entries.clear();
    if (d->parts) {
        d->entries = carriedFiles(*d->parts);
    } else if (d->mailId > 0) {
        QSqlQuery q;
        q.prepare(QStringLiteral("SELECT DRAFT, MAIL_DATA FROM GV_MAIL_ITEMS WHERE ID = ?"));
        q.addBindValue(d->mailId);
        const bool found = q.exec() && q.next();
        const QByteArray packed = found ? q.value(1).toByteArray() : QByteArray();
        // Only a message that is no draft and has its text stored lists the parts of that text; a
        // draft, or a message without text, lists its rows in GV_MAIL_ATTACHEMENT.
        if (found && q.value(0).toInt() == 0 && !packed.isEmpty()) {
            // The parts are kept, as onSave() decodes the chosen file from them.
            d->parts = std::make_shared<const GVMailParts>(qUncompress(packed));
            d->entries = carriedFiles(*d->parts);
        } else if (found) {
            QSqlQuery files;
            files.prepare(QStringLiteral("SELECT ID, PATH FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS = ? ORDER BY ID"));
            files.addBindValue(d->mailId);
            files.exec();
            while (files.next()) {
                Entry e;
                e.id = files.value(0).toInt();
                e.path = files.value(1).toString();
                const QFileInfo info(e.path);
                e.name = info.fileName();
                // A file moved or deleted since it was attached stays in the list, shown as
                // missing.
                e.size = info.isFile() && info.isReadable() ? info.size() : -1;
                d->entries << e;
            }
        }
    }
    fill();
}

void GVAttachementPage::fill() const
{
    d->table->setRowCount(int(d->entries.size()));
    for (int row = 0; row < d->entries.size(); ++row) {
        const Entry& e = d->entries.at(row);
        auto* name = new QTableWidgetItem(e.name);
        name->setToolTip(e.path);
        d->table->setItem(row, 0, name);
        auto* size = new QTableWidgetItem(sizeText(e.size));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        d->table->setItem(row, 1, size);
    }
    // The buttons follow the list, not the selection, so onRemove() and onSave() still have to
    // check the current row.
    const bool any = !d->entries.isEmpty();
    d->remove->setEnabled(any);
    d->save->setEnabled(any);
}

// Reads the list if need be, so the names are right even before the page has been shown.
QStringList GVAttachementPage::fileNames() const
{
    load();
    QStringList names;
    for (const Entry& e : d->entries)
        names << e.name;
    return names;
}

void GVAttachementPage::onAdd()
{
    if (d->readOnly)
        return;
    const QString path = GVMessageBox::getOpenFileName(this, tr("Dołącz plik"));
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // Opened only to prove that it can be read; nothing is read from it here.
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        GVMessageBox::warning(this, tr("Uwaga"), tr("Nie można odczytać pliku %1.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    Entry e;
    // store() writes this path and not the contents, so it must not depend on the current folder.
    e.path = info.absoluteFilePath();
    e.name = info.fileName();
    e.size = info.size();
    d->entries << e;
    fill();
    d->table->selectRow(int(d->entries.size()) - 1);
    emit changed();
}

void GVAttachementPage::onRemove()
{
    if (d->readOnly)
        return;
    const int row = d->table->currentRow();
    if (row < 0 || row >= d->entries.size()) {
        GVMessageBox::warning(this, tr("Uwaga"), tr("Zaznacz plik do usunięcia."));
        return;
    }
    const Entry e = d->entries.takeAt(row);
    // An entry added since the last store has id -1 and no row to delete. The file on disk is not
    // touched.
    if (e.id > 0)
        d->removedIds << e.id;
    fill();
    emit changed();
}

void GVAttachementPage::onSave()
{
    const int row = d->table->currentRow();
    if (row < 0 || row >= d->entries.size()) {
        GVMessageBox::warning(this, tr("Uwaga"), tr("Zaznacz plik do zapisania."));
        return;
    }
    const Entry& e = d->entries.at(row);
    // Only the file's own name is offered: a name from a received message holds no folders.
    const QString offered = QFileInfo(e.name).fileName();
    const QString target = GVMessageBox::getSaveFileName(this, tr("Zapisz załącznik"), offered);
    if (target.isEmpty())
        return;
    QFile out(target);
    // The content is read in full before the target is opened, because opening it for writing
    // empties it: the user may pick the source file itself as the target.
    QByteArray data;
    if (d->parts && e.part >= 0) {
        data = d->parts->content(e.part);
    } else if (!e.path.isEmpty()) {
        QFile in(e.path);
        if (!in.open(QIODevice::ReadOnly)) {
            GVMessageBox::warning(this, tr("Uwaga"), tr("Nie można odczytać pliku %1.").arg(e.path));
            return;
        }
        data = in.readAll();
    }
    // flush() pushes out what write() only buffered, so a full disk is noticed here and not lost
    // when the file closes.
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.flush()) {
        GVMessageBox::warning(this, tr("Uwaga"), tr("Nie udało się zapisać pliku %1.").arg(target));
        return;
    }
}

// Deletes the removed rows, inserts the added files, then sets the message's mark. It begins no
// transaction of its own. A read-only page or an id of 0 or below has nothing to write and counts
// as success.
bool GVAttachementPage::store(int mailId)
{
    if (d->readOnly || mailId <= 0)
        return true;
    load();
    bool ok = true;
    bool held = false;
    // After the first refusal nothing more is written: the message's save rolls back anyway, and
    // another program holding its rows would make each further statement wait again.
    auto run = [this, &ok, &held](QSqlQuery& q) {
        if (!ok)
            return;
        if (!q.exec()) {
            GV_TRACE(QStringLiteral("attachments not stored: ") + q.lastError().text());
            ok = false;
            held = GVXHeldWrite::told(this, q.lastError(), tr("Zapisywanie"));
        }
    };
    for (int id : std::as_const(d->removedIds)) {
        QSqlQuery q;
        // The second condition keeps the rows of the message the list was read from when it is
        // stored under another id.
        q.prepare(QStringLiteral("DELETE FROM GV_MAIL_ATTACHEMENT WHERE ID = ? AND ID_GV_MAIL_ITEMS = ?"));
        q.addBindValue(id);
        q.addBindValue(mailId);
        run(q);
    }
    for (Entry& e : d->entries) {
        // With a list read from message 3, store(3) skips the entries that have a row, while
        // store(5) inserts every entry again for message 5.
        if (e.id > 0 && d->mailId == mailId)
            continue;
        QSqlQuery q;
        q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ATTACHEMENT (ID_GV_MAIL_ITEMS, PATH) VALUES (?, ?) RETURNING ID"));
        q.addBindValue(mailId);
        q.addBindValue(e.path);
        run(q);
        if (ok && q.next())
            e.id = q.value(0).toInt();
    }
    // The list's attachment mark follows the files.
    QSqlQuery mark;
    mark.prepare(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_ATTACHEMENT = ? WHERE ID = ?"));
    // A flag, not a count: three files also give 1.
    mark.addBindValue(d->entries.isEmpty() ? 0 : 1);
    mark.addBindValue(mailId);
    run(mark);
    if (!ok) {
        GVAppWindow::addDbError(held ? GVWaitLimit::text() : tr("Nie udało się zapisać załączników wiadomości."));
        return false;
    }
    // Reached only when no statement was refused; otherwise the removed ids stay for the next
    // store().
    d->removedIds.clear();
    d->mailId = mailId;
    return true;
}
