#ifndef GVMAILERDIALOG_H
#define GVMAILERDIALOG_H

#include "gvform.h"
#include "gvmailbulkglobal.h"
#include "gvmailbulkunit.h"
#include "gvmailingrecorder.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <memory>

class GVXMailingTable;

// Sends one stored template message to the checked addresses of its table, one distribution of
// the mail unit per address and at most two at a time. The mailing and its recipients are stored
// before the first send; every result is written to its recipient row as it arrives, and the
// server takes the next message only once the one before it is recorded as sent. When the
// message's mail account is gone (deleted, also by another program meanwhile), the addresses left
// are not sent and that is told once.
class GVMAILBULK_EXPORT GVMailerDialog : public GVForm
{
    Q_OBJECT
public:
    GVMailerDialog(GVMailBulkUnit::CalledBy calledBy, int campaign);
    ~GVMailerDialog() override;

    GVXMailingTable* mailingTable() const;
    GVMailBulkUnit::CalledBy calledBy() const;
    // Distributions started and not yet answered.
    int inFlight() const;
    // Marks the rows reached by earlier mailings of the chosen message.
    void refreshSentEarlier();

    static bool newContactDb(int contractorId, int representativeId, int userId, const QDate& date,
                             const QTime& time, int typeId, int kindId, const QString& note, int campaign);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void onSent(int transactionId);
    void onError(int transactionId);
    bool saveObject();
    bool saveObject(int saveId) override;
    void onSendClicked();
    void onCancelClicked();
    void onContactClicked();
    void mailIdCanged(int id);
    void onUnMarkAllClicked();
    void onMarkAllClicked();

signals:
    void done();

private:
    bool storeMailing(int id);
    void record(const GVMailingRecorder::Outcome& outcome);
    void onRecorded(int row, bool stored, bool contactStored, bool contactGone);
    // The message's account is gone: nothing more starts, and the user is told once.
    void stopForGoneAccount();
    void startSending();
    // Lets the held message go when nothing before it waits, and starts what may start.
    void advance();
    void sendNext();
    bool awaitingCommit() const;
    int takeRow(int transactionId);
    void finishIfIdle();
    void scheduleFailureBox();
    void showFailures();
    void showFinished();
    void stopSending();

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILERDIALOG_H
