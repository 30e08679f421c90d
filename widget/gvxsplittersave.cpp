/*
 * Writes the sizes of a two-pane splitter to GVSettings and applies them again later. The
 * constructor only remembers the splitter and the name; load() needs the panes in place, and both
 * load() and save() do nothing once the splitter is destroyed. The object name is part of the key,
 * so it must be the same at both calls.
 */
#include "gvxsplittersave.h"

#include "gvsettings.h"

#include <QPointer>

class GVXSplitterSavePrivate
{
public:
    QPointer<QSplitter> splitter;
    QString name;
    int first = 0;
    int second = 0;
};

GVXSplitterSave::GVXSplitterSave(QSplitter* splitter, const QString& name)
    : QSplitter(nullptr)
    , d(std::make_unique<GVXSplitterSavePrivate>())
{
    if (!splitter)
        GV_FATAL("!splitter");
    d->splitter = splitter;
    d->name = name;
}

GVXSplitterSave::~GVXSplitterSave() = default;

QSplitter* GVXSplitterSave::getSplitter() const
{
    return d->splitter;
}

QString GVXSplitterSave::key(char pane) const
{
    // Object name "main", save name "w" and pane 'A' give "main:w:A". The splitter is
    // dereferenced, so callers test it first.
    return d->splitter->objectName() + QLatin1Char(':') + d->name + QLatin1Char(':') + QLatin1Char(pane);
}

void GVXSplitterSave::save()
{
    if (!d->splitter)
        return;
    const QList<int> sizes = d->splitter->sizes();
    if (sizes.size() != 2)
        GV_FATAL(QStringLiteral("GVXSplitterSave::save, the splitter has %1 panes").arg(sizes.size()));
    GVSettings::writeEntry(key('A'), QString::number(sizes.at(0)));
    GVSettings::writeEntry(key('B'), QString::number(sizes.at(1)));
}

void GVXSplitterSave::load()
{
    if (!d->splitter)
        return;
    d->first = GVSettings::readEntry(key('A'), QStringLiteral("-1")).toInt();
    d->second = GVSettings::readEntry(key('B'), QStringLiteral("-1")).toInt();
    // A missing entry reads as -1, and one missing size discards both. QSplitter shares out its
    // real width in proportion, so two equal numbers mean halves. Zero passes, which keeps a
    // collapsed pane collapsed.
    if (d->first < 0 || d->second < 0) {
        d->first = 512;
        d->second = 512;
    }
    d->splitter->setSizes({d->first, d->second});
}
