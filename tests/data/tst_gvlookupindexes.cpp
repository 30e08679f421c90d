// The schema the update scripts build serves every lookup and uniqueness check with an index, and
// a paged list sorted by a text column reads its first page through an index instead of sorting
// the table. Firebird's own plan of each statement is the proof.
#include "gvdbfield.h"
#include "gvdbfieldid.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvrefcounter.h"
#include "gvsettings.h"
#include "gvsqlcursor.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QtTest>
#include <ibase.h>

#include <algorithm>

namespace {
// The list cursor of a paging unit, without a window around it.
class PagedCursor : public GVSqlSelectCursor
{
public:
    using GVSqlSelectCursor::GVSqlSelectCursor;
    bool pagingUnit() const override { return true; }
    int currentPage() const override { return m_page; }
    void setPage(int page) { m_page = page; }

private:
    int m_page = 0;
};

// Firebird's plan of a prepared statement, e.g. "PLAN (GV_CONTRACTOR INDEX (GV_CONTRACTOR_SYMBOL))".
QString planOf(const QString& sql, QString* error)
{
    QSqlQuery q;
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return QString();
    }
    const QVariant h = q.result()->handle();
    if (!h.isValid() || h.metaType().sizeOf() != int(sizeof(isc_stmt_handle))) {
        *error = QStringLiteral("no statement handle");
        return QString();
    }
    isc_stmt_handle stmt = *static_cast<const isc_stmt_handle*>(h.constData());
    ISC_STATUS_ARRAY status;
    const char items[] = {isc_info_sql_get_plan};
    char buffer[4096];
    if (isc_dsql_sql_info(status, &stmt, sizeof(items), items, sizeof(buffer), buffer)
        || buffer[0] != isc_info_sql_get_plan) {
        *error = QStringLiteral("no plan");
        return QString();
    }
    const int length = int(isc_vax_integer(buffer + 1, 2));
    return QString::fromUtf8(buffer + 3, length).simplified();
}

// Empty when Firebird reads sql's rows in the order of index, sorting nothing; else why not.
QString notInIndexOrder(const QString& sql, const QString& index)
{
    QString error;
    const QString plan = planOf(sql, &error);
    if (plan.isEmpty())
        return error;
    return plan.contains(QLatin1String(" ORDER ") + index) && !plan.contains(QLatin1String("SORT")) ? QString() : plan;
}
} // namespace

class tst_GVLookupIndexes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void lookupUsesIndex_data();
    void lookupUsesIndex();
    void uniquenessCheckUsesIndex_data();
    void uniquenessCheckUsesIndex();
    void noIndexOnUpperCasedNames();
    void pickerListReadInIndexOrder_data();
    void pickerListReadInIndexOrder();
    void nameIndexesMadeOnlyWhereMissing_data();
    void nameIndexesMadeOnlyWhereMissing();
    void longestNamesAreIndexed_data();
    void longestNamesAreIndexed();
    void pagedSortedListUsesIndex_data();
    void pagedSortedListUsesIndex();
    void pagesNeitherRepeatNorSkip_data();
    void pagesNeitherRepeatNorSkip();

private:
    // Active indexes of table whose first column is column: "NAME ASC" or "NAME DESC" each.
    static QStringList indexesOn(const QString& table, const QString& column);
    // Runs the update scripts again as if indexes_0001 had not been applied yet.
    bool reapplyNameIndexes(QString* error);

    GVTestDatabase* m_db = nullptr;
};

QStringList tst_GVLookupIndexes::indexesOn(const QString& table, const QString& column)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT TRIM(I.RDB$INDEX_NAME), COALESCE(I.RDB$INDEX_TYPE, 0) FROM RDB$INDICES I "
                             "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                             "WHERE I.RDB$RELATION_NAME = ? AND S.RDB$FIELD_NAME = ? AND S.RDB$FIELD_POSITION = 0 "
                             "AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 ORDER BY 1"));
    q.addBindValue(table);
    q.addBindValue(column);
    QStringList found;
    if (!q.exec())
        return {q.lastError().text()};
    while (q.next())
        found << q.value(0).toString() + (q.value(1).toInt() ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return found;
}

