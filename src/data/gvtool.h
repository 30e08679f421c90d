#ifndef GVTOOL_H
#define GVTOOL_H

#include "gvglobal.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

// Static helpers for units and widgets: relation check before a delete, generator values,
// the phonetic key of Polish words, small comma-list parsers and child listings.
class GVAPPF_EXPORT GVTool
{
public:
    // True when "SELECT COUNT(*) " + tail + id counts nothing; otherwise shows caption/message.
    static bool checkRelation(int id, const QString& tail, const QString& caption, const QString& message);
    // Moves the generator by step and returns its new value.
    static int genId(const QString& generator, int step);
    static QString prepareWordV2(const QString& word);
    static void splitFields(const QString& text, QStringList* list);
    static QList<int> parseComa(const QString& text);
    static QMap<int, QStringList> parseMap(const QString& text);
    static QStringList listChildren(const QObject* o, bool recursive);
    static QList<QWidget*> listChildrenWidgets(QObject* o, bool recursive);
    static void printChildren(const QObject* o, bool recursive);
};

#endif // GVTOOL_H
