#ifndef GVIMPORTDOCUMENTS_H
#define GVIMPORTDOCUMENTS_H

#include <QDate>
#include <QString>
#include <QVariant>

#include <memory>

class GVImportRun;
class GVRolesUnit;
class QSqlQuery;
class GVImportDocumentsPrivate;

// What the document steps of the import share: the logged user, the period of a date, the
// current contractor of a source contractor, the archive numbering, VAT rate control rows and
// the ledger book rows. Ids and names already looked up in this run are kept.
class GVImportDocuments
{
public:
    struct Period
    {
        QVariant id = 0;
        QString symbol = QStringLiteral("");
        int number = 0;
        bool found = false;
    };
    struct Contractor
    {
        QVariant id;
        QString symbol = QStringLiteral(" ");
        bool matched = false;
    };
    // One kind of document the sales and purchase steps import.
    struct Kind
    {
        const char* symbol;            // kind and archive symbol, e.g. S_IMP
        const char* description;       // kind and archive description
        const char* table;             // source documents
        const char* paymentsTable;     // source payments
        const char* ledgerType;        // DOCUMENT_TYPE of the source ledger rows
        const char* otherExpenses;     // label of ledger column 14
        bool purchase;
    };

    GVImportDocuments(GVImportRun* run, GVRolesUnit* unit);
    ~GVImportDocuments();
    GVImportDocuments(const GVImportDocuments&) = delete;
    GVImportDocuments& operator=(const GVImportDocuments&) = delete;

    QString login();
    Period period(const QDate& date);
    Contractor contractor(const QVariant& sourceId);
    // Adds an archive row; its id, 1 when the insert failed.
    QVariant addArchive(const QString& symbol, const QString& description);
    // "<archive>/<period number, two digits>/<running number>"; empty without a period.
    QString symbolInArchive(const QString& archiveSymbol, const QVariant& archiveId, const Period& period);
    // Gives back the number of the last symbol when its document was not stored.
    void releaseNumber(const QVariant& archiveId, const Period& period);
    // The source documents of a kind; null when they cannot be read or there are none.
    std::unique_ptr<QSqlQuery> documentSource(const Kind& kind);
    // Whether the source holds purchase or amortisation documents.
    bool othersHoldRows();
    // The sales or purchase documents read from src, with everything that hangs on them.
    void importDocuments(const Kind& kind, QSqlQuery& src);
    // Adds an amortisation document for each source ledger row of that kind; false, with
    // nothing written, when the ledger cannot be read or holds no such row.
    bool importAmortisation();

private:
    // The source ledger rows of amortisation; null when they cannot be read or there are none.
    std::unique_ptr<QSqlQuery> amortisationSource();
    void importDocument(const Kind& kind, const QVariant& kindId, const QVariant& archiveId, QSqlQuery& src);
    void salesVat(const QVariant& documentId, QSqlQuery& src);
    void purchaseVat(const QVariant& documentId, QSqlQuery& src);
    void controlRow(const QVariant& documentId, const char* rate, double net, double vat);
    QVariant vatRateId(const QString& name);
    void ledgerRows(const Kind& kind, const QVariant& documentId, const QVariant& sourceId);

    std::unique_ptr<GVImportDocumentsPrivate> const d;
};

#endif // GVIMPORTDOCUMENTS_H
