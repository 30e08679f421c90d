#ifndef GVENCODEMENU_H
#define GVENCODEMENU_H

#include "gvmailitemsglobal.h"

#include <QMap>
#include <QMenu>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>

#include <memory>

class GVMainWindow;
class QLabel;

// The character sets a message can be written in. The message's encoding label shows the choice,
// and the choice is remembered as the encoding of later new messages.
class GVMAILITEMS_EXPORT GVEncodeMenu : public QMenu
{
    Q_OBJECT
public:
    explicit GVEncodeMenu(GVMainWindow* window);
    ~GVEncodeMenu() override;

    // The codec name of an item id; empty for an unknown id.
    QString codecOf(int id) const;
    int lastChecked() const;

public slots:
    virtual void onActivated(int id);

protected:
    // Appends one checkable item and maps its id to a new pair; returns the id.
    int addEncoding(const QString& label, const QString& codec);
    QAction* actionOf(int id) const;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVENCODEMENU_H