bool tst_GVLookupIndexes::reapplyNameIndexes(QString* error)
{
    if (!m_db->exec(QStringLiteral("DELETE FROM GV_UPDATE_CONTROL WHERE VERSION = '$indexes-0001'"))) {
        *error = QStringLiteral("control row");
        return false;
    }
    return GVTestDatabase::applyScripts(GVTestEnv::runDir() + QStringLiteral("/updates"), error);
}

void tst_GVLookupIndexes::initTestCase()
{
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
}

void tst_GVLookupIndexes::cleanupTestCase()
{
    delete m_db;
}

void tst_GVLookupIndexes::lookupUsesIndex_data()
{
    QTest::addColumn<QString>("sql");
    // Columns the units mark unique: the check before every save compares them with "=".
    QTest::newRow("contractor symbol (unique)")
        << "SELECT GV_CONTRACTOR.ID FROM GV_CONTRACTOR WHERE GV_CONTRACTOR.SYMBOL = ?";
    QTest::newRow("user login (unique)") << "SELECT GV_USER.ID FROM GV_USER WHERE GV_USER.LOGIN = ?";
    // Lookups of the program by "=".
    QTest::newRow("document import: contractor by tax number and symbol")
        << "SELECT GV_CONTRACTOR.ID, GV_CONTRACTOR.SYMBOL FROM GV_CONTRACTOR "
           "WHERE GV_CONTRACTOR.NO_1=CAST(? AS VARCHAR(8191)) AND GV_CONTRACTOR.SYMBOL=CAST(? AS VARCHAR(8191))";
    QTest::newRow("saved criteria of a user and unit")
        << "SELECT A.ID FROM GV_SAVED_CRITERIA A WHERE A.ID_GV_USER=? AND A.UNIT=?";
    QTest::newRow("default search of a criteria set")
        << "SELECT A.ID FROM GV_DEFAULT_SEARCH A WHERE A.ID_GV_SAVED_CRITERIA=?";
    QTest::newRow("applied update script")
        << "select gv_update_control.id from gv_update_control where gv_update_control.version=?";
    QTest::newRow("default attributes of a user")
        << "SELECT A.ID FROM GV_ATTRIBUTE_DEFAULTS A WHERE A.ID_GV_USERS=?";
    QTest::newRow("dictionary by name")
        << "SELECT A.ID FROM GV_META_DICTIONARY A WHERE A.DICTIONARY_NAME=?";
    QTest::newRow("values of a dictionary")
        << "SELECT B.ID FROM GV_META_DICTIONARY_VALUE B WHERE B.ID_META_DICTIONARY=?";
    QTest::newRow("ware by bar code") << "SELECT GV_WAREHOUSE.ID FROM GV_WAREHOUSE WHERE GV_WAREHOUSE.BARCODE=?";
    QTest::newRow("ware by code and name")
        << "SELECT ID FROM GV_WAREHOUSE WHERE GV_WAREHOUSE.CODE=? AND GV_WAREHOUSE.NAME=?";
    QTest::newRow("mail account of a user")
        << "SELECT ID FROM GV_MAIL_ACCOUNT WHERE ID_GV_USERS=? AND MAIL=?";
    QTest::newRow("bulk mailing of a message") << "SELECT ID FROM GV_MAIL_BULK WHERE ID_GV_MAIL_ITEMS = ?";
    QTest::newRow("attachments of a message")
        << "SELECT ID FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS = ?";
    QTest::newRow("recipients of a bulk mailing")
        << "SELECT ID FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = ?";
    QTest::newRow("representatives of a contractor")
        << "SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_CONTRACTOR = ? AND ID_GV_REPRESENTATIVE = ?";
    QTest::newRow("contractors of a representative")
        << "SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS WHERE GV_CONTRACTOR_AGENTS.ID_GV_REPRESENTATIVE=?";
    QTest::newRow("asset group by symbol")
        << "SELECT GV_ASSET_GROUP.ID FROM GV_ASSET_GROUP WHERE GV_ASSET_GROUP.SYMBOL=?";
    QTest::newRow("VAT register by name")
        << "SELECT GV_VAT_REGISTERS.ID FROM GV_VAT_REGISTERS where GV_VAT_REGISTERS.NAME=?";
    QTest::newRow("unit by name") << "SELECT GV_UNITS.ID FROM GV_UNITS WHERE GV_UNITS.NAME=?";
    QTest::newRow("archive by symbol") << "SELECT GV_ARCHIVES.ID FROM GV_ARCHIVES WHERE GV_ARCHIVES.SYMBOL=?";
    QTest::newRow("penalty by name") << "SELECT gv_penalty.id FROM gv_penalty WHERE gv_penalty.name=?";
    QTest::newRow("price list by name") << "SELECT gv_pricelist.id FROM gv_pricelist WHERE gv_pricelist.name=?";
    QTest::newRow("document by number and contractor")
        << "SELECT GV_DOCUMENT.ID FROM GV_DOCUMENT WHERE GV_DOCUMENT.DOCUMENT_NUMBER=? "
           "AND GV_DOCUMENT.ID_GV_CONTRACTOR=?";
    QTest::newRow("documents of a contractor")
        << "SELECT GV_DOCUMENT.ID FROM GV_DOCUMENT WHERE GV_DOCUMENT.ID_GV_CONTRACTOR=?";
    QTest::newRow("rights of a user") << "SELECT A.ID FROM GV_USER_ACCESS A WHERE A.ID_GV_USER = ?";
}

