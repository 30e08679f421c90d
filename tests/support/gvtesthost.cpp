#include "gvtesthost.h"

#include "gvappwindow.h"
#include "ledgerhost.h"

#include <QSqlError>
#include <QSqlQuery>

GVTestHost::GVTestHost() : m_app(new GVAppWindow())
{
    GVAppWindow::userName.clear();
}

GVTestHost::~GVTestHost()
{
    // As the program's end does: the other windows go before the application window, those
    // closed but waiting for the next window to be built among them, with the cursors they hold
    // on the database connection the fixture closes next.
    LedgerHost::deleteOtherWindows(m_app);
    delete m_app;
    GVAppWindow::userName.clear();
}

void GVTestHost::grantAll(const QStringList& units)
{
    for (const QString& u : units)
        grant(u, QStringList() << QStringLiteral("BROWSE") << QStringLiteral("EDIT")
                               << QStringLiteral("INSERT") << QStringLiteral("DELETE"));
}

void GVTestHost::grant(const QString& unit, const QStringList& actions)
{
    m_roles.insert(unit, actions);
    m_app->setRole(m_roles);
}

int GVTestHost::loginNewUser(const QString& name)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_USER (NAME) VALUES (?) RETURNING ID"));
    q.addBindValue(name);
    if (!q.exec() || !q.next()) {
        qWarning("GVTestHost: %s", qPrintable(q.lastError().text()));
        return -1;
    }
    const int id = q.value(0).toInt();
    m_app->setLoggedUserId(id);
    return id;
}
