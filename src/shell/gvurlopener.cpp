/*
 * Checks links before they leave the program and hands them either to the desktop or to a
 * configured client command. openUrl() relies on allowedUrl() for the scheme check, while
 * startClient() takes the link as plain text and relies on clientArguments() to keep it inside
 * single arguments.
 */
#include "gvurlopener.h"

#include <QDesktopServices>
#include <QProcess>

QUrl GVUrlOpener::allowedUrl(const QString& link)
{
    const QString text = link.trimmed();
    if (text.isEmpty())
        return QUrl();
    QUrl url(text, QUrl::StrictMode);
    if (url.scheme().isEmpty()) {
        url = QUrl(text.contains(QLatin1Char('@')) ? QStringLiteral("mailto:") + text
                                                   : QStringLiteral("http://") + text,
                   QUrl::StrictMode);
    }
    static const QStringList allowed{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                     QStringLiteral("mailto")};
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !allowed.contains(scheme))
        return QUrl();
    if (scheme == QLatin1String("mailto") ? !url.path().contains(QLatin1Char('@')) : url.host().isEmpty())
        return QUrl();
    return url;
}

bool GVUrlOpener::openUrl(const QString& link)
{
    const QUrl url = allowedUrl(link);
    if (!url.isValid()) {
        GV_TRACE(QStringLiteral("link refused: ") + link);
        return false;
    }
    return QDesktopServices::openUrl(url);
}

QStringList GVUrlOpener::clientArguments(const QString& command, const QString& link)
{
    QStringList args;
    // Two blanks in a row end the command early, and a leading blank leaves it empty. With "prog
    // -u %1" and the link "a b" the result is "prog", "-u", "a b".
    for (int i = 0;; ++i) {
        const QString piece = command.section(QLatin1Char(' '), i, i);
        if (piece.isEmpty())
            break;
        args.append(piece);
    }
    // Starts at 1 so that the link is never put into the program name.
    for (int i = 1; i < args.size(); ++i)
        args[i].replace(QStringLiteral("%1"), link);
    return args;
}

bool GVUrlOpener::startClient(const QString& command, const QString& link)
{
    // A link that a client could read as an option is refused.
    if (link.startsWith(QLatin1Char('-')))
        return false;
    QStringList args = clientArguments(command, link);
    if (args.isEmpty())
        return false;
    const QString program = args.takeFirst();
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    // The client outlives the local QProcess; the result tells only whether it could be started.
    return process.startDetached();
}
