#ifndef GVMAILINGRECORDER_H
#define GVMAILINGRECORDER_H

#include <QDate>
#include <QObject>
#include <QString>
#include <QTime>
#include <memory>

class QSqlDatabase;

// Writes the outcomes of a mailing's sends into its recipient records (and the contacts asked
// for) on a thread and connection of its own, so the window never waits for the disk while the
// server takes the next message. An outcome is committed as soon as the recorder is free:
// outcomes given while a commit is being written share the next one, so a crash can leave only
// the outcomes of the commit being written unwritten. recorded() tells, on the owner's thread and
// in order, what is committed; the mailing lets the server take its next message only then, so
// that commit holds at most one message sent. Internal to the bulk mailing unit.
class GVMailingRecorder : public QObject
{
    Q_OBJECT
public:
    struct Outcome
    {
        int row = -1;           // the caller's own tag, given back with recorded()
        int itemId = -1;        // GV_MAIL_MITEM.ID
        bool sent = false;
        bool toSend = true;
        bool contact = false;   // also record a contact with the values below
        int contractorId = -1;
        int representativeId = -2;
        int userId = -1;
        QDate date;
        QTime time;
        int typeId = -1;
        int kindId = -1;
        QString note;
        int campaign = -1;
    };

    GVMailingRecorder();
    // Commits what it was given before it goes; what it commits then is not reported.
    ~GVMailingRecorder() override;

    void record(const Outcome& outcome);
    // Commits what was given (the recorder never waits for more; kept for callers that end a
    // mailing).
    void flush();

    // The time now to the second, as mailings and contacts store it (and the window shows it).
    static QTime timeNow();
    // One GV_CONTACT row after its checks; true when exactly one row was inserted. gone (when
    // given) tells whether it was not because its contractor or representative is no longer in
    // the database (deleted meanwhile, also by another program); held (when given), because
    // another program kept a change of them uncommitted until the wait limit (GVWaitLimit).
    static bool storeContact(QSqlDatabase& db, int contractorId, int representativeId, int userId,
                             const QDate& date, const QTime& time, int typeId, int kindId, const QString& note,
                             int campaign, bool* gone = nullptr, bool* held = nullptr);

signals:
    // stored: the recipient record holds the outcome; contactStored: the contact asked for is;
    // contactGone: it is not, because its contractor or representative is gone.
    void recorded(int row, bool stored, bool contactStored, bool contactGone);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILINGRECORDER_H
