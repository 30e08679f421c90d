#ifndef GVURLOPENER_H
#define GVURLOPENER_H

#include "gvglobal.h"
#include <QString>
#include <QStringList>
#include <QUrl>

// The one way the framework opens a link outside the program: only http, https, ftp and mailto
// reach the desktop's handler, and a configured client command is split into arguments before
// the link is put in, so a link can never add arguments or run through a shell.
class GVAPPF_EXPORT GVUrlOpener
{
public:
    // The link as a URL of an allowed scheme; invalid when the link is refused. A link without a
    // scheme is read as a web address, or as a mail address when it holds "@".
    static QUrl allowedUrl(const QString& link);
    static bool openUrl(const QString& link);
    // Arguments of a client command: pieces cut at single blanks up to the first empty piece, then
    // "%1" in each piece replaced by the link. Empty when the command names no program.
    static QStringList clientArguments(const QString& command, const QString& link);
    static bool startClient(const QString& command, const QString& link);
};

#endif // GVURLOPENER_H
