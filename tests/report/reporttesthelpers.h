#ifndef REPORTTESTHELPERS_H
#define REPORTTESTHELPERS_H

#include "gvtestenv.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace ReportTest {

inline QString fixture(const QString& name)
{
    return GVTestEnv::sourceDir() + QStringLiteral("/tests/report/fixtures/") + name;
}

// Writes a file into the test's temporary folder and returns its path.
inline QString writeFile(const QString& name, const QByteArray& content)
{
    const QString path = GVTestEnv::tempPath() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(content);
    return path;
}

// Pages of a PDF written by QPrinter: page objects, not the page tree.
inline int pdfPageCount(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return int(QString::fromLatin1(f.readAll()).count(page));
}

} // namespace ReportTest

#endif // REPORTTESTHELPERS_H
