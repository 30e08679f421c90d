#include "gvunittesthost.h"

#include "gvappwindow.h"
#include "gvdbconnection.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "ledgerhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace GVUnitTestHost {

GVAppWindow* start(const QString& login, int* userId, QString* error, bool demo)
{
    // A path the settings name already is kept: a test's second process works on its database.
    if (GVSettings::readEntry(QStringLiteral("SETTINGS:DATABASE_PATH")).isEmpty())
        GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), GVTestEnv::tempPath() + QStringLiteral("/db/gv.fdb"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:LOGIN"), login);
    // The login goes the host's way: read back from the settings.
    const QString name = LedgerHost::loginName();
    const QString file = GVSettings::readEntry(QStringLiteral("SETTINGS:DATABASE_PATH"));
    QString host;
    // The host creates only embedded databases: on the test server a database not made yet is made
    // here, as its administrator would, with the administrator's account. One that exists is left
    // to the account the settings name.
    if (!qEnvironmentVariableIsEmpty("GV_TEST_FB_SERVER") && !QFileInfo::exists(file) && GVTestDatabase::useServer(&host)) {
        const QString database = host + QLatin1Char(':') + file;
        const bool made = QDir().mkpath(QFileInfo(file).absolutePath()) && GVDbConnection::createDatabase(database, error)
                          && GVDbConnection::openDefault(database, error)
                          && GVTestDatabase::applyScripts(GVTestEnv::runDir() + QStringLiteral("/updates"), error)
                          && LedgerHost::createUser(name, LedgerHost::listedUnits(QStringLiteral("units/crm.xml")), error) > 0;
        GVDbConnection::closeDefault();
        if (!made)
            return nullptr;
    }
    if (!LedgerHost::openDatabase(name, LedgerHost::listedUnits(QStringLiteral("units/crm.xml")), error))
        return nullptr;
    if (demo && !LedgerHost::applyUpdates(QStringLiteral("demo"), error, false))
        return nullptr;
    const int user = LedgerHost::findUser(name);
    if (user <= 0) {
        *error = QStringLiteral("no user ") + name;
        return nullptr;
    }
    if (userId)
        *userId = user;
    auto* app = new GVAppWindow(nullptr, "GVAppWindow");
    app->setRole(LedgerHost::readRoles(user));
    app->setLoggedUserId(user);
    LedgerHost::registerMenus(app);
    app->init(QStringLiteral("ui/mainwindow.ui"));
    return app;
}

void stop(GVAppWindow* app)
{
    // The windows go first, as at the program's end: a closed list still waiting for deletion
    // keeps a query of its own, which a server's client library does not survive at exit.
    LedgerHost::deleteOtherWindows(app);
    delete app;
    QSqlDatabase::database().close();
}

int insert(const QString& sql)
{
    QSqlQuery q;
    if (!q.exec(sql + QStringLiteral(" RETURNING ID")) || !q.next()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return -1;
    }
    return q.value(0).toInt();
}

QVariant scalar(const QString& sql)
{
    QSqlQuery q;
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool deleteFromList(GVUnit* unit, int id)
{
    GVFindWindow* fw = unit->showFindWindow();
    if (!fw)
        return false;
    fw->refresh();
    fw->setSelection(id);
    if (fw->getSelectedId() != id)
        return false;
    GVMessageBox::clearHistory();
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    fw->deleteObject();
    flush();
    return true;
}

void closeWindows(GVAppWindow* app)
{
    if (GVAppWindow::isTransactionActive())
        GVAppWindow::rollbackTransaction();
    const QList<GVMainWindow*> windows = *app->getMainWindowCollection();
    for (GVMainWindow* w : windows) {
        if (w->getClosed())
            continue;
        if (auto* ew = qobject_cast<GVEditWindow*>(w)) {
            GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
            ew->closeNow();
        } else if (auto* fw = qobject_cast<GVFindWindow*>(w)) {
            fw->close();
        }
    }
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
    flush();
}

} // namespace GVUnitTestHost
