// A second program sending the outbox, which the outbox tests start beside themselves and kill -9
// at the moment they choose: it opens the database named on its command line as the user given
// and drains that user's outbox through the mail unit's mailer, printing "sent <id>" for each
// message its server took and "done" when its pass is over. GV_MAILSEND_LOGIN and GV_MAILSEND_PASSWORD in
// its environment name the database login it uses instead of the administrator's. With
// GV_MAILSEND_STOP_AFTER=<n> it goes no further once its server took n messages: it
// prints "holding <claimed>", the outbox messages claimed and not yet filed, and waits for its kill.
// Every message box it showed is printed as "box <text>" (its lines joined by " | ") before
// "done"; a box fails the run unless GV_MAILSEND_BOXES_EXPECTED is set.
//   mailsend_child <database> <user id>
#include "gvdbconnection.h"
#include "gvmail.h"
#include "gvmailer.h"
#include "gvmessagebox.h"
#include "gvsession.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"

#include <QSqlQuery>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GVTestEnv::setUp();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: mailsend_child <database> <user id>\n");
        return 2;
    }
    // The test server's account, when the test runs on it.
    GVTestDatabase::useServer();
    const QByteArray login = qgetenv("GV_MAILSEND_LOGIN");
    if (!login.isEmpty()) {
        GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_USER"), QString::fromUtf8(login));
        GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_PASSWORD"),
                               QString::fromUtf8(qgetenv("GV_MAILSEND_PASSWORD")));
    }
    QString error;
    if (!GVDbConnection::openDefault(args.at(1), &error)) {
        std::fprintf(stderr, "mailsend_child: %s\n", qPrintable(error));
        return 1;
    }
    GVSession::setLoggedUserId(args.at(2).toInt());
    const int stopAfter = qEnvironmentVariableIntValue("GV_MAILSEND_STOP_AFTER");
    int rc = 0;
    {
        GVMailer mailer;
        int taken = 0;
        QObject::connect(&mailer, &GVMailer::mailSent, [&taken, stopAfter](int id) {
            std::printf("sent %d\n", id);
            std::fflush(stdout);
            if (++taken != stopAfter)
                return;
            // This one is sent and not yet filed, and the next is claimed: on its way to the server
            // or waiting there. Nothing here moves on until the kill.
            QSqlQuery q;
            const int claimed = q.exec(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 2 "
                                                      "AND SEND_CLAIM > 0")) && q.next()
                                    ? q.value(0).toInt()
                                    : -1;
            std::printf("holding %d\n", claimed);
            std::fflush(stdout);
            for (;;)
                pause();
        });
        QObject::connect(&mailer, &GVMailer::mailSentError, [&rc](int id, const QString& text) {
            std::fprintf(stderr, "mailsend_child: %d: %s\n", id, qPrintable(text));
            rc = 1;
        });
        mailer.sendAll();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!mailer.isSending())
                app.quit();
        });
        poll.start(20);
        app.exec();
    }
    const QList<GVMessageBox::Record> boxes = GVMessageBox::history();
    for (const GVMessageBox::Record& box : boxes)
        std::printf("box %s\n", qPrintable(QString(box.text).replace(QLatin1Char('\n'), QLatin1String(" | "))));
    std::printf("done\n");
    std::fflush(stdout);
    GVDbConnection::closeDefault();
    const bool boxesFail = !boxes.isEmpty() && !qEnvironmentVariableIsSet("GV_MAILSEND_BOXES_EXPECTED");
    return !boxesFail && GVTestEnv::foreignConnectionWarnings() == 0 ? rc : 1;
}
