#ifndef GVMAINWINDOW_H
#define GVMAINWINDOW_H

#include "gvglobal.h"
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QToolBar;
class CloseEventListener;
class GVMainWindowPrivate;

// Base of every window: a QObject that owns one QMainWindow built from a .ui file, placed either as
// a page of the main window's "MAINTAB" or as a top-level window. Closed windows are deleted when
// the next window is constructed.
class GVAPPF_EXPORT GVMainWindow : public QObject
{
    Q_OBJECT
public:
    explicit GVMainWindow(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVMainWindow() override;

    QString windowType() const;
    void setWindowType(const QString& type);
    bool getClosed() const;
    void setDestroy(bool v);
    void setQtMainWindow(QMainWindow* w);

    QToolBar* getToolBar(const QString& name) const;
    QToolBar* addToolBar(const QString& name);
    QAction* getAction(const QString& name) const;
    void addAction(const QString& toolBar, const QString& name, const QPixmap& icon, const QString& text,
                   const QKeySequence& accel, QObject* receiver, const char* slot);
    void addAction(const QString& toolBar, const QString& name, const QPixmap& icon, const QString& text,
                   const QKeySequence& accel);
    int getToolBarNum() const;
    int getActionNum(const QString& name) const;

    // Settings key of this window's geometry: root + class name + ":" + unit name.
    QString geometryKey() const;
    // A tool bar picture from its file, read once: a QIcon made from a file reads and decodes
    // the image there and then, and every window opened makes its tool bars anew.
    static QIcon icon(const QString& file);

public slots:
    void init(const QString& uiFname = QString(), const QString& jFname = QString());
    virtual void initQt(const QString& uiFname);
    virtual void onDestroy();
    virtual void closeNow();
    void show(bool maximized = false);
    void setCaption(const QString& caption);
    QMainWindow* getQtMainWindow() const;
    QString unitName() const;
    void setUnitName(const QString& v);
    bool mustClose() const;
    bool setClose(bool doClose = true);
    bool mustDestroy() const;

signals:
    void closed();

protected:
    // Clean-up of a particular kind of window when its QMainWindow is closed; runs after
    // onDestroy() and before the geometry is written. Window classes override it; the default
    // does nothing.
    virtual void closeCleanup();

    // Grows a top-level window by extra (never beyond the screen, frame included), so content
    // added after it was shown is seen whole where the screen allows; a window with no stored
    // geometry is centred again.
    void growBy(const QSize& extra);

    // Guarded: the QMainWindow may be deleted by Qt (delete-on-close, or with its parent).
    QPointer<QMainWindow> me_qt;

private:
    friend class CloseEventListener;
    QMargins frameMargins() const;
    QSize frameSize() const;
    QPoint framePos() const;
    void moveFrameTo(const QPoint& at);
    void fitToScreen();
    // Called by the listener when the window moved or resized: the frame may have become known.
    void frameChanged();
    void placeFirstTime();
    bool hasStoredGeometry() const;
    void centreOverMainWindow();
    void wrapToolBars();
    std::unique_ptr<GVMainWindowPrivate> const d;
};

#endif // GVMAINWINDOW_H
