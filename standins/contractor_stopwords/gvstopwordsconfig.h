#ifndef GVSTOPWORDSCONFIG_H
#define GVSTOPWORDSCONFIG_H

#include <QString>
#include <QStringList>

#if defined(GV_BUILD_CONTRACTOR_STOPWORDS)
#define GVSTOPWORDS_EXPORT Q_DECL_EXPORT
#else
#define GVSTOPWORDS_EXPORT Q_DECL_IMPORT
#endif

// What a name check compares: the name texts, the unit whose table holds the names, and where
// the similar names found go.
struct GVStopwordsConfig
{
    static constexpr int DefaultLimit = 10;

    bool exact = false;
    int mode = 1;
    int limit = DefaultLimit;
    int maxLength = 50;
    QString text1;
    QString text2;      // the last name to check
    QString text3;
    QString text4;      // the unit whose table is searched
    QStringList* result = nullptr;
};

#endif // GVSTOPWORDSCONFIG_H
