/*
 * Builds an ordinary BLOB field and marks it as compressed.
 */
#include "gvdbfieldblobcompress.h"

GVDbFieldBlobCompress::GVDbFieldBlobCompress(const QString& name, const QString& label,
                                             const QString& sqlDefault)
    : GVDbFieldBlob(name, label, sqlDefault)
{
    // Only sets the flag; no data is compressed here.
    setCompression(true);
}
