#ifndef GVXSPLITTERSAVE_H
#define GVXSPLITTERSAVE_H

#include "gvglobal.h"

#include <QSplitter>
#include <memory>

class GVXSplitterSavePrivate;

// Keeps the two pane sizes of a splitter in the settings between runs, under the splitter's object
// name and a save name; the object itself is never shown.
class GVAPPF_EXPORT GVXSplitterSave : public QSplitter
{
    Q_OBJECT
public:
    GVXSplitterSave(QSplitter* splitter, const QString& name);
    ~GVXSplitterSave() override;

    void save();
    void load();
    QSplitter* getSplitter() const;

private:
    QString key(char pane) const;

    std::unique_ptr<GVXSplitterSavePrivate> const d;
};

#endif // GVXSPLITTERSAVE_H
