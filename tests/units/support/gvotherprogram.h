#ifndef GVOTHERPROGRAM_H
#define GVOTHERPROGRAM_H

#include <QSqlDatabase>
#include <QString>

// Another program's connection to the test database: a connection of its own, closed and
// forgotten when this goes out of scope.
class GVOtherProgram
{
public:
    GVOtherProgram() : m_db(QSqlDatabase::cloneDatabase(QSqlDatabase::database(), name())) { m_db.open(); }
    ~GVOtherProgram()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name());
    }
    GVOtherProgram(const GVOtherProgram&) = delete;
    GVOtherProgram& operator=(const GVOtherProgram&) = delete;

    QSqlDatabase& db() { return m_db; }

private:
    static QString name() { return QStringLiteral("other-program"); }
    QSqlDatabase m_db;
};

#endif // GVOTHERPROGRAM_H
