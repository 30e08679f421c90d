// The fixed-assets import from a database of the earlier program version.
#include "gvappwindow.h"
#include "gvimportrun.h"
#include "gvmessagebox.h"
#include "gvrolesunit.h"
#include "gvrolesunit_p.h"
#include "gvtransactionguard.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// A column of a "select *" row: by its name, or by its place when the earlier version names it
// otherwise. The record is taken once per query: the driver reads the catalogue to build it.
QVariant column(const QSqlQuery& q, const QSqlRecord& record, const char* name, int position)
{
    // The name lookup ignores letter case and gives -1 when the row has no such column. Only then
    // does the position count, starting at 0: with ("START_VALUE", 9), a row without that name is
    // read from its tenth column.
    const int i = record.indexOf(QLatin1String(name));
    return q.value(i >= 0 ? i : position);
}
} // namespace

// Checks the source first, then replaces the rows in one transaction, and closes the source on
// every path out. True is returned only after a successful commit; otherwise lastSummary or the
// state left by the helpers tells the caller why.
bool GVRolesUnit::runFixedAssetsImport(const QString& fileName)
{
    d->lastSummary.clear();
    d->heldByOther = false;
    // The connection is registered before it is opened, so a failed open needs the close as well.
    if (!openSourceDatabase(fileName)) {
        closeSourceDatabase();
        return false;
    }
    // Asked before the transaction starts, so a file without fixed assets leaves the current data
    // alone. The summary is already filled in when this returns false.
    if (!sourceHoldsAny(fileName, {QStringLiteral("GV_SRODEK_TRWALY")})) {
        closeSourceDatabase();
        return false;
    }
    // Both outlive the block below, because the source is closed and the windows are told only
    // after the run and its transaction have ended.
    bool done = false;
    QStringList written;
    {
        // The 2 matches the two startStep calls below, one for the rows and one for saving.
        GVImportRun run(d->sourceDb, 2);
        d->run = &run;
        // Declared after the run and so destroyed before it. The deletes and inserts of
        // importFixedAssetRows all fall within this transaction.
        GVTransactionGuard tx;
        if (run.startStep(tr("Import środków trwałych"))) {
            importFixedAssetRows();
            // importFixedAssetRows returns nothing and may leave halfway, so its outcome is read
            // from the run. A cancelled, held or skipped step must not reach the commit, as the
            // old rows may already be deleted by then.
            if (!run.cancelled() && !run.heldByOther() && run.skippedStepCount() == 0) {
                run.startStep(tr("Zapisywanie danych"));
                done = tx.commit();
            }
        }
        // The run is a local object, so the pointer is cleared before it goes out of scope. A step
        // called with no run in progress sees null and returns.
        d->run = nullptr;
        written = run.writtenTables();
        // The order decides which reason is shown: a run both held by another program and
        // cancelled is reported as held. The last text is left for a commit that failed.
        if (done)
            d->lastSummary = run.summary(tr("Dane zostały zaimportowane"));
        else if (run.heldByOther())
            closeHeldRun();
        else if (run.skippedStepCount() > 0)
            d->lastSummary = run.summary(nothingImported());
        else if (run.cancelled())
            d->lastSummary = tr("Import został przerwany. Dane nie zostały zmienione.");
        else
            d->lastSummary = tr("Nie udało się zapisać zaimportowanych danych. Dane nie zostały zmienione.");
    }
    closeSourceDatabase();
    if (done)
        announceWritten(written);
    return done;
}

void GVRolesUnit::importFixedAssets()
{
    askAndImport(tr("Import środków trwałych"),
                 tr("Czy na pewno chcesz zaimportować dane?\nWszystkie aktualne dane dotyczące środków trwałych zostaną "
                    "usunięte!!! "),
                 &GVRolesUnit::runFixedAssetsImport);
}

