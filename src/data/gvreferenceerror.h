#ifndef GVREFERENCEERROR_H
#define GVREFERENCEERROR_H

#include "gvglobal.h"

#include <QString>

class QSqlError;

// What a statement refused by one of the database's reference checks tells: a row written that
// names a record which is gone (deleted, also by another program meanwhile), or a record deleted
// while rows still name it. A reference is checked through a column of its own beside the key
// ("REF_" and the key's name); column() is the key as the program knows it.
class GVAPPF_EXPORT GVReferenceError
{
public:
    enum Kind {
        None,       // not a reference check's refusal
        NamesGone,  // the written row names a record that is not there
        StillNamed  // the deleted record is still named by rows of table()
    };

    explicit GVReferenceError(const QSqlError& error);
    // The engine's text, as a failed statement's error or an error list keeps it.
    explicit GVReferenceError(const QString& text);

    // Whether a table's column is one of the check columns the database keeps beside a key: its
    // triggers alone write them, the program neither reads nor writes them.
    static bool isCheckColumn(const QString& column);

    Kind kind() const { return m_kind; }
    bool isReference() const { return m_kind != None; }
    // The refusing foreign key's name, as the database's catalogue holds it.
    QString constraint() const { return m_constraint; }
    // The table whose row names the record: the written row's for NamesGone, the naming rows'
    // for StillNamed.
    QString table() const { return m_table; }
    // The key column of the written row that names nothing (NamesGone only).
    QString column() const { return m_column; }
    // The key's value that named nothing (NamesGone), or the deleted record's id; -1 unknown.
    int id() const { return m_id; }

private:
    Kind m_kind = None;
    QString m_constraint;
    QString m_table;
    QString m_column;
    int m_id = -1;
};

#endif // GVREFERENCEERROR_H
