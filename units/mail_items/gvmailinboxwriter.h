#ifndef GVMAILINBOXWRITER_H
#define GVMAILINBOXWRITER_H

#include <QList>
#include <QObject>
#include <memory>

class GVMail;

// Stores received messages in raw form on a thread of its own, over its own connection to the
// application's database, one transaction per slice of messages: writing and committing a large
// message never holds the window. Each outcome comes back as stored() on the owner's thread,
// in the order the messages were given. Internal to the mail unit.
class GVMailInboxWriter : public QObject
{
    Q_OBJECT
public:
    GVMailInboxWriter();
    // Waits for the slice in work; messages not written yet are neither written nor reported.
    ~GVMailInboxWriter() override;

    // The message is read, never changed or freed, until stored() names it.
    void store(GVMail* mail, int folderId, int accountId, int userId);

signals:
    void stored(GVMail* mail, bool ok);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILINBOXWRITER_H
