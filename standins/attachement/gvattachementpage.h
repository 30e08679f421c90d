#ifndef GVATTACHEMENTPAGE_H
#define GVATTACHEMENTPAGE_H

#include <QWidget>

#include <memory>

class GVMail;
class QPushButton;
class QTableWidget;

// The attachment page of a message window. For a message being written it lists the files of
// GV_MAIL_ATTACHEMENT (name and size), adds files chosen in a file dialog and removes them; the
// changes are stored with the message (store()). For a stored sent or received message it lists
// the files the message carries once the page is shown, and decodes one only to save it. Reached
// by name by the mail unit.
class GVAttachementPage : public QWidget
{
    Q_OBJECT
public:
    GVAttachementPage(QWidget* parent, bool readOnly);
    ~GVAttachementPage() override;

    QTableWidget* table() const;
    QPushButton* addButton() const;
    QPushButton* removeButton() const;
    QPushButton* saveButton() const;

public slots:
    // Shows the attachments of a stored message (none for an id of 0 or below); the page of a
    // stored sent or received message reads them when first shown, unless given the message.
    void setMailId(int mailId);
    // The message its window read: the page of a stored sent or received message lists its files
    // without reading the message again.
    void setMail(GVMail* mail);
    // Writes the added and removed files of the message with that id; false when the database
    // refused, with the reason added to the open transaction's errors.
    bool store(int mailId);
    QStringList fileNames() const;
    void onAdd();
    void onRemove();
    void onSave();

signals:
    // The list of a message being written changed: the message has unsaved changes.
    void changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The files, read when first needed.
    void load() const;
    void fill() const;

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVATTACHEMENTPAGE_H
