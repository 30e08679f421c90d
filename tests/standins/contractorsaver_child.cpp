// Another program saving contractors, which the saving tests start beside themselves on the test
// server: it starts as the ledger does for the login given, on the database file given, and
// saves each contractor of the list in its edit window, as a user does: the city chosen in its
// picker, the second phone typed, "Zapisz".
//   contractorsaver_child <database file> <login> save <ids> <rounds> <city>[,<city>...]
// Round r chooses the r-th city of the list (round robin) and types the round into the phone;
// it prints "saved <id>" or "refused <id> <box text>" for each save and "done <saved> <refused>".
//   contractorsaver_child <database file> <login> box <id> <city>
// chooses the city, types a tax number the contractor's checks refuse and saves: when the box
// that says so is up it prints "box open" and keeps it open until a line comes on its input; then
// "done".
// Every other box it met is printed as "box <text>" (its lines joined by " | ").
#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>

#include <cstdio>

namespace {
void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral(" | "));
}

// The contractor's edit window with the city chosen in its picker; null when that failed.
GVEditWindow* openWith(GVUnit* unit, int id, const QString& city)
{
    unit->showEditWindow(nullptr, id);
    GVEditWindow* ew = unit->editWindow();
    if (!ew)
        return nullptr;
    QWidget* picker = ew->getQtMainWindow()->findChild<QWidget*>(QStringLiteral("GV_CONTRACTOR:ID_GV_CITY"));
    auto* combo = picker ? picker->findChild<QComboBox*>() : nullptr;
    if (!combo || !GVTestEnv::pickFromList(combo, combo->findText(city)) || combo->currentText() != city) {
        say(QStringLiteral("no city %1 for %2").arg(city).arg(id));
        return nullptr;
    }
    return ew;
}

bool type(GVEditWindow* ew, const QString& field, const QString& text)
{
    auto* edit = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:") + field);
    if (!edit)
        return false;
    edit->setFocus();
    edit->selectAll();
    GVTestEnv::typeText(text, edit);
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GVTestEnv::setUp();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: contractorsaver_child <database file> <login> save|box ...\n");
        return 2;
    }
    GVTestDatabase::useServer();
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), args.at(1));
    QString error;
    GVAppWindow* window = GVUnitTestHost::start(args.at(2), nullptr, &error);
    if (!window) {
        std::fprintf(stderr, "contractorsaver_child: %s\n", qPrintable(error));
        return 1;
    }
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    const QString mode = args.at(3);
    QString lastBox;
    GVMessageBox::setResponder([&lastBox, &mode](const GVMessageBox::Record& r) {
        lastBox = oneLine(r.text);
        if (mode == QLatin1String("box") && r.caption == QStringLiteral("Złe dane")) {
            say(QStringLiteral("box open"));
            // Open until the test says so; an input that ends (the test gone) closes it too.
            QFile in;
            if (in.open(stdin, QIODevice::ReadOnly))
                in.readLine();
            return 0;
        }
        say(QStringLiteral("box ") + lastBox);
        return -1;
    });
    int rc = 0;
    if (mode == QLatin1String("box")) {
        GVEditWindow* ew = openWith(unit, args.at(4).toInt(), args.at(5));
        if (!ew || !type(ew, QStringLiteral("NO_1"), QStringLiteral("123")) || ew->saveObject())
            rc = 1;
        say(QStringLiteral("done"));
    } else {
        const QStringList ids = args.at(4).split(QLatin1Char(','));
        const int rounds = args.value(5).toInt();
        const QStringList cities = args.value(6).split(QLatin1Char(','));
        int saved = 0;
        int refused = 0;
        for (int round = 0; round < rounds && rc == 0; ++round) {
            for (const QString& id : ids) {
                GVEditWindow* ew = openWith(unit, id.toInt(), cities.at(round % cities.size()));
                if (!ew || !type(ew, QStringLiteral("PHONE2"), QString::number(round))) {
                    rc = 1;
                    break;
                }
                lastBox.clear();
                if (ew->saveObject()) {
                    ++saved;
                    say(QStringLiteral("saved ") + id);
                } else {
                    ++refused;
                    say(QStringLiteral("refused %1 %2").arg(id, lastBox));
                }
                if (!ew->getClosed()) {
                    GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
                    ew->closeNow();
                }
                GVUnitTestHost::flush();
            }
        }
        say(QStringLiteral("done %1 %2").arg(saved).arg(refused));
    }
    GVMessageBox::setResponder(nullptr);
    GVUnitTestHost::closeWindows(window);
    GVUnitTestHost::stop(window);
    return rc;
}
