/*
 * Keeps the process-wide window pointer, database error list and transaction flag in file-level
 * variables, so that the static helpers need no window at hand; roles, user id and system date
 * belong to the window's private record. A database change runs from startTransaction, which
 * empties the error list, through calls of addDbError, to stopTransaction, which commits only if
 * that list is still empty. The money helpers work on the decimal text of a number rather than on
 * its binary value.
 */
#include "gvappwindow.h"
#include "gvappwindow_p.h"

#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvsqlquery.h"
#include "gvtimer.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

namespace {
GVAppWindow* g_app = nullptr;
QStringList* g_dbErrors = nullptr;
bool g_transactionActive = false;
} // namespace

QString GVAppWindow::userName;

GVAppWindow::GVAppWindow(QWidget* parent, const char* name) : GVMainWindow(parent, name)
{
    initPrivate();
    g_app = this;
    if (!g_dbErrors)
        g_dbErrors = new QStringList;
    setWindowType(QStringLiteral("GVAppWindow"));
    GVTimer::createTimer();
}

GVAppWindow::~GVAppWindow()
{
    GVTimer::destroyTimer();
    delete d;
    d = nullptr;
    // A window registered later, by the constructor or by set(), stays registered when an older
    // one goes.
    if (g_app == this)
        g_app = nullptr;
}

void GVAppWindow::initPrivate()
{
    // As a slot this can be called again; the check keeps the roles, user id and date already
    // held.
    if (d)
        return;
    d = new GVAppWindowPrivate;
    d->systemDate = QDate::currentDate();
}

GVAppWindow* GVAppWindow::get()
{
    if (!g_app)
        GV_TRACE(QStringLiteral("GVAppWindow::get() : no application window"));
    return g_app;
}

void GVAppWindow::set(GVAppWindow* app)
{
    g_app = app;
}

// ---- access rights and logged user ----

void GVAppWindow::setRole(const QMap<QString, QStringList>& roles)
{
    d->roles = roles;
}

QMap<QString, QStringList> GVAppWindow::getRole() const
{
    return d->roles;
}

bool GVAppWindow::hasAccess(const QString& unit, const QString& action) const
{
    const auto it = d->roles.constFind(unit);
    if (it == d->roles.constEnd())
        return false;
    // An empty action asks only whether the unit is listed at all.
    if (action.isEmpty())
        return true;
    return it.value().contains(action);
}

void GVAppWindow::setLoggedUserId(int id)
{
    d->loggedUserId = id;
}

int GVAppWindow::getLoggedUserId()
{
    return g_app ? g_app->d->loggedUserId : 0;
}

QString GVAppWindow::getLoggedUserName()
{
    // The first successful lookup is cached in userName, so the query runs only while that text is
    // empty.
    if (!userName.isEmpty())
        return userName;
    const int id = getLoggedUserId();
    if (!id)
        GV_FATAL(QStringLiteral("if (!senderId). Check if USERS module is loaded."));
    GVSqlQuery q(QStringLiteral("SELECT GV_USER.NAME FROM GV_USER WHERE GV_USER.ID=")
                 + QString::number(id));
    if (!q.next())
        GV_FATAL(QStringLiteral("There is no such user."));
    userName = q.value(0).toString();
    return userName;
}

// ---- errors and transactions ----

QStringList* GVAppWindow::getDbErrorList()
{
    if (!g_dbErrors)
        g_dbErrors = new QStringList;
    return g_dbErrors;
}

void GVAppWindow::addDbError(const QString& error)
{
    getDbErrorList()->append(error);
}

void GVAppWindow::clearDbErrorList()
{
    getDbErrorList()->clear();
}

bool GVAppWindow::isTransactionActive()
{
    return g_transactionActive;
}

void GVAppWindow::startTransaction()
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen())
        db.open();
    // The flag goes up only when the driver accepted the transaction, while the error list is
    // emptied either way.
    if (db.transaction())
        g_transactionActive = true;
    else
        GV_TRACE(QStringLiteral("startTransaction : ") + db.lastError().text());
    clearDbErrorList();
}

bool GVAppWindow::stopTransaction()
{
    QSqlDatabase db = QSqlDatabase::database();
    QStringList* errors = getDbErrorList();
    QString text;
    if (errors->isEmpty()) {
        g_transactionActive = false;
        if (db.commit())
            return true;
        // A commit the server refused leaves nothing written; say so instead of reporting success.
        text = db.lastError().text() + QStringLiteral("<br>");
    } else {
        // A single recorded error rules out the commit: the texts are shown together and the work
        // is rolled back.
        for (const QString& e : *errors)
            text += e + QStringLiteral("<br>");
    }
    GVMessageBox::critical(getQtMainWindow(), QStringLiteral("Blad bazy danych"), text);
    db.rollback();
    g_transactionActive = false;
    return false;
}

