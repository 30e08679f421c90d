#ifndef GVDBFIELDBLOBCOMPRESS_H
#define GVDBFIELDBLOBCOMPRESS_H

#include "gvdbfieldblob.h"

// A BLOB column whose owner stores compressed data in it.
class GVAPPF_EXPORT GVDbFieldBlobCompress : public GVDbFieldBlob
{
    Q_OBJECT
public:
    GVDbFieldBlobCompress(const QString& name, const QString& label, const QString& sqlDefault = QString());
};

#endif // GVDBFIELDBLOBCOMPRESS_H
