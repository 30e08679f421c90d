#ifndef GVTESTHOST_H
#define GVTESTHOST_H

#include <QMap>
#include <QStringList>

class GVAppWindow;

// The application window as a host sets it up before init: role map and logged user.
class GVTestHost
{
public:
    GVTestHost();
    ~GVTestHost();

    GVAppWindow* app() const { return m_app; }
    // Grants "BROWSE", "EDIT", "INSERT" and "DELETE" on each unit.
    void grantAll(const QStringList& units);
    void grant(const QString& unit, const QStringList& actions);
    // Inserts a user into GV_USER and makes it the logged user; returns its id.
    int loginNewUser(const QString& name);

private:
    GVAppWindow* m_app;
    QMap<QString, QStringList> m_roles;
};

#endif // GVTESTHOST_H