void tst_GVLookupIndexes::lookupUsesIndex()
{
    QFETCH(QString, sql);
    QString error;
    const QString plan = planOf(sql, &error);
    QVERIFY2(!plan.isEmpty(), qPrintable(error));
    QVERIFY2(plan.contains(QLatin1String(" INDEX (")), qPrintable(plan));
    QVERIFY2(!plan.contains(QLatin1String("NATURAL")), qPrintable(plan));
}

void tst_GVLookupIndexes::uniquenessCheckUsesIndex_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    // The columns the units mark unique.
    QTest::newRow("contractor symbol") << "GV_CONTRACTOR" << "SYMBOL";
    QTest::newRow("user login") << "GV_USER" << "LOGIN";
    QTest::newRow("city name") << "GV_CITY" << "NAME";
    QTest::newRow("country") << "GV_COUNTRY" << "COUNTRY";
    QTest::newRow("mail folder name") << "GV_MAIL_DIR" << "NAME";
    QTest::newRow("mail status name") << "GV_STATUS" << "NAME";
}

// The statement the check before a save runs, as the cursor writes it.
void tst_GVLookupIndexes::uniquenessCheckUsesIndex()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    GVRefCounter<GVSqlCursor> cursor(new GVSqlCursor(table));
    const QString field = table + QLatin1Char('.') + column;
    cursor->primeInsert()->setValue(field, QStringLiteral("K1"));
    QCOMPARE(cursor->isUnique(field), -1);
    QString error;
    const QString plan = planOf(cursor->lastQuery(), &error);
    QVERIFY2(!plan.isEmpty(), qPrintable(error));
    QVERIFY2(plan.contains(QLatin1String(" INDEX (")), qPrintable(plan));
    QVERIFY2(!plan.contains(QLatin1String("NATURAL")), qPrintable(plan));
}

