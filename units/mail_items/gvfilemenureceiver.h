#ifndef GVFILEMENURECEIVER_H
#define GVFILEMENURECEIVER_H

#include "gvmailitemsglobal.h"

#include <QObject>
#include <QPointer>

#include <memory>

class GVMailEditWindow;
class GVMainWindow;

// Carries the File menu's items to the window it serves: a message editor acts on all of them,
// a plain window only closes.
class GVMAILITEMS_EXPORT GVFileMenuReceiver : public QObject
{
    Q_OBJECT
public:
    explicit GVFileMenuReceiver(QObject* parent = nullptr, const char* name = nullptr);
    ~GVFileMenuReceiver() override;

public slots:
    void onSend();
    void saveMessageInOut();
    void saveMessageInDraft();
    void save();
    void saveAs();
    void saveInDir();
    void onClose();
    void setMainWindow(GVMainWindow* window);
    void setMailEditWindow(GVMailEditWindow* window);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVFILEMENURECEIVER_H
