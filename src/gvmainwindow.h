/*
 * Carries the state kept beside a Qt window: unit name, window type and flags for closing and
 * destruction. The setters only record values, so acting on mustClose and mustDestroy is left to
 * the code that asks.
 */
#ifndef GVMAINWINDOW_H
#define GVMAINWINDOW_H

#include "gvglobal.h"
#include <QObject>
#include <QPointer>
#include <QString>

class QMainWindow;

// Base of every window: a QObject that owns one QMainWindow built from a .ui file.
class GVAPPF_EXPORT GVMainWindow : public QObject
{
    Q_OBJECT
public:
    explicit GVMainWindow(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVMainWindow() override;

    QMainWindow* getQtMainWindow() const;
    void setQtMainWindow(QMainWindow* w);

    QString windowType() const { return m_windowType; }
    void setWindowType(const QString& type) { m_windowType = type; }

    bool getClosed() const { return m_closed; }
    void setDestroy(bool v) { m_destroy = v; }

public slots:
    QString unitName() const { return m_unitName; }
    void setUnitName(const QString& v) { m_unitName = v; }
    bool mustClose() const { return m_close; }
    // Returns the previous flag so a caller can put it back: after setClose(), setClose(false)
    // returns true.
    bool setClose(bool doClose = true)
    {
        const bool old = m_close;
        m_close = doClose;
        return old;
    }
    bool mustDestroy() const { return m_destroy; }

signals:
    void closed();

protected:
    // Deleted by the destructor, so a window still held here must not be deleted elsewhere.
    QMainWindow* me_qt = nullptr;

private:
    QString m_unitName;
    QString m_windowType;
    bool m_close = false;
    bool m_destroy = false;
    bool m_closed = false;
};

#endif // GVMAINWINDOW_H