// The uniqueness check compares names as stored, through the plain indexes above: the indexes
// on upper-cased, trimmed names an earlier update built serve nothing. A new database has none;
// one that holds them loses them on its next update.
void tst_GVLookupIndexes::noIndexOnUpperCasedNames()
{
    const QString left =
        QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE TRIM(RDB$INDEX_NAME) LIKE '%\\_UT' ESCAPE '\\'");
    QCOMPARE(GVTestDatabase::scalar(left).toInt(), 0);
    // The database as that update left it.
    const QString updates = GVTestEnv::runDir() + QStringLiteral("/updates");
    QFile earlier(updates + QStringLiteral("/unique_0001.update"));
    QVERIFY(earlier.open(QIODevice::ReadOnly | QIODevice::Text));
    int built = 0;
    while (!earlier.atEnd()) {
        const QString line = QString::fromUtf8(earlier.readLine()).trimmed();
        if (line.startsWith(QLatin1String("CREATE INDEX"))) {
            QVERIFY(m_db->exec(line));
            ++built;
        }
    }
    QCOMPARE(built, 8);
    QCOMPARE(GVTestDatabase::scalar(left).toInt(), built);
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM GV_UPDATE_CONTROL WHERE VERSION = '$unique-0002'")));
    QString error;
    QVERIFY2(GVTestDatabase::applyScripts(updates, &error), qPrintable(error));
    QCOMPARE(GVTestDatabase::scalar(left).toInt(), 0);
    QCOMPARE(GVTestDatabase::scalar(
                 QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION = '$unique-0002'")).toInt(),
             1);
}

void tst_GVLookupIndexes::pickerListReadInIndexOrder_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");
    // The statements the city and country pickers of a contractor's window run, as they write them.
    QTest::newRow("cities by name") << "SELECT GV_CITY.ID , GV_CITY.NAME FROM GV_CITY ORDER BY GV_CITY.NAME ASC "
                                    << "GV_CITY_NAME";
    QTest::newRow("countries by name")
        << "SELECT GV_COUNTRY.ID , GV_COUNTRY.COUNTRY FROM GV_COUNTRY ORDER BY GV_COUNTRY.COUNTRY ASC "
        << "GV_COUNTRY_COUNTRY";
}

// A picker lists its whole register in name order: the rows come in the index's order, with no
// sort of the table.
void tst_GVLookupIndexes::pickerListReadInIndexOrder()
{
    QFETCH(QString, sql);
    QFETCH(QString, index);
    const QString why = notInIndexOrder(sql, index);
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void tst_GVLookupIndexes::nameIndexesMadeOnlyWhereMissing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("before");   // statements that make the database as it was
    QTest::addColumn<QStringList>("expected"); // the indexes on the column after the update
    QTest::newRow("updated already") << "GV_CITY" << "NAME" << QStringList() << QStringList{"GV_CITY_NAME ASC"};
    QTest::newRow("an index of its own")
        << "GV_COUNTRY" << "COUNTRY"
        << QStringList{"DROP INDEX GV_COUNTRY_COUNTRY", "CREATE INDEX GV_COUNTRY_BY_NAME ON GV_COUNTRY (COUNTRY, ID)"}
        << QStringList{"GV_COUNTRY_BY_NAME ASC"};
    QTest::newRow("ours switched off") << "GV_MAIL_DIR" << "NAME" << QStringList{"ALTER INDEX GV_MAIL_DIR_NAME INACTIVE"}
                                       << QStringList{"GV_MAIL_DIR_NAME ASC"};
    QTest::newRow("only a descending one")
        << "GV_STATUS" << "NAME"
        << QStringList{"DROP INDEX GV_STATUS_NAME", "CREATE DESCENDING INDEX GV_STATUS_NAME_D ON GV_STATUS (NAME)"}
        << QStringList{"GV_STATUS_NAME ASC", "GV_STATUS_NAME_D DESC"};
    QTest::newRow("before the update") << "GV_CITY" << "NAME" << QStringList{"DROP INDEX GV_CITY_NAME"}
                                       << QStringList{"GV_CITY_NAME ASC"};
}

