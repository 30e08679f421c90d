#ifndef GVUNITFWSHOW_H
#define GVUNITFWSHOW_H

#include "gvglobal.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class GVFindWindow;
class GVSqlSelectCursor;
class GVUnit;

// One request to choose records of a unit: it opens the unit's find window for choosing, reports
// the chosen ids through done() and then goes away.
class GVUnitFWShow : public QObject
{
    Q_OBJECT
public:
    GVUnitFWShow(QObject* parent, const char* name, int selection, GVUnit* unit);
    ~GVUnitFWShow() override;

public slots:
    virtual void run(QObject* receiver, const char* slot);
    virtual void addWhereClause(const QString& clause);
    virtual void addFromClause(const QString& clause);
    virtual void clearClauses();
    virtual void setClauses(GVSqlSelectCursor* cursor);
    void onAddPressed();

signals:
    void done(const QList<int>& list);
    // The window closed before anything was chosen.
    void closedWithoutChoice();

private slots:
    virtual void onFindWindowCreated(GVFindWindow* fw);
    virtual void onFindWindowReady(GVFindWindow* fw);
    virtual void onCurrentRecordSelected(int id);
    virtual void onFindWindowClosed();

private:
    void finish();

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVUNITFWSHOW_H
