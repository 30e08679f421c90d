#ifndef GVFORMMANAGER_H
#define GVFORMMANAGER_H

#include "gvglobal.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

class GVDbField;
class QSqlRecord;
class QWidget;

// Puts values into form widgets, reads them back and binds widgets to fields, choosing by the
// widget's class: data-aware classes are tested before the plain Qt classes they derive from.
// Widget classes that live elsewhere in the framework are reached through their meta-objects,
// so their value operations are slots or Q_INVOKABLE.
class GVAPPF_EXPORT GVFormManager : public QObject
{
    Q_OBJECT
public:
    explicit GVFormManager(QObject* parent = nullptr, const char* name = nullptr);

    static void setWidgetValue(QObject* widget, const QVariant& value);
    // Invalid for a widget class that is not handled.
    static QVariant getWidgetValue(QObject* widget);
    void setWidgetDbField(QWidget* widget, GVDbField* field);
    // Current value of the generator <table>_gen, -1 when there is none.
    static int getLastId(QString table);

    // Attribute widgets store their ticks themselves, once the record's id is known.
    static bool isAttributeWidget(const QObject* widget);
    static void saveAttributes(QObject* widget, int id);

public slots:
    void fillFromRecord(const QSqlRecord* rec, const QHash<QString, QWidget*> map);
    void addToolTip(QWidget* widget, const QString& text);
    void setIcon(QWidget* widget, const QString& ficon);
    void setMaxLength(QWidget* widget, int max_length);
    QDate PopupCalendarGetDate(QWidget* widget);
    QDate PopupCalendarGetDate(QWidget* widget, const QDate& day);
};

#endif // GVFORMMANAGER_H
