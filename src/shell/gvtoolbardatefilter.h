/*
 * Declares a toolbar filter with two date editors and a fixed column; createFilter rebuilds the
 * condition when a date changes, and filter() returns it.
 */
#ifndef GVTOOLBARDATEFILTER_H
#define GVTOOLBARDATEFILTER_H

#include "gvtoolbarfilter.h"
#include <QDate>
#include <memory>

class GVXDateEdit;

// Date range on one fixed column: (C>='from' AND C<='to').
class GVAPPF_EXPORT GVToolBarDateFilter : public GVToolBarFilter
{
    Q_OBJECT
public:
    // name becomes part of the settings keys, so filters of this class in the same unit need
    // different names.
    GVToolBarDateFilter(const QString& name, const QString& column, GVFindWindow* fw, const QString& caption,
                        const QDate& from, const QDate& to, const char* objectName = nullptr);
    ~GVToolBarDateFilter() override;

    GVXDateEdit* fromEdit() const;
    GVXDateEdit* toEdit() const;

public slots:
    QString filter() override;
    void saveState() override;
    void loadState() override;
    void createFilter();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVTOOLBARDATEFILTER_H
