/*
 * Checks two connectors that live in a form loaded from a .ui file: one reloads detail tables from
 * the row selected in a master table, the other shows cells of the selected row in text editors.
 * The database, host, units and three lines under two documents are set up once. init() then loads
 * a new form for each test, so selections, edits and matches do not carry over. Within init() the
 * order counts: load the form, let events run so the connectors match their widgets, prepare the
 * tables, then fill the two tables that list documents.
 */
#include "exfixture.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvuiloader.h"
#include "gvxconnectortableexchange.h"
#include "gvxconnectortablezoom.h"
#include "gvxproptableex.h"
#include "ptfixture.h"

#include <QLabel>
#include <QTextEdit>

class tst_GVXConnector : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void masterSelectionReloadsDetails();
    void zoomShowsCellsOfSelectedRow();
    void resetForgetsMatches();

private:
    void prepare(GVXPropTable* t);

    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    std::unique_ptr<QWidget> m_form;
    int m_docA = -1;
    int m_docB = -1;
};

void tst_GVXConnector::initTestCase()
{
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    QVERIFY(m_db->exec(PtFixture::schema()));
    m_host = new GVTestHost;
    m_host->app()->registerUnit(QStringLiteral("PTLINE"), new PtFixture::LineUnit);
    m_host->app()->registerUnit(
        QStringLiteral("PTDOC"),
        new GVTestTableUnit(QStringLiteral("PTDOC"), ExFixture::nameTable(QStringLiteral("GV_PTDOC"), QStringLiteral("Dokumenty"))));
    m_docA = PtFixture::insertDoc(QStringLiteral("pierwszy"));
    m_docB = PtFixture::insertDoc(QStringLiteral("drugi"));
    // Document A owns one line and document B two, so the row count of a detail table tells which
    // document it shows.
    PtFixture::insertLine(m_docA, QStringLiteral("a1"), 1, QDate(2026, 1, 1), 1);
    PtFixture::insertLine(m_docB, QStringLiteral("b1"), 1, QDate(2026, 1, 1), 1);
    PtFixture::insertLine(m_docB, QStringLiteral("b2"), 2, QDate(2026, 1, 1), 2);
}

void tst_GVXConnector::cleanupTestCase()
{
    // Teardown runs in the reverse order of setup: the form's tables use the host's application
    // window, so they go before the host, and the database goes last.
    m_form.reset();
    delete m_host;
    delete m_db;
}

void tst_GVXConnector::prepare(GVXPropTable* t)
{
    // What a record form does with the property tables it finds.
    QVERIFY(t);
    t->setAppWin(GVAppWindow::get());
    t->setCursor();
}

void tst_GVXConnector::init()
{
    GVUiLoader loader;
    m_form.reset(loader.loadFile(GVTestEnv::sourceDir() + QStringLiteral("/tests/widget/proptable/forms/connectors.ui")));
    QVERIFY(m_form);
    // The connectors match their children once the form has been built.
    QCoreApplication::processEvents();
    for (const QString& name : {QStringLiteral("detailA"), QStringLiteral("detailB"), QStringLiteral("masterTable"),
                                QStringLiteral("zoomTable")})
        prepare(m_form->findChild<GVXPropTable*>(name));
    // The detail tables are left without columns and rows here; filling them is the connector's
    // work when a master row is selected.
    for (const QString& name : {QStringLiteral("masterTable"), QStringLiteral("zoomTable")}) {
        auto* t = m_form->findChild<GVXPropTableEx*>(name);
        t->autoColumns();
        t->refresh();
    }
}

void tst_GVXConnector::masterSelectionReloadsDetails()
{
    auto* connector = m_form->findChild<GVXConnectorTableExChange*>(QStringLiteral("exchange"));
    auto* master = m_form->findChild<GVXPropTableEx*>(QStringLiteral("masterTable"));
    auto* a = m_form->findChild<GVXPropTable*>(QStringLiteral("detailA"));
    auto* b = m_form->findChild<GVXPropTable*>(QStringLiteral("detailB"));
    QCOMPARE(connector->getDirectorWidget(), master);
    // Listed twice, added once, in the order the children come.
    QCOMPARE(connector->getActorWidget(), (QList<QWidget*>{a, b}));
    QVERIFY(master->setSelectedId(m_docB));
    QCOMPARE(a->numRows(), 2);
    QCOMPARE(b->numRows(), 2);
    // Nothing in the test calls autoColumns() on the detail, so these five fields show that the
    // reload also set up its columns.
    QCOMPARE(a->fields().size(), 5);
    master->clearSelection();
    master->setSelectedId(m_docA);
    QCOMPARE(a->numRows(), 1);
    QCOMPARE(b->numRows(), 1);
    // Nothing selected: the details show the rows of no record.
    master->clearSelection();
    QCOMPARE(a->numRows(), 0);
    QCOMPARE(b->numRows(), 0);
}

void tst_GVXConnector::zoomShowsCellsOfSelectedRow()
{
    auto* zoomTable = m_form->findChild<GVXPropTableEx*>(QStringLiteral("zoomTable"));
    auto* memo = m_form->findChild<QTextEdit*>(QStringLiteral("memo:1"));
    auto* memo2 = m_form->findChild<QTextEdit*>(QStringLiteral("memo2"));
    QVERIFY(zoomTable && memo && memo2);
    QVERIFY(zoomTable->setSelectedId(m_docB));
    // The editor "memo:1" follows column 1, the name, while "memo2" follows the record key.
    QCOMPARE(memo->toPlainText(), QStringLiteral("drugi"));
    QCOMPARE(memo2->toPlainText(), QString::number(m_docB));
    const int row = zoomTable->getSelectedRow();
    // The selection stays as it is here, so the change of the cell alone must reach the editor.
    zoomTable->setText(row, 1, QStringLiteral("zmieniony"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("zmieniony"));
    zoomTable->clearSelection();
    QCOMPARE(memo->toPlainText(), QString());
    QCOMPARE(memo2->toPlainText(), QString());
}

void tst_GVXConnector::resetForgetsMatches()
{
    auto* connector = m_form->findChild<GVXConnectorTableExChange*>(QStringLiteral("exchange"));
    connector->reset();
    QVERIFY(!connector->getDirectorWidget());
    QVERIFY(connector->getActorWidget().isEmpty());
    // reset() drops the matched widgets but keeps the text of the names, with its repeated entry
    // and uneven spaces.
    QCOMPARE(connector->getActorWidgetNames(), QStringLiteral("detailA, detailB,detailA"));
    // A new child makes the connector match again once events run. That brings back the director
    // alone; the actors return further down, after their names are set anew and another child
    // arrives.
    new QLabel(connector);
    QCoreApplication::processEvents();
    QCOMPARE(connector->getDirectorWidget(), m_form->findChild<QWidget*>(QStringLiteral("masterTable")));
    QVERIFY(connector->getActorWidget().isEmpty());
    connector->setActorWidgetNames(QStringLiteral("detailB"));
    new QLabel(connector);
    QCoreApplication::processEvents();
    QCOMPARE(connector->getActorWidget(), (QList<QWidget*>{m_form->findChild<QWidget*>(QStringLiteral("detailB"))}));
}

GV_TEST_MAIN(tst_GVXConnector)
#include "tst_gvxconnector.moc"
