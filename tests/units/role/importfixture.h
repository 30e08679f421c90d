/*
 * Builds a small Firebird database out of SQL text, so that a caller gets a file with known rows
 * in the tables it picks. The caller combines Part flags and passes them to create(), which asks
 * schemaAndRows() for the statements, wraps them in a script beside the database file and runs
 * isql-fb on it. Rows refer to each other across parts by plain numbers and names with no foreign
 * keys, so a part loads without the parts it points to. The order of the blocks in schemaAndRows()
 * matters, since the asset block adds to the dictionary tables and the renaming rewrites text
 * already collected.
 */
#ifndef IMPORTFIXTURE_H
#define IMPORTFIXTURE_H

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// Databases of the earlier program version, made by isql-fb from SQL written here.
namespace ImportFixture {

// Bit flags, joined with | into the int that both functions take, so each value must stay a
// separate power of two. Everything is the sum of the seven parts above it, 1+2+4+8+16+32+64 =
// 127, and has to grow when a regular part is added. The two flags after it lie outside that sum
// and must be asked for by name: Everything | RenamedAssetColumns is 255. RenamedAssetColumns
// makes no table of its own and changes nothing unless FixedAssets is set too.
enum Part {
    Contractors = 1,
    Dictionaries = 2,
    Company = 4,
    Documents = 8,
    Warehouse = 16,
    Invoices = 32,
    FixedAssets = 64,
    Everything = 127,
    // The assets table with the earlier version's columns under other names, in the same order.
    RenamedAssetColumns = 128,
    // A table of some other program, none of the earlier version's.
    Unrelated = 256
};

// Tests each flag in turn and appends that part's CREATE TABLE and INSERT statements to one
// string. The inserts give no column lists, so every VALUES list must follow its table's column
// order and count, and a new column means touching each row of that table. extraContractors has an
// effect only together with Contractors.
inline QString schemaAndRows(int parts, int extraContractors)
{
    // Stays empty when no flag selects a table, which gives a valid database without any tables of
    // its own.
    QString s;
    // The ids 1 to 5 are fixed points for other parts: sales, purchases and invoices name these
    // contractors by number. Renumbering a row here silently changes which documents find their
    // contractor.
    if (parts & Contractors) {
        // Each row carries its own edge case. Row 2 has apostrophes, doubled as SQL requires, and
        // mostly NULL contact fields. Row 3 has line feeds inside the name and street, built with
        // ASCII_CHAR(10), and a NULL country. Row 4 has a symbol of 45 characters, which fits the
        // VARCHAR(80) here, so the insert itself succeeds. Rows 1 and 5 are ordinary apart from
        // quotes and Polish letters.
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
        // Bulk rows come from a loop run by the server, so the script stays short whatever the
        // count. The block has semicolons inside, hence the switch of the terminator to ^ and
        // back; without the switch back the later statements would not be split. Ids start at
        // 1000, clear of rows 1 to 5 and of 99, which the documents use as an unknown contractor.
        // With 3 the block adds ids 1000, 1001 and 1002 with symbols K0, K1 and K2. City names
        // repeat after 500 rows. Zero or a negative count adds nothing.
        if (extraContractors > 0)
            s += QStringLiteral(
                     "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                     "INSERT INTO GV_CONTRACTOR VALUES (1000 + :i, 'T', 'Kontrahent ' || :i, 'Miasto ' || MOD(:i, 500), "
                     "'Polska', '00-' || MOD(:i, 1000), 'ul. Polna ' || :i, 'NIP' || :i, NULL, '22 000 00 00', NULL, "
                     "'K' || :i, NULL, NULL, 'k' || :i || '@example.pl', NULL); i = i + 1; END END^\nSET TERM ; ^\n")
                     .arg(extraContractors);
    }
    // This block must come before the fixed assets, which insert further rows into these two
    // tables. It uses dictionary ids 1 to 4 and value ids 1 to 12; the asset block takes 5 and 20
    // to 22, so the two do not collide.
    if (parts & Dictionaries) {
        // A value belongs to a dictionary through id_meta_dictionary, and other parts refer to the
        // values by their text, not their id. Value 5 holds a line feed between its two words,
        // while purchase 6 names the same register with a space, so the two are equal only once
        // the line feed is turned into a space. Value 7 contains apostrophes and is the penalty
        // text of invoice 2.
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
    // Two company rows, so a reader of this table has to cope with more than one.
    if (parts & Company) {
        // The rows take opposite sides on the flags: the first has IS_VAT_PAYER 1 and IS_LUMP
        // NULL, the second 0 and 1. The first is nearly full and has an apostrophe in both names;
        // the second has NULL in its start date and in every column after CITY.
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
    // Sums are chosen so that they can be checked by hand. Sale 2 has 22% of 12345.67, rounded to
    // 2716.05, and a gross of 15061.72. Sale 1 is settled by payments of 100 and 22, which make
    // its 122. Purchase 1 splits into a taxed 100 + 22 and an untaxed 50 + 11, giving 150, 33 and
    // 183. Purchase 2 adds an untaxed 0.01 to 12345.67, giving 12345.68. Change an amount and its
    // register, payment and ledger rows need the same change. In the ledger, ID_DOCUMENT 1 occurs
    // for both SALE and EXP, so DOCUMENT_TYPE decides which table it points to.
    if (parts & Documents) {
        // Sales: boundary dates of period 3, an apostrophe, an unmatched contractor (4 is refused by the
        // contractors step, 99 is unknown), a NULL date, an unknown register and an over-long number.
        // CHAR columns come back padded and must still match.
        s += QStringLiteral(
            "CREATE TABLE GV_DOCUMENT_SALE (ID INTEGER NOT NULL PRIMARY KEY, ID_CONTRACTOR INTEGER, "
            "REGISTER_NAME CHAR(40), DOC_NUMBER VARCHAR(100), ISSUE_DATE DATE, SALE_DATE DATE, NET_SUM NUMERIC(15,2), "
            "VAT_SUM NUMERIC(15,2), GROS_SUM NUMERIC(15,2), DOC_BALANCE NUMERIC(15,2));\n"
            "INSERT INTO GV_DOCUMENT_SALE VALUES (1, 1, 'Sprzedaż krajowa', 'FV/1/2004', '2004-03-01', '2004-02-28', "
            "100, 22, 122, 0);\n"
            "INSERT INTO GV_DOCUMENT_SALE VALUES (2, 2, 'Sprzedaż krajowa', 'FV/2''A/2004', '2004-03-31', '2004-03-31', "
            "12345.67, 2716.05, 15061.72, 15061.72);\n"
            "INSERT INTO GV_DOCUMENT_SALE VALUES (3, 4, 'Sprzedaż eksportowa', 'FV/3/2004', '2004-11-15', NULL, "
            "40, 0, 40, 40);\n"
            "INSERT INTO GV_DOCUMENT_SALE VALUES (4, 99, 'Rejestr nieznany', 'FV/4/2004', NULL, NULL, 30, 0, 30, NULL);\n"
            "INSERT INTO GV_DOCUMENT_SALE VALUES (5, 1, 'Sprzedaż krajowa', "
            "'FV/5/2004/NUMER-O-WIELE-ZA-DLUGI-DLA-NOWEJ-KOLUMNY-NUMERU-DOKUMENTU-XYZ', '2004-03-15', NULL, "
            "10, 2.2, 12.2, 0);\n"
            "CREATE TABLE gv_payments (id INTEGER NOT NULL PRIMARY KEY, document_id INTEGER, payment_value NUMERIC(15,2), "
            "payment_date DATE, description VARCHAR(100));\n"
            "INSERT INTO gv_payments VALUES (1, 1, 100, '2004-03-05', 'Zaliczka');\n"
            "INSERT INTO gv_payments VALUES (2, 1, 22, '2004-03-10', 'Reszta ''B''');\n"
            "INSERT INTO gv_payments VALUES (3, 5, 12.2, '2004-03-16', 'Utracona');\n"
            "CREATE TABLE GV_VAT_REGISTER_SALE (ID INTEGER NOT NULL PRIMARY KEY, ID_DOCUMENT INTEGER, "
            "VAT_22 NUMERIC(15,2), VAT_7 NUMERIC(15,2), VAT_3 NUMERIC(15,2), NET_22 NUMERIC(15,2), NET_7 NUMERIC(15,2), "
            "NET_3 NUMERIC(15,2), NET_0 NUMERIC(15,2), NET_ZW NUMERIC(15,2), NET_NP NUMERIC(15,2));\n"
            "INSERT INTO GV_VAT_REGISTER_SALE VALUES (1, 1, 22, 0, 0, 100, 0, 0, 0, 0, 0);\n"
            "INSERT INTO GV_VAT_REGISTER_SALE VALUES (2, 2, 2716.05, 0, 0, 12345.67, 0, 0, 0, 0, 0);\n"
            "INSERT INTO GV_VAT_REGISTER_SALE VALUES (3, 3, -2.2, 0, 0, -10, 0, 0, 50, 0, 0);\n"
            "INSERT INTO GV_VAT_REGISTER_SALE VALUES (4, 4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 30, NULL);\n"
            "INSERT INTO GV_VAT_REGISTER_SALE VALUES (5, 5, 2.2, 0, 0, 10, 0, 0, 0, 0, 0);\n"
            // Purchases: taxed and untaxed parts, a companion register made once, a register the
            // current database lacks, a NULL date, an unknown contractor and an over-long number.
            "CREATE TABLE GV_DOCUMENT_EXPENSE (ID INTEGER NOT NULL PRIMARY KEY, ID_CONTRACTOR INTEGER, "
            "REGISTER_NAME VARCHAR(100), DOC_NUMBER VARCHAR(100), ISSUE_DATE DATE, SALE_DATE DATE, "
            "NET_SUM NUMERIC(15,2), VAT_SUM NUMERIC(15,2), GROS_SUM NUMERIC(15,2));\n"
            "INSERT INTO GV_DOCUMENT_EXPENSE VALUES (1, 5, 'Zakupy towarów', 'FZ/1', '2004-04-10', '2004-04-09', "
            "150, 33, 183);\n"
            "INSERT INTO GV_DOCUMENT_EXPENSE VALUES (2, 5, 'Zakupy towarów', 'FZ/2', '2004-04-11', '2004-04-11', "
            "12345.68, 864.20, 13209.88);\n"
            "INSERT INTO GV_DOCUMENT_EXPENSE VALUES (3, 3, 'Rejestr nieznany', 'FZ/3', NULL, NULL, 10, 2.2, 12.2);\n"
            "INSERT INTO GV_DOCUMENT_EXPENSE VALUES (4, 99, 'Rejestr nieznany', 'FZ/4', '2004-11-02', NULL, 5, 0, 5);\n"
            "INSERT INTO GV_DOCUMENT_EXPENSE VALUES (5, 5, 'Zakupy towarów', "
            "'FZ/5/NUMER-O-WIELE-ZA-DLUGI-DLA-NOWEJ-KOLUMNY-NUMERU-DOKUMENTU-XYZ-XYZ', '2004-04-12', NULL, 1, 0, 1);\n"
            "INSERT INTO GV_DOCUMENT_EXPENSE VALUES (6, 5, 'Zakupy inwestycyjne', 'FZ/6', '2004-04-13', NULL, "
            "200, 44, 244);\n"
            "CREATE TABLE gv_buy_payments (id INTEGER NOT NULL PRIMARY KEY, document_id INTEGER, "
            "payment_value NUMERIC(15,2), payment_date DATE, description VARCHAR(100));\n"
            "INSERT INTO gv_buy_payments VALUES (1, 1, 183, '2004-04-20', 'Przelew');\n"
            "INSERT INTO gv_buy_payments VALUES (2, 5, 1, '2004-04-20', 'Utracona');\n"
            "CREATE TABLE GV_VAT_REGISTER_EXPENSE (ID INTEGER NOT NULL PRIMARY KEY, ID_DOCUMENT INTEGER, "
            "TAXED_VAT_22 NUMERIC(15,2), TAXED_VAT_7 NUMERIC(15,2), TAXED_VAT_3 NUMERIC(15,2), "
            "TAXED_NET_22 NUMERIC(15,2), TAXED_NET_7 NUMERIC(15,2), TAXED_NET_3 NUMERIC(15,2), TAXED_NET_0 NUMERIC(15,2), "
            "TAXED_NET_ZW NUMERIC(15,2), TAXED_NET_NP NUMERIC(15,2), VAT_22 NUMERIC(15,2), VAT_7 NUMERIC(15,2), "
            "VAT_3 NUMERIC(15,2), NET_22 NUMERIC(15,2), NET_7 NUMERIC(15,2), NET_3 NUMERIC(15,2), NET_0 NUMERIC(15,2), "
            "NET_ZW NUMERIC(15,2), NET_NP NUMERIC(15,2));\n"
            "INSERT INTO GV_VAT_REGISTER_EXPENSE VALUES (1, 1, 22, 0, 0, 100, 0, 0, 0, 0, 0, 11, 0, 0, 50, 0, 0, 0, 0, 0);\n"
            "INSERT INTO GV_VAT_REGISTER_EXPENSE VALUES (2, 2, 0, 864.20, 0, 0, 12345.67, 0, 0, 0, 0, "
            "0, 0, 0, 0, 0.01, 0, 0, 0, 0);\n"
            "INSERT INTO GV_VAT_REGISTER_EXPENSE VALUES (3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2.2, 0, 0, 10, 0, 0, 0, 0, 0);\n"
            "INSERT INTO GV_VAT_REGISTER_EXPENSE VALUES (4, 4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 5);\n"
            "INSERT INTO GV_VAT_REGISTER_EXPENSE VALUES (5, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);\n"
            "INSERT INTO GV_VAT_REGISTER_EXPENSE VALUES (6, 6, 44, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);\n"
            // The ledger book: rows of sales and purchase documents, and the amortisation entries.
            "CREATE TABLE GV_LEDGER (ID INTEGER NOT NULL PRIMARY KEY, ID_DOCUMENT INTEGER, DOCUMENT_TYPE CHAR(4), "
            "NB VARCHAR(20), DOCUMENT_NUMBER VARCHAR(100), OPERATION_DATE DATE, BOOKING_DATE DATE, "
            "INCOME_SALE NUMERIC(15,2), INCOME_OTHER NUMERIC(15,2), INCOME_SUM NUMERIC(15,2), "
            "COSTS_SUPPLY NUMERIC(15,2), COSTS_INDIRECT NUMERIC(15,2), COSTS_REP NUMERIC(15,2), "
            "COSTS_SALARIES NUMERIC(15,2), COSTS_OTHER NUMERIC(15,2), COSTS_SUM NUMERIC(15,2), DESCRIPTION VARCHAR(100));\n"
            "INSERT INTO GV_LEDGER VALUES (1, 1, 'SALE', '1', NULL, NULL, NULL, 100, 0, 100, 0, 0, 0, 0, 0, 0, "
            "'Sprzedaż towaru');\n"
            "INSERT INTO GV_LEDGER VALUES (2, 2, 'SALE', '2', NULL, NULL, NULL, 12345.67, -5, 12340.67, 0, 0, 0, 0, 0, 0, "
            "'Usługa O''Brien');\n"
            "INSERT INTO GV_LEDGER VALUES (3, 1, 'EXP', '3', NULL, NULL, NULL, 0, 0, 0, 150, 0, 0, 0, 33, 183, 'Zakup');\n"
            "INSERT INTO GV_LEDGER VALUES (4, NULL, 'AM', '10', 'AM/03/2004', '2004-03-31', '2004-04-01', "
            "0, 0, 0, 0, 0, 0, 0, 250, 250, 'Amortyzacja');\n"
            "INSERT INTO GV_LEDGER VALUES (5, NULL, 'AM', '11', 'AM/O''04', '2004-04-30', '2004-04-30', "
            "0, 0, 0, 0, 0, 0, 0, 250, 250, 'Amortyzacja');\n"
            "INSERT INTO GV_LEDGER VALUES (6, NULL, 'AM', '12', 'AM/małe', '2004-04-30', '2004-04-30', "
            "0, 0, 0, 0, 0, 0, 0, 99, 99, 'amortyzacja');\n"
            "INSERT INTO GV_LEDGER VALUES (7, NULL, 'AM', '13', 'AM/bez daty', NULL, NULL, "
            "0, 0, 0, 0, 0, 0, 0, 100, 100, 'Amortyzacja');\n"
            "INSERT INTO GV_LEDGER VALUES (8, NULL, 'AM', '14', "
            "'AM/NUMER-O-WIELE-ZA-DLUGI-DLA-NOWEJ-KOLUMNY-NUMERU-DOKUMENTU-XYZ-XYZ', '2004-04-30', '2004-04-30', "
            "0, 0, 0, 0, 0, 0, 0, 1, 1, 'Amortyzacja');\n");
    }
    // CODE is CHAR(10), so 'T001' is read back with six trailing blanks, just like wareCode in the
    // invoice lines; a comparison with a plain string has to trim it first.
    if (parts & Warehouse) {
        // The VAT column holds the rate in several spellings: 'A - 22', a bare '7', 'B - 3', 'C
        // -5' without the second space, and 'A -' with no rate at all. Item T003 is measured in
        // 'mb', which the units dictionary does not list. T004 has NULL for its base price and two
        // of its prices. RPAD stretches the name of T005 to 250 characters, within the 300 allowed
        // here.
        s += QStringLiteral(
            "CREATE TABLE GV_WAREHOUSE_CONTENT (ID INTEGER NOT NULL PRIMARY KEY, CODE CHAR(10), NAME VARCHAR(300), "
            "UNIT VARCHAR(20), VAT CHAR(8), BASE_PRICE NUMERIC(15,2), PRICE_A NUMERIC(15,2), PRICE_B NUMERIC(15,2), "
            "PRICE_C NUMERIC(15,2), PRODUCER_PN VARCHAR(60), PRODUCER VARCHAR(100), KIND VARCHAR(20), PKWIU VARCHAR(20));\n"
            "INSERT INTO GV_WAREHOUSE_CONTENT VALUES (1, 'T001', 'Śruba M6', 'szt.', 'A - 22', 0.10, 0.12, 0.11, 0.10, "
            "'PN-1', 'Śrubex', 'T', '25.94');\n"
            "INSERT INTO GV_WAREHOUSE_CONTENT VALUES (2, 'T002', 'Olej O''Neill', 'l', '7', 12.5, 15, 14, 13, NULL, "
            "NULL, 'T', NULL);\n"
            "INSERT INTO GV_WAREHOUSE_CONTENT VALUES (3, 'T003', 'Deska', 'mb', 'B - 3', 20, 25, 24, 23, NULL, NULL, "
            "'T', NULL);\n"
            "INSERT INTO GV_WAREHOUSE_CONTENT VALUES (4, 'T004', 'Klej', 'kg', 'A -', NULL, 8, NULL, NULL, NULL, NULL, "
            "'T', NULL);\n"
            "INSERT INTO GV_WAREHOUSE_CONTENT VALUES (5, 'T005', RPAD('Nazwa za długa ', 250, 'x'), 'szt.', 'A - 22', "
            "1, 1, 1, 1, NULL, NULL, 'T', NULL);\n"
            "INSERT INTO GV_WAREHOUSE_CONTENT VALUES (6, 'T006', 'Farba', 'l', 'C -5', 30, 35, 34, 33, NULL, NULL, "
            "'T', NULL);\n");
    }
    // Series, invoices and invoice lines form a chain: gv_buy_fact_content points to
    // gv_buy_factures by facture_id, which points to GV_INVOICE_LINE by invoice_line_id. Despite
    // its name, GV_INVOICE_LINE holds the series, not the lines of an invoice.
    if (parts & Invoices) {
        // The chain ends in a case of its own: content row 5 belongs to invoice 9, which belongs
        // to series 4 with the over-long name, so whatever happens to the series reaches both.
        // Series 3 has no invoices. The active flag appears as 'N', 'n' and 'T', and two series
        // are marked as default. Invoice 1 agrees with its lines, 10 + 90 = 100 net and 2.2 + 19.8
        // = 22 VAT, and shares its number and sums with sale 1. Its second line uses code X999,
        // which the warehouse lacks. Invoice 3 has negative sums, NULL dates, contractor 99 and no
        // lines.
        s += QStringLiteral(
            "CREATE TABLE GV_INVOICE_LINE (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100), DESCRIPTION VARCHAR(200), "
            "ACTIVE_LINE CHAR(1), DEFAULT_LINE CHAR(1));\n"
            "INSERT INTO GV_INVOICE_LINE VALUES (1, 'FV', 'Faktury VAT', 'N', 'T');\n"
            "INSERT INTO GV_INVOICE_LINE VALUES (2, 'FK', 'Korekty', 'n', NULL);\n"
            "INSERT INTO GV_INVOICE_LINE VALUES (3, 'PUSTA', 'Bez faktur', 'T', 'N');\n"
            "INSERT INTO GV_INVOICE_LINE VALUES (4, 'SERIA-O-NAZWIE-O-WIELE-ZA-DLUGIEJ-DLA-NOWEJ-KOLUMNY-NAZWY-XYZ', "
            "'Za długa', 'T', 'T');\n"
            "CREATE TABLE gv_buy_factures (ID INTEGER NOT NULL PRIMARY KEY, nb INTEGER, nb_year INTEGER, nb_month INTEGER, "
            "invoice_line_id INTEGER, number VARCHAR(100), write_date DATE, sale_date DATE, payment_time DATE, "
            "contractor INTEGER, netto_sum NUMERIC(15,2), brutto_sum NUMERIC(15,2), vat NUMERIC(15,2), "
            "bonus NUMERIC(15,2), payment_type VARCHAR(40), description VARCHAR(300), add_info VARCHAR(200), "
            "penalty VARCHAR(100), price_list VARCHAR(100));\n"
            "INSERT INTO gv_buy_factures VALUES (1, 1, 2004, 3, 1, 'FV/1/2004', '2004-03-01', '2004-02-28', "
            "'2004-03-15', 1, 100, 122, 22, 0, 'przelew', 'Pierwsza', NULL, 'Odsetki ustawowe', 'Cennik hurtowy');\n"
            "INSERT INTO gv_buy_factures VALUES (2, 2, 2004, 3, 1, 'FV/2''A/2004', '2004-03-31', '2004-03-31', "
            "'2004-04-14', 2, 12345.67, 15061.72, 2716.05, 0, 'gotówka', 'Druga', 'Uwagi', 'Kara umowna ''A''', "
            "'Cennik podstawowy');\n"
            "INSERT INTO gv_buy_factures VALUES (3, 1, 2004, 4, 2, 'FK/1/2004', NULL, NULL, NULL, 99, -10, -12.2, -2.2, "
            "0, 'przelew', 'Korekta', NULL, NULL, NULL);\n"
            "INSERT INTO gv_buy_factures VALUES (4, 2, 2004, 4, 2, 'FK/2/2004', '2004-04-02', NULL, NULL, 1, 1, 1, 0, 0, "
            "'przelew', RPAD('Opis za długi ', 250, 'x'), NULL, NULL, NULL);\n"
            "INSERT INTO gv_buy_factures VALUES (9, 1, 2004, 4, 4, 'X/1', '2004-04-02', NULL, NULL, 1, 1, 1, 0, 0, "
            "'przelew', 'Utracona z serią', NULL, NULL, NULL);\n"
            "CREATE TABLE gv_buy_fact_content (ID INTEGER NOT NULL PRIMARY KEY, facture_id INTEGER, wareCode CHAR(10), "
            "wareName VARCHAR(200), quantity NUMERIC(15,3), netto NUMERIC(15,2), netto_sum NUMERIC(15,2), "
            "nettoMainBonus NUMERIC(15,2), calculatedVat NUMERIC(15,2), brutto_sum NUMERIC(15,2), vat VARCHAR(10), "
            "bonus NUMERIC(15,2), kind VARCHAR(20), pkwiu VARCHAR(20));\n"
            "INSERT INTO gv_buy_fact_content VALUES (1, 1, 'T001', 'Śruba M6', 100, 0.10, 10, 10, 2.2, 12.2, '22', 0, "
            "'T', '25.94');\n"
            "INSERT INTO gv_buy_fact_content VALUES (2, 1, 'X999', 'Nieznany', 1, 90, 90, 90, 19.8, 109.8, '22', 0, "
            "'U', NULL);\n"
            "INSERT INTO gv_buy_fact_content VALUES (3, 2, 'T002', 'Olej O''Neill', 2.5, 12.5, 31.25, 31.25, 2.19, "
            "33.44, '7', 0, 'T', NULL);\n"
            "INSERT INTO gv_buy_fact_content VALUES (4, 4, 'T003', 'Deska', 1, 1, 1, 1, 0, 1, '3', 0, 'T', NULL);\n"
            "INSERT INTO gv_buy_fact_content VALUES (5, 9, 'T003', 'Deska', 1, 1, 1, 1, 0, 1, '3', 0, 'T', NULL);\n");
    }
    // The asset groups need the dictionary tables. They are created here only when the
    // Dictionaries block has not done so, since a second CREATE TABLE of the same name would fail.
    // Both copies of the two definitions have to stay alike, because the inserts that follow run
    // against either one.
    if (parts & FixedAssets) {
        // Groups come from the general dictionary, one of them listed twice.
        if (!(parts & Dictionaries))
            s += QStringLiteral(
                "CREATE TABLE gv_meta_dictionary (id INTEGER NOT NULL PRIMARY KEY, dictionary_name VARCHAR(60));\n"
                "CREATE TABLE gv_meta_dictionary_value (id INTEGER NOT NULL, id_meta_dictionary INTEGER, "
                "dictionary_value VARCHAR(100));\n");
        // Changes and plan rows refer to an asset by LP (1 to 4), not by ID (101 to 104). Asset 2
        // has group 99, which does not exist, and asset 3 has an over-long symbol along with one
        // change and one plan row that depend on it. Plan figures are monthly: 12000 * 0.14 / 12 =
        // 140, so the totals run 140, 280, 420 and the remaining value 11860, 11720, 11580. For
        // asset 4 it is 800 * 0.2 / 12 = 13.33, leaving 786.67.
        s += QStringLiteral(
            "INSERT INTO gv_meta_dictionary VALUES (5, 'srodkiTrwaleGrupa');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (20, 5, 'Grupa 4 - Maszyny');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (21, 5, 'Grupa 8 - Narzędzia');\n"
            "INSERT INTO gv_meta_dictionary_value VALUES (22, 5, 'Grupa 4 - Maszyny');\n"
            "CREATE TABLE gv_srodek_trwaly (LP INTEGER NOT NULL PRIMARY KEY, ID INTEGER, PURCHASE_DATE DATE, "
            "PURCHASE_DOC VARCHAR(60), ID_GROUP INTEGER, SYMBOL VARCHAR(100), NUMBER VARCHAR(40), "
            "DESCRIPTION VARCHAR(200), ACCEPT_DATE DATE, START_VALUE NUMERIC(15,2), START_AMORT NUMERIC(15,2), "
            "LIQUIDATION_DATE DATE, REASON VARCHAR(200), ADD_INFO VARCHAR(200), LIQUIDATION SMALLINT);\n"
            "INSERT INTO gv_srodek_trwaly VALUES (1, 101, '2003-01-10', 'FZ/7/2003', 20, 'TOK', 'ST/1', 'Tokarka', "
            "'2003-01-15', 12000, 0, NULL, NULL, NULL, 0);\n"
            "INSERT INTO gv_srodek_trwaly VALUES (2, 102, NULL, NULL, 99, 'WKR', 'ST/2', 'Wkrętarka O''Brien', NULL, "
            "300, 300, '2004-01-31', 'Zużycie', NULL, 1);\n"
            "INSERT INTO gv_srodek_trwaly VALUES (3, 103, '2003-02-01', NULL, 20, "
            "'SYMBOL-SRODKA-O-WIELE-ZA-DLUGI-DLA-KOLUMNY', 'ST/3', 'Za długi', NULL, 1, 0, NULL, NULL, NULL, 0);\n"
            "INSERT INTO gv_srodek_trwaly VALUES (4, 104, '2004-01-01', 'FZ/1/2004', 21, 'PIL', 'ST/4', 'Piła', "
            "'2004-01-02', 800, 0, NULL, NULL, 'Uwagi', 0);\n"
            "CREATE TABLE gv_sr_trw_zmiany (ID INTEGER NOT NULL PRIMARY KEY, LP_SRODKA INTEGER, CHANGE_DATE DATE, "
            "PERIOD VARCHAR(20), AMORT_RATE NUMERIC(15,4), AMORT_RATIO NUMERIC(15,4), IMPROVEMENT_VALUE NUMERIC(15,2), "
            "START_VALUE_ACT NUMERIC(15,2), AMORT_VALUE_ACT NUMERIC(15,2), AMORT_VALUE NUMERIC(15,2), "
            "DESCRIPTION VARCHAR(200));\n"
            "INSERT INTO gv_sr_trw_zmiany VALUES (1, 1, '2003-06-01', '2003/06', 0.14, 1, 500, 12500, 0, 700, "
            "'Modernizacja');\n"
            "INSERT INTO gv_sr_trw_zmiany VALUES (2, 1, NULL, '2003/12', 0.14, 1, 0, 12500, 700, 875, 'Przeszacowanie');\n"
            "INSERT INTO gv_sr_trw_zmiany VALUES (3, 4, '2004-01-01', '2004/01', 0.2, 1, 0, 800, 0, 160, 'Start');\n"
            "INSERT INTO gv_sr_trw_zmiany VALUES (4, 3, '2003-02-01', '2003/02', 0.2, 1, 0, 1, 0, 1, 'Utracona');\n"
            "CREATE TABLE gv_amort_plan (ID INTEGER NOT NULL PRIMARY KEY, NB INTEGER, UNIT_ID INTEGER, PERIOD VARCHAR(20), "
            "BASE NUMERIC(15,2), PERIOD_AMORT NUMERIC(15,2), TOTAL_AMORT NUMERIC(15,2), VALUE_AMORT NUMERIC(15,2), "
            "PERIOD_CLOSED SMALLINT, PERCENT_AMORT NUMERIC(15,4), RATIO NUMERIC(15,4));\n"
            "INSERT INTO gv_amort_plan VALUES (1, 1, 1, '2003/02', 12000, 140, 140, 11860, 1, 0.14, 1);\n"
            "INSERT INTO gv_amort_plan VALUES (2, 2, 1, '2003/03', 12000, 140, 280, 11720, 1, 0.14, 1);\n"
            "INSERT INTO gv_amort_plan VALUES (3, 3, 1, '2003/04', 12000, 140, 420, 11580, 0, 0.14, 1);\n"
            "INSERT INTO gv_amort_plan VALUES (4, 1, 3, '2003/03', 1, 1, 1, 0, 0, 0.2, 1);\n"
            "INSERT INTO gv_amort_plan VALUES (5, 1, 4, '2004/02', 800, 13.33, 13.33, 786.67, 0, 0.2, 1);\n");
    }
    // Set alone, this flag yields a database that opens normally but has none of the GV_ tables.
    // It can also be combined with the other parts, as its table name clashes with none of theirs.
    if (parts & Unrelated) {
        s += QStringLiteral("CREATE TABLE KLIENCI (ID INTEGER NOT NULL PRIMARY KEY, NAZWA VARCHAR(100));\n"
                            "INSERT INTO KLIENCI VALUES (1, 'Obcy klient');\n");
    }
    // Has to run after the FixedAssets block, because it edits the text that block has put into
    // the string.
    if (parts & RenamedAssetColumns) {
        // The search text must equal the CREATE TABLE above character for character, spaces
        // included. If the two drift apart, replace() finds nothing, reports nothing, and the
        // table keeps its usual column names. Both versions have 15 columns with the same types in
        // the same positions, which is why the asset inserts, written without column names, still
        // work after the change.
        s.replace(QStringLiteral("CREATE TABLE gv_srodek_trwaly (LP INTEGER NOT NULL PRIMARY KEY, ID INTEGER, "
                                 "PURCHASE_DATE DATE, PURCHASE_DOC VARCHAR(60), ID_GROUP INTEGER, SYMBOL VARCHAR(100), "
                                 "NUMBER VARCHAR(40), DESCRIPTION VARCHAR(200), ACCEPT_DATE DATE, START_VALUE NUMERIC(15,2), "
                                 "START_AMORT NUMERIC(15,2), LIQUIDATION_DATE DATE, REASON VARCHAR(200), "
                                 "ADD_INFO VARCHAR(200), LIQUIDATION SMALLINT)"),
                  QStringLiteral("CREATE TABLE gv_srodek_trwaly (NR INTEGER NOT NULL PRIMARY KEY, F1 INTEGER, F2 DATE, "
                                 "F3 VARCHAR(60), F4 INTEGER, F5 VARCHAR(100), F6 VARCHAR(40), F7 VARCHAR(200), F8 DATE, "
                                 "F9 NUMERIC(15,2), F10 NUMERIC(15,2), F11 DATE, F12 VARCHAR(200), F13 VARCHAR(200), "
                                 "F14 SMALLINT)"));
    }
    return s;
}

// Writes the database; the error text of isql-fb when it fails.
inline QString create(const QString& path, int parts, int extraContractors = 0)
{
    // CREATE DATABASE refuses to overwrite an existing file, so a leftover from an earlier run has
    // to go first. The result is not checked, as having no file there is the normal case.
    QFile::remove(path);
    // The script sits next to the database, for example a.fdb.sql for a.fdb, and is left there
    // afterwards, where it can be read or run by hand when a fixture fails to build.
    const QString script = path + QStringLiteral(".sql");
    QFile f(script);
    // Leaves before isql-fb is started; by now the old database file has already been removed.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write ") + script;
    // The order is fixed. SET NAMES comes first because the character set of a connection is
    // settled when it is opened, and CREATE DATABASE opens it. The tables and rows follow in the
    // new database. By default isql commits table definitions by itself but not inserts, so the
    // closing COMMIT is what explicitly keeps the last rows.
    QString sql = QStringLiteral("SET NAMES UTF8;\nCREATE DATABASE '") + path
                  + QStringLiteral("' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n") + schemaAndRows(parts, extraContractors)
                  + QStringLiteral("COMMIT;\n");
    // The bytes must be UTF-8 to agree with SET NAMES UTF8 in the script; otherwise the Polish
    // letters would be stored wrongly or rejected.
    f.write(sql.toUtf8());
    // Closing flushes the buffered text, so that isql-fb, a separate process, reads the whole
    // script.
    f.close();
    QProcess isql;
    // Errors from isql may arrive on the error channel; merging it into standard output lets a
    // single readAll() return everything in the order it came.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // The -q switch drops the greeting of isql, which matters because any text left in the output
    // is treated as an error below.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-i"), script});
    // Ends the standard input of the process, so isql meets end of file instead of waiting for
    // typed commands.
    isql.closeWriteChannel();
    // The limit is 120000 ms, or two minutes, which also has to cover the bulk contractors. On a
    // non-zero exit code the output gathered so far is returned as the error text.
    if (!isql.waitForFinished(120000) || isql.exitCode() != 0)
        return QString::fromUtf8(isql.readAll());
    // The script is run without the option to stop at the first error, so isql may carry on past a
    // failed statement. For this reason any output counts as a failure, even with exit code 0, and
    // a statement that prints something, such as a SELECT, must not be added to the fixture SQL.
    // Trimming keeps bare line breaks from counting.
    const QString out = QString::fromUtf8(isql.readAll()).trimmed();
    // A null string stands for a clean run, so callers can test the result with isEmpty() and show
    // it as the message otherwise.
    return out.isEmpty() ? QString() : out;
}

} // namespace ImportFixture

#endif // IMPORTFIXTURE_H