// Needs d->run, and the caller's transaction around it. Groups come first because each asset looks
// up its group, and each asset comes before its changes and plan because they store its new id.
void GVRolesUnit::importFixedAssetRows()
{
    GVImportRun* run = d->run;
    if (!run)
        return;
    auto assets = run->rows(QStringLiteral("select * from gv_srodek_trwaly"), QStringLiteral("gv_srodek_trwaly"));
    // Tested before the deletes, so a skipped step keeps the current assets.
    if (!assets) {
        run->skipStep();
        return;
    }
    run->exec(QStringLiteral("DELETE from gv_fixed_assets"));
    run->exec(QStringLiteral("DELETE from gv_assets_changes"));
    run->exec(QStringLiteral("DELETE from gv_amort_plan"));

    // Groups stay between imports: a group already present is not added a second time.
    const QString gt = QStringLiteral("GV_ASSET_GROUP");
    // Serves both to find groups already present and to link assets to them. That works because
    // the loop below stores the dictionary text itself as SYMBOL.
    const QString groupId = QStringLiteral("SELECT GV_ASSET_GROUP.ID FROM GV_ASSET_GROUP WHERE GV_ASSET_GROUP.SYMBOL=?");
    auto groups = run->source(
        QStringLiteral("select gv_meta_dictionary_value.dictionary_value from gv_meta_dictionary,gv_meta_dictionary_value "
                       "where gv_meta_dictionary.id=gv_meta_dictionary_value.id_meta_dictionary "
                       "and gv_meta_dictionary.dictionary_name='srodkiTrwaleGrupa'"),
        QStringLiteral("gv_meta_dictionary"));
    // With no dictionary in the source the loop is passed over, and assets can still match groups
    // already present.
    while (groups && groups->next()) {
        const QString name = GVImportRun::key(groups->value(0));
        if (run->lookup(groupId, {name}).isValid())
            continue;
        if (!run->exec(QStringLiteral("INSERT INTO GV_ASSET_GROUP (GV_ASSET_GROUP.ID,GV_ASSET_GROUP.SYMBOL,"
                                      "GV_ASSET_GROUP.DESCRIPTION) VALUES (NULL,?,?)"),
                       {name, name}))
            run->skipRow();
    }

    const QString at = QStringLiteral("GV_FIXED_ASSETS");
    const QString ct = QStringLiteral("GV_ASSETS_CHANGES");
    const QString pt = QStringLiteral("GV_AMORT_PLAN");
    const QSqlRecord assetRecord = assets->record();
    QSqlRecord changeRecord;
    QSqlRecord planRecord;
    while (assets->next()) {
        // A plain return is enough: the caller asks the run whether it was cancelled or held
        // before it commits.
        if (!run->tick())
            return;
        // The target column is named apart from the source column, since the two can differ:
        // START_VALUE_1 is filled from START_VALUE.
        auto a = [&](const char* target, const char* name, int position) {
            return run->bindFor(at, QLatin1String(target), column(*assets, assetRecord, name, position));
        };
        QVariant group;
        // The source asset holds the id of a dictionary value, which means nothing in the target.
        // It is turned into its text, and the text into the id of the group with that SYMBOL.
        auto value = run->source(QStringLiteral("select gv_meta_dictionary_value.dictionary_value from "
                                                "gv_meta_dictionary_value where gv_meta_dictionary_value.id=?"),
                                 QStringLiteral("gv_meta_dictionary_value"), {column(*assets, assetRecord, "ID_GROUP", 4)});
        if (value && value->next())
            group = run->lookup(groupId, {GVImportRun::key(value->value(0))});
        // Remembered before group is overwritten with -1, because the note further down still
        // needs to know.
        const bool grouped = group.isValid();
        if (!grouped)
            group = -1;
        const QVariant asset = run->insertReturningId(
            QStringLiteral("INSERT INTO GV_FIXED_ASSETS (id,NB,PURCHASE_DATE,PURCHASE_DOC,ID_GV_ASSET_GROUP,SYMBOL,"
                           "NUMBER,DESCRIPTION,ACCEPT_DATE,START_VALUE_1,START_AMORT_1,START_VALUE_2,START_AMORT_2,"
                           "LIQUIDATION_DATE,REASON,ADD_INFO,LIQUIDATION) "
                           "VALUES (NULL,0,?,?,?,?,?,?,?,?,?,0,0,?,?,?,?) RETURNING ID"),
            {a("PURCHASE_DATE", "PURCHASE_DATE", 2), a("PURCHASE_DOC", "PURCHASE_DOC", 3), group,
             a("SYMBOL", "SYMBOL", 5), a("NUMBER", "NUMBER", 6), a("DESCRIPTION", "DESCRIPTION", 7),
             a("ACCEPT_DATE", "ACCEPT_DATE", 8), a("START_VALUE_1", "START_VALUE", 9),
             a("START_AMORT_1", "START_AMORT", 10), a("LIQUIDATION_DATE", "LIQUIDATION_DATE", 11),
             a("REASON", "REASON", 12), a("ADD_INFO", "ADD_INFO", 13), a("LIQUIDATION", "LIQUIDATION", 14)});
        // Leaving here also leaves out the changes and plan of this asset, which would have no id
        // to point to.
        if (!asset.isValid()) {
            run->skipRow();
            continue;
        }
        // Noted only once the asset is stored, so a skipped row is not reported a second time as
        // ungrouped.
        if (!grouped)
            run->note(tr("Środki trwałe bez grupy"));
        // The source's changes and plan refer to the asset by this number; in the target the new
        // id takes its place.
        const QVariant number = column(*assets, assetRecord, "LP", 0);

        auto changes = run->source(QStringLiteral("select * from gv_sr_trw_zmiany where gv_sr_trw_zmiany.lp_srodka=?"),
                                   QStringLiteral("gv_sr_trw_zmiany"), {number});
        // Taken from the first asset whose query succeeds and reused for the rest, as the same
        // select gives the same columns.
        if (changes && changeRecord.isEmpty())
            changeRecord = changes->record();
        while (changes && changes->next()) {
            auto c = [&](const char* target, const char* name, int position) {
                return run->bindFor(ct, QLatin1String(target), column(*changes, changeRecord, name, position));
            };
            // The base of a change is its amortisation value, as the earlier version kept no base.
            if (!run->exec(QStringLiteral("INSERT INTO gv_assets_changes (id,id_gv_fixed_assets,CHANGE_DATE,PERIOD,"
                                          "AMORT_RATE,AMORT_RATIO,IMPROVEMENT_VALUE,START_VALUE_ACT,AMORT_VALUE_ACT,"
                                          "AMORT_VALUE,AMORT_BASE,DESCRIPTION,TYP) VALUES (NULL,?,?,?,?,?,?,?,?,?,?,?,1)"),
                           {asset, c("CHANGE_DATE", "CHANGE_DATE", 2), c("PERIOD", "PERIOD", 3),
                            c("AMORT_RATE", "AMORT_RATE", 4), c("AMORT_RATIO", "AMORT_RATIO", 5),
                            c("IMPROVEMENT_VALUE", "IMPROVEMENT_VALUE", 6), c("START_VALUE_ACT", "START_VALUE_ACT", 7),
                            c("AMORT_VALUE_ACT", "AMORT_VALUE_ACT", 8), c("AMORT_VALUE", "AMORT_VALUE", 9),
                            c("AMORT_BASE", "AMORT_VALUE", 9), c("DESCRIPTION", "DESCRIPTION", 10)}))
                run->skipRow();
        }

        auto plan = run->source(QStringLiteral("select * from gv_amort_plan where gv_amort_plan.unit_id=?"),
                                QStringLiteral("gv_amort_plan"), {number});
        if (plan && planRecord.isEmpty())
            planRecord = plan->record();
        while (plan && plan->next()) {
            auto p = [&](const char* target, const char* name, int position) {
                return run->bindFor(pt, QLatin1String(target), column(*plan, planRecord, name, position));
            };
            // The asset link is the new id, not the source's unit_id, and ID_GV_DOCUMENT is -1 in
            // every imported row. A failed row is counted and the others go on.
            if (!run->exec(QStringLiteral("INSERT INTO GV_AMORT_PLAN (id,NB,ID_GV_FIXED_ASSETS,PERIOD,BASE,"
                                          "period_amort,total_amort,value_amort,period_closed,percent_amort,RATIO,"
                                          "ID_GV_DOCUMENT,typ) VALUES (NULL,?,?,?,?,?,?,?,?,?,?,-1,1)"),
                           {p("NB", "NB", 1), asset, p("PERIOD", "PERIOD", 3), p("BASE", "BASE", 4),
                            p("PERIOD_AMORT", "PERIOD_AMORT", 5), p("TOTAL_AMORT", "TOTAL_AMORT", 6),
                            p("VALUE_AMORT", "VALUE_AMORT", 7), p("PERIOD_CLOSED", "PERIOD_CLOSED", 8),
                            p("PERCENT_AMORT", "PERCENT_AMORT", 9), p("RATIO", "RATIO", 10)}))
                run->skipRow();
        }
    }
}
