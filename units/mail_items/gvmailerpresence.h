#ifndef GVMAILERPRESENCE_H
#define GVMAILERPRESENCE_H

#include <QSqlDatabase>
#include <QtGlobal>

// A sending program's presence on the database, told by the engine itself. While a pass runs,
// the outbox's connection holds a row of GV_MAIL_SENDER keyed by the pass's token in a
// transaction that is never committed; the engine lets that row go when the transaction ends,
// and ends it itself when the connection ends however it ends (a killed program included).
// Whether a token is live is asked with an attempt to write the same key that does not wait:
// refused while its holder lives, taken (and let go at once) once it is gone. No committed row
// of a token is ever left in the table (the outbox's rows of sent messages have negative keys,
// which no token has). MON$ATTACHMENTS, which shows another login's connections to the
// administrator only, is not needed. Used on the thread of its connection only.
class GVMailerPresence
{
public:
    GVMailerPresence() = default;
    ~GVMailerPresence();
    GVMailerPresence(const GVMailerPresence&) = delete;
    GVMailerPresence& operator=(const GVMailerPresence&) = delete;

    // The rights on the presence table and its generator a login lacks.
    enum Missing { Nothing = 0, GeneratorRight = 1, TableRight = 2 };
    // Takes a new token and holds its row on db's connection; false (token 0) when it cannot,
    // and then missing tells which rights were refused (Nothing for any other refusal).
    bool begin(QSqlDatabase& db, int* missing = nullptr);
    // Lets the row go: from here on the token is not live. Before the connection closes.
    void end();
    qint64 token() const { return m_token; }
    // Whether the holder of token lives; a question the engine does not answer counts as yes.
    static bool isLive(QSqlDatabase& db, qint64 token);

private:
    unsigned int m_transaction = 0; // the transaction holding the row, while one is held
    qint64 m_token = 0;
};

#endif // GVMAILERPRESENCE_H
