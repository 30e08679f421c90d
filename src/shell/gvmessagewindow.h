/*
 * Declares a window whose showWindow() loads, fills and raises it in one call, while init() and
 * addStandardActions() can also be called one by one, in that order. The widgets found in the form
 * are kept behind d, out of this header.
 */
#ifndef GVMESSAGEWINDOW_H
#define GVMESSAGEWINDOW_H

#include "gvmainwindow.h"
#include "gvmessage.h"

#include <memory>

class GVMessageWindowPrivate;

// Window showing one user message, built from "ui/messagewindow.ui".
class GVAPPF_EXPORT GVMessageWindow : public GVMainWindow
{
    Q_OBJECT
public:
    GVMessageWindow(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVMessageWindow() override;

    virtual void showWindow(const GVMessage& message);
    void hideInfo();
    void showInfo();
    void addMiddleWidget(QWidget* widget);
    void addBottomWidget(QWidget* widget);
    GVMessage message() const;

public slots:
    void init(const GVMessage& mesg, const QString& uiFileName = QString(),
              const QString& scriptFileName = QString());
    void addStandardActions();

signals:
    // Emitted on closing, through the connection made in init().
    void read();

private slots:
    void onOkClicked();

private:
    void setInfoVisible(bool visible);
    std::unique_ptr<GVMessageWindowPrivate> const d;
};

#endif // GVMESSAGEWINDOW_H