// The update brings a database of any earlier state to one plain ascending index on the column: a
// new database and one updated before alike, one index of its own kept and none added beside it,
// and the update recorded as done.
void tst_GVLookupIndexes::nameIndexesMadeOnlyWhereMissing()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QStringList, before);
    QFETCH(QStringList, expected);
    QCOMPARE(indexesOn(table, column), QStringList{table + QLatin1Char('_') + column + QStringLiteral(" ASC")});
    if (!before.isEmpty())
        QVERIFY(m_db->exec(before));
    QString error;
    QVERIFY2(reapplyNameIndexes(&error), qPrintable(error));
    QCOMPARE(indexesOn(table, column), expected);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral(
                 "SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION = '$indexes-0001'")).toInt(),
             1);
    // Back as a new database has it, for the next case.
    for (const QString& i : expected)
        QVERIFY(m_db->exec(QStringLiteral("DROP INDEX ") + i.section(QLatin1Char(' '), 0, 0)));
    QVERIFY2(reapplyNameIndexes(&error), qPrintable(error));
}

void tst_GVLookupIndexes::longestNamesAreIndexed_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("city name") << "GV_CITY" << "NAME";
    QTest::newRow("country") << "GV_COUNTRY" << "COUNTRY";
    QTest::newRow("mail folder name") << "GV_MAIL_DIR" << "NAME";
    QTest::newRow("mail status name") << "GV_STATUS" << "NAME";
}

// An index key holds up to a quarter of a page, and a UTF-8 character takes up to four bytes of it:
// a name as long as the column allows, in characters of four bytes, is stored, and the check
// before a save finds it through the index.
void tst_GVLookupIndexes::longestNamesAreIndexed()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")).toInt(), 16384);
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F "
                             "ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = ? "
                             "AND R.RDB$FIELD_NAME = ?"));
    q.addBindValue(table);
    q.addBindValue(column);
    QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
    const int length = q.value(0).toInt();
    QVERIFY(length > 0);
    const QString widest = QString::fromUcs4(U"\U0001F3D9").repeated(length);
    QSqlQuery insert;
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO %1 (ID, %2) VALUES (987654, ?)").arg(table, column)));
    insert.addBindValue(widest);
    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    GVRefCounter<GVSqlCursor> cursor(new GVSqlCursor(table));
    const QString field = table + QLatin1Char('.') + column;
    cursor->primeInsert()->setValue(field, widest);
    QCOMPARE(cursor->isUnique(field), 987654);
    QString error;
    const QString plan = planOf(cursor->lastQuery(), &error);
    QVERIFY2(plan.contains(QLatin1String(" INDEX (")), qPrintable(plan + error));
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM %1 WHERE ID = 987654").arg(table)));
}

void tst_GVLookupIndexes::pagedSortedListUsesIndex_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("ascending");
    QTest::newRow("name ascending") << "NAME" << true;
    QTest::newRow("name descending") << "NAME" << false;
    QTest::newRow("symbol ascending") << "SYMBOL" << true;
    QTest::newRow("city descending") << "CITY" << false;
    QTest::newRow("tax number ascending") << "NO_1" << true;
    QTest::newRow("tax number descending") << "NO_1" << false;
}