// ---- settings and database location ----

QString GVAppWindow::getAppKey()
{
    return GVSettings::root();
}

QString GVAppWindow::getDBPath()
{
    return GVSettings::readEntry(QStringLiteral("SETTINGS:DATABASE_PATH"),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/db/gv.gdb"));
}

QString GVAppWindow::getDBHost()
{
    // Empty means the embedded engine on a local file.
    return GVSettings::readEntry(QStringLiteral("SETTINGS:DATABASE_HOST"), QString());
}

QString GVAppWindow::getFullDBPath()
{
    const QString host = getDBHost();
    return host.isEmpty() ? getDBPath() : host + QLatin1Char(':') + getDBPath();
}

// ---- money, rounding, text, dates ----

double GVAppWindow::round(double value)
{
    // The sign is split off because an integer part of -0 would lose it: -0.5 must stay negative.
    // Six decimals turn a value such as 2.675, stored slightly below that, into 2.675000, so the
    // third digit 5 lifts 67 cents to 68.
    const QString sign = value < 0 ? QStringLiteral("-") : value > 0 ? QStringLiteral("+") : QString();
    QString text = QString::number(value, 'f', 6);
    if (text.startsWith(QLatin1Char('-')))
        text[0] = QLatin1Char('0');
    // Not-a-number and infinity have no decimal point in their text and go back unchanged.
    if (!text.contains(QLatin1Char('.')))
        return value;
    const int dot = text.indexOf(QLatin1Char('.'));
    const QString intPart = text.left(dot);
    const QString fraction = text.mid(dot + 1, 3);
    if (fraction.size() < 3)
        return (sign + intPart + QLatin1Char('.') + fraction).toDouble();
    const int digit = fraction.at(2).digitValue();
    int cents = fraction.left(2).toInt();
    if (digit >= 5)
        ++cents;
    qint32 n = intPart.toInt();
    // For 0.999 the cents reach 100, so they restart at 0 and the whole part becomes 1.
    if (cents == 100) {
        cents = 0;
        ++n;
    }
    return (sign + QString::number(n) + QLatin1Char('.')
            + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'))).toDouble();
}

QString GVAppWindow::doubleToMoney(double value)
{
    QString text = QString::number(value, 'f', 2);
    // Two decimals put the point third from the end: 12.5 becomes 12.50, then 12,50.
    text[text.size() - 3] = QLatin1Char(',');
    return text;
}

QString GVAppWindow::doubleToMoney2(double value)
{
    const QString text = doubleToMoney(value);
    const int comma = text.indexOf(QLatin1Char(','));
    QString p = text.left(comma);
    const QString fraction = text.mid(comma + 1);
    int i = p.size();
    // Blanks go in from the right: 1234567 gets one at 4, then at 1, giving 1 234 567. The strict
    // comparison keeps 123 free of a leading blank.
    while (i - 3 > 0) {
        i -= 3;
        p.insert(i, QLatin1Char(' '));
    }
    return p + QLatin1Char(',') + (fraction.isEmpty() ? QStringLiteral("00") : fraction);
}

QString GVAppWindow::upper(const QString& text)
{
    static const QString keep = QStringLiteral("ąęóśłżźćń");
    QString r;
    r.reserve(text.size());
    // The letters in keep stay in lower case while the rest are raised, one character at a time,
    // so the length does not change.
    for (const QChar c : text)
        r.append(keep.contains(c) ? c : c.toUpper());
    return r;
}

void GVAppWindow::setSystemDate(const QDate& date)
{
    d->systemDate = date;
}

QDate GVAppWindow::systemDate() const
{
    return d->systemDate;
}

QDate GVAppWindow::getSystemDate()
{
    return g_app ? g_app->systemDate() : QDate::currentDate();
}

int GVAppWindow::getActualCirculatingYearIdFromSettings()
{
    GVSqlQuery q(QStringLiteral("select gv_meta_dictionary.DICTIONARY_TYPE from gv_meta_dictionary  "
                                "where gv_meta_dictionary.ID = -10 ;"));
    if (!q.next())
        return -1;
    const int id = q.value(0).toInt();
    // A missing row and an id below 1 both come back as -1.
    return id < 1 ? -1 : id;
}

QDate GVAppWindow::getActualCirculatingYearDateFromSettings()
{
    QDate date = getSystemDate();
    GVSqlQuery q(QStringLiteral(" select GV_PERIOD.PERIOD_END  FROM GV_PERIOD where GV_PERIOD.NUMBER = 1 "
                                "AND GV_PERIOD.ID_GV_CIRCULATING_YEAR = ")
                 + QString::number(getActualCirculatingYearIdFromSettings()) + QStringLiteral(" ;"));
    // Without a matching period row the system date stands.
    if (q.next())
        date = q.value(0).toDate();
    return date;
}
