// Times the report engines on large inputs: a character report of many wrapped rows and a
// rich-text report paged by measuring. Run from anywhere; writes report.txt to a temporary folder.
// The figures go to the standard output, the engines' traces to the error output.
#include "gvcharreport.h"
#include "gvreport.h"
#include "gvreportpart.h"
#include "gvreporttable.h"
#include "gvsettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {
// Feeds the character engine with generated rows in place of real data. rowsToLay has to be set
// before start(), since fillTable() reads it while the report is being laid out.
class RowsReport : public GVCharReport
{
public:
    int rowsToLay = 0;
    void fillTable(QDomElement e) override
    {
        std::unique_ptr<GVReportTable> table(new GVReportTable(e));
        currentTable = table.get();
        createTableHeader(currentTable, currentTable->header);
        fillTableHeader();
        // The text is at least 37 characters long and its column in rows.xml is 30 wide, so it
        // cannot fit on one line.
        for (int i = 0; i < rowsToLay; ++i)
            fillTableLine(currentTable,
                          {QStringLiteral("Pozycja numer %1 o dość długiej nazwie").arg(i), doubleToMoney(i * 1.25)},
                          page, QLatin1Char('|'));
        // The table is destroyed when this method returns, so the shared pointer to it must not
        // outlive it.
        currentTable = nullptr;
    }
};

// A counter stands in for the data source: addLine() raises it and lastLine() compares it with the
// requested number, so with 500 lines the end is reported once the 500th has been added.
class LinesReport : public GVReport
{
public:
    LinesReport(const QString& file, int lines) : GVReport(file), m_lines(lines) {}
    bool makeReport() override { generateRtf(); return true; }
    bool printReport() override { return false; }
    void addLine() override
    {
        GVReport::addLine();
        ++m_done;
        // The two values fill the two $ places of the "line" template in l.tpl, in that order.
        part(1)->fillTemplate(QStringLiteral("line"), {QString::number(m_done), QStringLiteral("Towar")});
    }
    bool lastLine() override { return m_done >= m_lines; }

private:
    int m_lines;
    int m_done = 0;
};

// The file is closed by its destructor on return, so the text is complete before a report opens
// it.
void write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The relative names used below, and report.txt, all resolve inside this folder, which is
    // removed when dir goes out of scope.
    QDir::setCurrent(dir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("GV"));
    QCoreApplication::setApplicationName(QStringLiteral("gvcrm-bench"));
    // Redirects default-format user settings to the temporary folder, so the layout mode written
    // later stays out of the user's own settings.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());

    write(QStringLiteral("rows.xml"),
          "<report><params rows=\"66\" cols=\"80\"/><header><column width=\"80\"/></header>"
          "<table cols=\"41\"><column width=\"30\"/><column align=\"right\" width=\"12\"/>"
          "<header><row><column header=\"Nazwa\" width=\"30\"/><column header=\"Kwota\" width=\"12\"/></row></header>"
          "</table></report>");
    for (int rows : {1000, 10000, 50000}) {
        RowsReport report;
        report.rowsToLay = rows;
        QElapsedTimer t;
        t.start();
        report.start(QStringLiteral("rows.xml"));
        std::printf("character report: %d rows, %lld pages, %lld ms\n", rows, qlonglong(report.pages.size()),
                    t.elapsed());
        std::fflush(stdout);
        // Windows still open after a run are closed, so they do not pile up and weigh on the next,
        // larger one.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
    }

    write(QStringLiteral("h.html"), "<h2>Faktura</h2>");
    write(QStringLiteral("f.html"), "<p>Koniec</p>");
    write(QStringLiteral("l.tpl"), "@line|30\n<p>$ $</p>\n");
    // This file names the other three, so they must be written under exactly these names.
    write(QStringLiteral("r.rep"), "h.html|f.html|l.tpl\n");
    for (const char* mode : {"0", "1"}) {
        // The mode is stored before the report is constructed; both passes lay out the same 500
        // lines.
        GVSettings::writeEntry(QStringLiteral("INVOICE:OPTIMIZE_LAYOUT"), QString::fromLatin1(mode));
        LinesReport report(QStringLiteral("r.rep"), 500);
        QElapsedTimer t;
        t.start();
        report.makeReport();
        std::printf("rich-text report, layout mode %s: 500 lines, %d pages, %lld ms\n", mode, report.pagesCount(),
                    t.elapsed());
        std::fflush(stdout);
    }
    return 0;
}
