#ifndef GVROLESUNIT_H
#define GVROLESUNIT_H

#include "gvunit.h"

#include <memory>

class GVEditWindow;
class GVImportRun;
class QSqlDatabase;
class QTreeWidgetItem;
class GVRolesUnitPrivate;

// User roles: each role grants pairs of unit name and permission. The edit window shows what the
// role does not grant and what it grants as two trees; double clicks move entries between them.
// The unit also starts a backup and imports the database of the earlier program version.
class GVRolesUnit : public GVUnit
{
    Q_OBJECT
public:
    GVRolesUnit();
    ~GVRolesUnit() override;

    // Registers and opens the import source connection "source" on the file.
    bool openSourceDatabase(const QString& fileName);
    // The import without its questions: the source file is opened, the steps run in one
    // transaction. False when the source could not be opened or the run was cancelled.
    Q_INVOKABLE bool runImport(const QString& fileName);
    // The fixed-assets import without its questions, in one transaction as well.
    Q_INVOKABLE bool runFixedAssetsImport(const QString& fileName);

    void importContractors();
    void importDictionaries();
    void importSalesDocuments();
    void importPurchaseDocuments();
    void importAmortisationDocuments();
    void importWarehouse();
    void importInvoices();
    void importCompany();

public slots:
    int initUnit(GVAppWindow* app);
    int initDb();
    void fillModulesTree(GVEditWindow* w);
    void insertRole(QTreeWidgetItem* item);
    void removeRoleItem(QTreeWidgetItem* item);
    void addStandardActions() override;
    // A role that users hold stays: the user is told who holds it.
    bool canDelete(GVFindWindow* fw) override;

private slots:
    void importData();
    void importFixedAssets();
    QString makeNextArchivesNumberInPeriod(int archivesId, int periodId);
    QString makeNextArchivesNumber(int val);
    void backup();
    void importFrom2X();

private:
    void addRoleContentRow(const QString& unitName, const QString& permission);
    void removeRoleContentRow(const QString& unitName, const QString& permission);
    // Moves an item from one tree to the other, keeping the role content table in step.
    void moveItem(QTreeWidgetItem* item, bool grant);
    void closeSourceDatabase();
    // Whether any of the tables holds a row in the source; otherwise the summary says why not.
    bool sourceHoldsAny(const QString& fileName, const QStringList& tables);
    // The closing text of a run whose every step was skipped.
    static QString nothingImported();
    // The close of a run rolled back as another program kept data it changes past the wait limit.
    void closeHeldRun();
    // Tells open windows that the import changed these tables.
    static void announceWritten(const QStringList& tables);
    void importFixedAssetRows();
    // Checks the right, asks, lets the user choose the source file, runs the import and shows
    // its closing box.
    void askAndImport(const QString& caption, const QString& question, bool (GVRolesUnit::*run)(const QString&));
    static QString wareVat(const QString& vat);

    std::unique_ptr<GVRolesUnitPrivate> const d;
};

#endif // GVROLESUNIT_H
