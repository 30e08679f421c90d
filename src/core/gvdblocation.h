#ifndef GVDBLOCATION_H
#define GVDBLOCATION_H

#include "gvglobal.h"
#include <QString>

// Where the database lives, read from the settings: the file and, for a server, its host.
class GVAPPF_EXPORT GVDbLocation
{
public:
    // SETTINGS:DATABASE_PATH, default db/gv.gdb beside the program.
    static QString path();
    // SETTINGS:DATABASE_HOST; empty means the embedded engine on a local file.
    static QString host();
    // "host:path" for a server, the path alone otherwise.
    static QString fullPath();
};

#endif // GVDBLOCATION_H
