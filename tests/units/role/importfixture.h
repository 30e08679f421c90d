#ifndef IMPORTFIXTURE_H
#define IMPORTFIXTURE_H

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// Databases of the earlier program version, made by isql-fb from SQL written here.
namespace ImportFixture {

enum Part { Contractors = 1, Dictionaries = 2, Company = 4, Everything = 7 };

inline QString schemaAndRows(int parts, int extraContractors)
{
    QString s;
    if (parts & Contractors) {
        s += QStringLiteral(
            "CREATE TABLE GV_CONTRACTOR (ID INTEGER NOT NULL PRIMARY KEY, BASIC_LIST VARCHAR(40), "
            "CONTRACTOR_FULL_NAME VARCHAR(200), CITY VARCHAR(60), COUNTRY VARCHAR(60), ZIP VARCHAR(20), "
            "STREET VARCHAR(200), TAX_ID VARCHAR(40), STAT_ID VARCHAR(40), PHONE1 VARCHAR(40), PHONE2 VARCHAR(40), "
            "SYMBOL VARCHAR(80), FAX1 VARCHAR(40), FAX2 VARCHAR(40), E_MAIL VARCHAR(100), WWW VARCHAR(100));\n"
            "INSERT INTO GV_CONTRACTOR VALUES (1, 'T', 'Przedsiębiorstwo Handlowe \"Żuraw\" Sp. z o.o.', 'Kraków', "
            "'Polska', '30-001', 'ul. Długa 5', '677-00-11-222', '351234567', '12 422 11 11', NULL, 'ŻURAW', "
            "'12 422 11 12', '12 422 11 13', 'biuro@zuraw.pl', 'www.zuraw.pl');\n"
            "INSERT INTO GV_CONTRACTOR VALUES (2, 'N', 'Pub O''Brien s.c.', 'Kraków', 'Polska', '31-002', "
            "'ul. Floriańska 1', '676-10-20-333', NULL, NULL, NULL, 'O''BRIEN', NULL, NULL, NULL, NULL);\n"
            "INSERT INTO GV_CONTRACTOR VALUES (3, 'T', 'Stocznia' || ASCII_CHAR(10) || 'Północna', 'Gdańsk', NULL, "
            "'80-001', 'ul. Morska 1' || ASCII_CHAR(10) || 'lok. 2', '583-00-00-111', NULL, '58 111 22 33', NULL, "
            "'STOCZNIA', NULL, NULL, 'stocznia@example.pl', NULL);\n"
            "INSERT INTO GV_CONTRACTOR VALUES (4, 'T', 'Za długi symbol', 'Łódź', 'Polska', '90-001', 'ul. Piotrkowska 9', "
            "'725-00-00-444', NULL, NULL, NULL, 'SYMBOL-O-WIELE-ZA-DLUGI-DLA-NOWEJ-KOLUMNY-XYZ', NULL, NULL, NULL, NULL);\n"
            "INSERT INTO GV_CONTRACTOR VALUES (5, 'N', 'Zakład Stolarski Łęcki', 'Łódź', 'Polska', '90-002', "
            "'ul. Wólczańska 3', '725-00-00-555', NULL, NULL, NULL, 'ŁĘCKI', NULL, NULL, 'lecki@example.pl', NULL);\n");
        if (extraContractors > 0)
            s += QStringLiteral(
                     "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                     "INSERT INTO GV_CONTRACTOR VALUES (1000 + :i, 'T', 'Kontrahent ' || :i, 'Miasto ' || MOD(:i, 500), "
                     "'Polska', '00-' || MOD(:i, 1000), 'ul. Polna ' || :i, 'NIP' || :i, NULL, '22 000 00 00', NULL, "
                     "'K' || :i, NULL, NULL, 'k' || :i || '@example.pl', NULL); i = i + 1; END END^\nSET TERM ; ^\n")
                     .arg(extraContractors);
    }
    if (parts & Dictionaries) {
        s += QStringLiteral(
            "CREATE TABLE gv_meta_dictionary (id INTEGER NOT NULL PRIMARY KEY, dictionary_name VARCHAR(60));\n"
            "CREATE TABLE gv_meta_dictionary_value (id INTEGER NOT NULL, id_meta_dictionary INTEGER, "
            "dictionary_value VARCHAR(100));\n"
            "INSERT INTO gv_meta_dictionary VALUES (1, 'saleRegister');\n"
            "INSERT INTO gv_meta_dictionary VALUES (2, 'expenseRegister');\n"
            "INSERT INTO gv_meta_dictionary VALUES (3, 'penaltyType');\n"
            "INSERT INTO gv_meta_dictionary VALUES (4, 'units');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (1, 1, 'Sprzedaż krajowa');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (2, 1, 'Sprzedaż eksportowa');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (3, 1, 'Sprzedaż detaliczna');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (4, 2, 'Zakupy towarów');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (5, 2, 'Zakupy' || ASCII_CHAR(10) || 'inwestycyjne');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (6, 3, 'Odsetki ustawowe');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (7, 3, 'Kara umowna ''A''');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (8, 4, 'szt.');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (9, 4, 'kg');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (10, 4, 'm');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (11, 4, 'l');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (12, 4, 'opak.');\n");
    }
    if (parts & Company) {
        s += QStringLiteral(
            "CREATE TABLE GV_COMPANY (ID INTEGER NOT NULL PRIMARY KEY, COMPANY_NAME VARCHAR(200), "
            "COMPANY_FULL_NAME VARCHAR(400), IS_VAT_PAYER SMALLINT, START_DATE DATE, IS_LUMP SMALLINT, CITY VARCHAR(60), "
            "ZIP VARCHAR(20), STREET VARCHAR(200), SYMBOL VARCHAR(40), TAX_ID VARCHAR(40), HOUSE VARCHAR(20), "
            "FLAT VARCHAR(20), REGION VARCHAR(60), DISTRICT VARCHAR(60), DISTRICT2 VARCHAR(60), POST VARCHAR(60), "
            "PHONE1 VARCHAR(40), PHONE2 VARCHAR(40), E_MAIL VARCHAR(100), FAX1 VARCHAR(40), FAX2 VARCHAR(40), "
            "WWW VARCHAR(100), BANK_ACCOUNT VARCHAR(60));\n"
            "INSERT INTO GV_COMPANY VALUES (1, 'Biuro O''Neill', 'Biuro Rachunkowe O''Neill i Wspólnicy', 1, "
            "'2003-01-15', NULL, 'Poznań', '60-001', 'ul. Święty Marcin', 'BRO', '778-00-00-666', '12', NULL, "
            "'wielkopolskie', 'Poznań', NULL, 'Poznań', '61 000 00 00', NULL, 'biuro@oneill.pl', NULL, NULL, NULL, "
            "'12 1020 0000 0000 0000 0000 0000');\n"
            "INSERT INTO GV_COMPANY VALUES (2, 'Druga firma', 'Druga', 0, NULL, 1, 'Opole', NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);\n");
    }
    return s;
}

// Writes the database; the error text of isql-fb when it fails.
inline QString create(const QString& path, int parts, int extraContractors = 0)
{
    QFile::remove(path);
    const QString script = path + QStringLiteral(".sql");
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write ") + script;
    QString sql = QStringLiteral("SET NAMES UTF8;\nCREATE DATABASE '") + path
                  + QStringLiteral("' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n") + schemaAndRows(parts, extraContractors)
                  + QStringLiteral("COMMIT;\n");
    f.write(sql.toUtf8());
    f.close();
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-i"), script});
    isql.closeWriteChannel();
    if (!isql.waitForFinished(120000) || isql.exitCode() != 0)
        return QString::fromUtf8(isql.readAll());
    const QString out = QString::fromUtf8(isql.readAll()).trimmed();
    return out.isEmpty() ? QString() : out;
}

} // namespace ImportFixture

#endif // IMPORTFIXTURE_H
