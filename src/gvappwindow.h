#ifndef GVAPPWINDOW_H
#define GVAPPWINDOW_H

#include "gvglobal.h"
#include "gvmainwindow.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

class GVAppWindowPrivate;

// The one application window of the process: the hub for units, access rights, the logged user,
// transactions, settings and the shared money and text helpers.
class GVAPPF_EXPORT GVAppWindow : public GVMainWindow
{
    Q_OBJECT
public:
    explicit GVAppWindow(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVAppWindow() override;

    static GVAppWindow* get();
    static void set(GVAppWindow* app);

    // Access rights and logged user.
    void setRole(const QMap<QString, QStringList>& roles);
    QMap<QString, QStringList> getRole() const;
    bool hasAccess(const QString& unit, const QString& action) const;
    void setLoggedUserId(int id);
    static int getLoggedUserId();
    static QString getLoggedUserName();
    static QString userName;

    // Database error list and transactions on the default connection.
    static QStringList* getDbErrorList();
    static void addDbError(const QString& error);
    static void clearDbErrorList();
    static bool isTransactionActive();

    // Settings root and database location.
    static QString getAppKey();
    static QString getDBPath();
    static QString getDBHost();
    static QString getFullDBPath();

    // Money, rounding, text and date helpers.
    static double round(double value);
    static QString doubleToMoney(double value);
    static QString doubleToMoney2(double value);
    static QString upper(const QString& text);
    void setSystemDate(const QDate& date);
    QDate systemDate() const;
    static QDate getSystemDate();
    static int getActualCirculatingYearIdFromSettings();
    static QDate getActualCirculatingYearDateFromSettings();

    static void startTransaction();

public slots:
    bool stopTransaction();
    void initPrivate();

protected:
    GVAppWindowPrivate* d = nullptr;
};

#endif // GVAPPWINDOW_H
