#ifndef GVMAILBULKUNIT_H
#define GVMAILBULKUNIT_H

#include "gvmailbulkglobal.h"
#include "gvunit.h"

#include <QList>
#include <QStringList>
#include <memory>

class GVEditWindow;
class GVFindWindow;
class GVMailerDialog;

// The log of bulk mailings, one row per mailing naming the message sent, shown as a read-only
// list; opens the mailing dialog for a list of contractors on behalf of other units.
class GVMAILBULK_EXPORT GVMailBulkUnit : public GVUnit
{
    Q_OBJECT
public:
    // Kind of the unit that opened a mailing; the callers give the values, the dialog keeps them.
    enum CalledBy { CalledByOther = 0, CalledByContractor = 1, CalledByCampaign = 2 };
    Q_ENUM(CalledBy)

    GVMailBulkUnit();
    ~GVMailBulkUnit() override;

    GVMailerDialog* showMailingDialog(const QList<int>& contractorIds, CalledBy calledBy, int campaign);
    // Mailings that sent this message.
    QList<int> findMail(int mailId) const;
    // Addresses the mailing has reached.
    QStringList getSentMails(int mailingId) const;

public slots:
    int initUnit(GVAppWindow* app);
    int initDb();
    bool canDelete(GVFindWindow* fw) override;
    void createCustomActions(GVEditWindow* ew);
    void onFindWindowCreated(GVFindWindow* fw);
    void addStandardActions() override;

private slots:
    // Contractor lists offer a mailing to the contractors chosen in them.
    void onContractorFindWindowCreated(GVFindWindow* fw);

private:
    void registerRecipients(GVAppWindow* app);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILBULKUNIT_H
