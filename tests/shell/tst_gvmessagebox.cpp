#include "gvmessagebox.h"
#include "gvtestenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

// The message-box facade: what Escape answers in a real box and in the scripted one the tests
// use, and where its file dialogs start.
class tst_GVMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void escapeInRealBox_data();
    void escapeInRealBox();
    void escapeScripted_data();
    void escapeScripted();
    void fileDialogsStartAtHome_data();
    void fileDialogsStartAtHome();
};

void tst_GVMessageBox::cleanup()
{
    GVMessageBox::setScripted(true);
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
}

namespace {
void addEscapeColumns()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("escapeButton");
    QTest::addColumn<int>("answer"); // what Escape answers; -1: Escape leaves the box waiting
    QTest::newRow("escape button") << QStringList{"&Tak", "&Nie", "&Anuluj"} << 2 << 2;
    QTest::newRow("single button") << QStringList{"OK"} << -1 << 0;
    QTest::newRow("no escape button") << QStringList{"Tak", "Nie"} << -1 << -1;
}
} // namespace

void tst_GVMessageBox::escapeInRealBox_data()
{
    addEscapeColumns();
}

// A user's Escape key in the box the program shows; a box that ignores it is answered by a click.
void tst_GVMessageBox::escapeInRealBox()
{
    QFETCH(QStringList, buttons);
    QFETCH(int, escapeButton);
    QFETCH(int, answer);
    GVMessageBox::setScripted(false);
    bool waited = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        QTest::keyClick(box, Qt::Key_Escape);
        if (!box->isVisible())
            return;
        waited = true;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == buttons.constLast())
                b->click();
    });
    const int chosen = GVMessageBox::show(nullptr, GVMessageBox::Question, "Pytanie", "Tekst", buttons, 0, escapeButton);
    QCOMPARE(waited, answer < 0);
    QCOMPARE(chosen, answer < 0 ? int(buttons.size()) - 1 : answer);
}

void tst_GVMessageBox::escapeScripted_data()
{
    addEscapeColumns();
}

// The scripted Escape answers as the real key does, and the record names the escape button.
void tst_GVMessageBox::escapeScripted()
{
    QFETCH(QStringList, buttons);
    QFETCH(int, escapeButton);
    QFETCH(int, answer);
    GVMessageBox::enqueueEscape();
    if (answer < 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Escape does nothing"));
    const int chosen = GVMessageBox::show(nullptr, GVMessageBox::Question, "Pytanie", "Tekst", buttons, 1 % buttons.size(),
                                          escapeButton);
    QCOMPARE(chosen, answer < 0 ? 1 : answer);
    QCOMPARE(GVMessageBox::last().escapeButton, answer);
    QCOMPARE(GVMessageBox::last().defaultButton, 1 % int(buttons.size()));
}

void tst_GVMessageBox::fileDialogsStartAtHome_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("start");
    const QString home = QDir::homePath();
    QTest::newRow("open, no folder") << "open" << QString() << home;
    QTest::newRow("save, bare name") << "save" << "cennik.pdf" << home + "/cennik.pdf";
    QTest::newRow("save, no name") << "save" << QString() << home;
    QTest::newRow("folder, none") << "folder" << QString() << home;
    QTest::newRow("open, given folder") << "open" << "/tmp" << "/tmp";
    QTest::newRow("open, program folder asked for") << "open" << "." << ".";
    QTest::newRow("save, given path") << "save" << "/tmp/a.txt" << "/tmp/a.txt";
}

// The scripted dialog records where the real one would start; Escape cancels it.
void tst_GVMessageBox::fileDialogsStartAtHome()
{
    QFETCH(QString, dialog);
    QFETCH(QString, dir);
    QFETCH(QString, start);
    GVMessageBox::enqueueEscape();
    QString chosen;
    if (dialog == "open")
        chosen = GVMessageBox::getOpenFileName(nullptr, "Dołącz plik", dir);
    else if (dialog == "save")
        chosen = GVMessageBox::getSaveFileName(nullptr, "Zapisz załącznik", dir);
    else
        chosen = GVMessageBox::getExistingDirectory(nullptr, "Folder", dir);
    QCOMPARE(GVMessageBox::last().text, start);
    QVERIFY(chosen.isNull());
}

GV_TEST_MAIN(tst_GVMessageBox)
#include "tst_gvmessagebox.moc"