// The statement a paged contractor list runs after a header click is read in index order: the
// plan names an index and no SORT of the whole table.
void tst_GVLookupIndexes::pagedSortedListUsesIndex()
{
    QFETCH(QString, column);
    QFETCH(bool, ascending);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("1"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QStringLiteral("500"));
    GVDbTable table(QStringLiteral("GV_CONTRACTOR"), QStringLiteral("Kontrahenci"));
    GVDbFieldId id;
    GVDbFieldVarchar name(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 200);
    GVDbFieldVarchar symbol(QStringLiteral("SYMBOL"), QStringLiteral("Symbol"), 40);
    GVDbFieldVarchar city(QStringLiteral("CITY"), QStringLiteral("Miejscowość"), 60);
    GVDbFieldVarchar taxNumber(QStringLiteral("NO_1"), QStringLiteral("NIP"), 40);
    for (GVDbField* f : {static_cast<GVDbField*>(&id), static_cast<GVDbField*>(&symbol),
                         static_cast<GVDbField*>(&name), static_cast<GVDbField*>(&city),
                         static_cast<GVDbField*>(&taxNumber)}) {
        f->setShowFind(1);
        table.addField(f);
    }
    PagedCursor cursor(&table);
    cursor.setSortOrder(QStringLiteral("UPPER (GV_CONTRACTOR.%1) COLLATE PL_UNICODE %2")
                            .arg(column, ascending ? QStringLiteral("ASC") : QStringLiteral("DESC")));
    QVERIFY2(cursor.select(QString()), qPrintable(cursor.lastError().text()));
    const QString sql = cursor.lastQuery();
    QVERIFY2(sql.startsWith(QLatin1String("SELECT FIRST 500 SKIP 0 ")), qPrintable(sql));
    const QString why = notInIndexOrder(sql, QStringLiteral("GV_CONTRACTOR_") + column);
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void tst_GVLookupIndexes::pagesNeitherRepeatNorSkip_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("indexed");
    QTest::newRow("name, index") << "UPPER (GV_CONTRACTOR.NAME) COLLATE PL_UNICODE ASC" << true;
    QTest::newRow("name descending, index") << "UPPER (GV_CONTRACTOR.NAME) COLLATE PL_UNICODE DESC" << true;
    QTest::newRow("phone, no index") << "UPPER (GV_CONTRACTOR.PHONE1) COLLATE PL_UNICODE ASC" << false;
}

// Many equal keys across page borders: every row shows on exactly one page, whether an index
// gives the order or the database sorts with the id as the second key.
void tst_GVLookupIndexes::pagesNeitherRepeatNorSkip()
{
    QFETCH(QString, order);
    QFETCH(bool, indexed);
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("DELETE FROM GV_CONTRACTOR"),
        QStringLiteral("EXECUTE BLOCK AS DECLARE i INT = 0; BEGIN WHILE (i < 40) DO BEGIN "
                       "INSERT INTO GV_CONTRACTOR (SYMBOL, NAME, PHONE1) VALUES ('S' || :i, "
                       "IIF(MOD(:i, 3) = 0, 'Alfa', 'beta'), IIF(MOD(:i, 2) = 0, '1', '2')); i = i + 1; END END"),
        // Rows written again move their versions but not their places in the list.
        QStringLiteral("UPDATE GV_CONTRACTOR SET NOTES = 'x' WHERE MOD(ID, 5) = 0")}));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("1"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QStringLiteral("7"));
    GVDbTable table(QStringLiteral("GV_CONTRACTOR"), QStringLiteral("Kontrahenci"));
    GVDbFieldId id;
    id.setShowFind(1);
    table.addField(&id);
    QList<int> paged;
    for (int page = 0; page < 7; ++page) {
        PagedCursor cursor(&table);
        cursor.setPage(page);
        cursor.setSortOrder(order);
        QVERIFY2(cursor.select(QString()), qPrintable(cursor.lastQuery()));
        QCOMPARE(cursor.lastQuery().endsWith(QLatin1String(",GV_CONTRACTOR.ID")), !indexed);
        while (cursor.next())
            paged << cursor.value(0).toInt();
    }
    QCOMPARE(paged.size(), 40);
    QList<int> sorted = paged;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(int(std::unique(sorted.begin(), sorted.end()) - sorted.begin()), 40);
}

GV_TEST_MAIN(tst_GVLookupIndexes)
#include "tst_gvlookupindexes.moc"
