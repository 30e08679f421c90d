#include "gvappwindow.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvunittesthost.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSqlQuery>

#include <memory>
#include <vector>

// Several programs on one server database saving contractors of one city in their edit windows:
// none waits for another's open box or is refused because another saved a record of that city,
// and no contractor names a city that is gone.
class tst_ContractorSaves : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void boxOfOneProgramHoldsUpNoOther();
    void programsSavingOneCity_data();
    void programsSavingOneCity();

private:
    // Another program: contractorsaver_child with the arguments after the database and login.
    std::unique_ptr<QProcess> start(const QStringList& args);
    // Reads the child's output until a line starting with prefix comes (that line), the child
    // ends or two minutes go (an empty string then); what it said meanwhile is kept in said.
    static QString waitForLine(QProcess* child, const QString& prefix, QStringList* said);
    int contractor(const QString& symbol, const QString& city);

    GVAppWindow* m_app = nullptr;
    QString m_file;
    bool m_server = false;
};

namespace {
const QString kLogin = QStringLiteral("anna");

int scalar(const QString& sql)
{
    return GVUnitTestHost::scalar(sql).toInt();
}
} // namespace

void tst_ContractorSaves::initTestCase()
{
    m_server = GVTestDatabase::useServer();
    if (!m_server)
        QSKIP("Several programs share a database only on a server.");
    QString error;
    m_app = GVUnitTestHost::start(kLogin, nullptr, &error, true);
    QVERIFY2(m_app, qPrintable(error));
    m_file = GVSettings::readEntry(QStringLiteral("SETTINGS:DATABASE_PATH"));
    QVERIFY(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY WHERE NAME IN ('Gdańsk', 'Kraków')")) >= 2);
}

void tst_ContractorSaves::cleanupTestCase()
{
    if (m_app)
        GVUnitTestHost::stop(m_app);
}

std::unique_ptr<QProcess> tst_ContractorSaves::start(const QStringList& args)
{
    auto child = std::make_unique<QProcess>();
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QStringLiteral(GV_SAVER_CHILD), QStringList{m_file, kLogin} + args);
    return child;
}

QString tst_ContractorSaves::waitForLine(QProcess* child, const QString& prefix, QStringList* said)
{
    QDeadlineTimer limit(120000);
    while (!limit.hasExpired()) {
        while (child->canReadLine()) {
            const QString line = QString::fromUtf8(child->readLine()).trimmed();
            said->append(line);
            if (line.startsWith(prefix))
                return line;
        }
        if (child->state() == QProcess::NotRunning && !child->canReadLine())
            return QString();
        child->waitForReadyRead(1000);
    }
    return QString();
}

int tst_ContractorSaves::contractor(const QString& symbol, const QString& city)
{
    return GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME, ID_GV_CITY) SELECT '%1', '%1', "
                                                 "MIN(ID) FROM GV_CITY WHERE NAME = '%2'")
                                      .arg(symbol, city));
}

// A program whose save of a Gdańsk contractor shows "Złe dane" (a tax number refused) keeps the
// box open; meanwhile another program saves another Gdańsk contractor again and again, as fast as
// alone: it is held up by nothing of the first, and told nothing.
void tst_ContractorSaves::boxOfOneProgramHoldsUpNoOther()
{
    const int held = contractor(QStringLiteral("BOKS1"), QStringLiteral("Gdańsk"));
    const int other = contractor(QStringLiteral("BOKS2"), QStringLiteral("Gdańsk"));
    QVERIFY(held > 0 && other > 0);
    QStringList saidA, saidB;
    auto a = start({QStringLiteral("box"), QString::number(held), QStringLiteral("Gdańsk")});
    QVERIFY2(!waitForLine(a.get(), QStringLiteral("box open"), &saidA).isEmpty(), qPrintable(saidA.join('\n')));
    auto b = start({QStringLiteral("save"), QString::number(other), QStringLiteral("5"), QStringLiteral("Gdańsk,Kraków")});
    const QString doneB = waitForLine(b.get(), QStringLiteral("done"), &saidB);
    // The first program's box is still open: only now is it told to close.
    QCOMPARE(a->state(), QProcess::Running);
    a->write("close\n");
    const QString doneA = waitForLine(a.get(), QStringLiteral("done"), &saidA);
    QVERIFY(a->waitForFinished(60000) && b->waitForFinished(60000));
    QVERIFY2(doneB == QStringLiteral("done 5 0"), qPrintable(saidB.join('\n')));
    QVERIFY2(!doneA.isEmpty(), qPrintable(saidA.join('\n')));
    QCOMPARE(a->exitStatus(), QProcess::NormalExit);
    QCOMPARE(a->exitCode(), 0);
    QCOMPARE(b->exitStatus(), QProcess::NormalExit);
    QCOMPARE(b->exitCode(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR C JOIN GV_CITY K ON K.ID = C.ID_GV_CITY WHERE "
                                   "C.ID = %1 AND C.PHONE2 = '4' AND K.NAME = 'Gdańsk'").arg(other)),
             1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE ID = %1 AND NO_1 = '123'").arg(held)), 0);
}

void tst_ContractorSaves::programsSavingOneCity_data()
{
    QTest::addColumn<int>("programs");
    QTest::newRow("2 programs") << 2;
    QTest::newRow("4 programs") << 4;
    QTest::newRow("8 programs") << 8;
}

// N programs at once, each saving its own two contractors round after round, every save naming
// Gdańsk or Kraków anew: every save is taken, every program ends well, and every contractor names
// the city of its last round.
void tst_ContractorSaves::programsSavingOneCity()
{
    QFETCH(int, programs);
    const int rounds = 6;
    std::vector<std::unique_ptr<QProcess>> children;
    QList<int> ids;
    for (int p = 0; p < programs; ++p) {
        const int first = contractor(QStringLiteral("R%1P%2A").arg(programs).arg(p), QStringLiteral("Kraków"));
        const int second = contractor(QStringLiteral("R%1P%2B").arg(programs).arg(p), QStringLiteral("Kraków"));
        QVERIFY(first > 0 && second > 0);
        ids << first << second;
        children.push_back(start({QStringLiteral("save"), QStringLiteral("%1,%2").arg(first).arg(second),
                                  QString::number(rounds), QStringLiteral("Gdańsk,Kraków")}));
    }
    for (auto& child : children) {
        QStringList said;
        const QString done = waitForLine(child.get(), QStringLiteral("done"), &said);
        QVERIFY2(done == QStringLiteral("done %1 0").arg(2 * rounds), qPrintable(said.join('\n')));
        QVERIFY(child->waitForFinished(60000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
    }
    QStringList listed;
    for (int id : std::as_const(ids))
        listed << QString::number(id);
    const QString mine = listed.join(QLatin1Char(','));
    // The last round (5) chose Kraków and typed "5".
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR C JOIN GV_CITY K ON K.ID = C.ID_GV_CITY WHERE "
                                   "C.ID IN (%1) AND K.NAME = 'Kraków' AND C.CITY = 'Kraków' AND C.PHONE2 = '%2'")
                        .arg(mine).arg(rounds - 1)),
             int(ids.size()));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR C WHERE C.ID_GV_CITY > 0 AND NOT EXISTS "
                                   "(SELECT 1 FROM GV_CITY K WHERE K.ID = C.ID_GV_CITY)")),
             0);
}

GV_TEST_MAIN(tst_ContractorSaves)
#include "tst_contractorsaves.moc"
