/*
 * Shows a user name in a line edit and keeps the matching id. perform takes both from the
 * application window for the logged user, while setForeignId looks up the name of a given id in
 * the database. The id -1 leads back to perform.
 */
#include "gvxcurrentuser.h"
#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvwidgetregistry.h"

#include <QSqlQuery>

struct GVXCurrentUser::Private
{
    int userId = -1;
    // Kept apart from the widget's visibility, because Qt also reports a widget as invisible while
    // its parent is not shown.
    bool hidden = false;
    QPointer<GVDbField> field;
};

GVXCurrentUser::GVXCurrentUser(QWidget* parent, const char* name)
    : QLineEdit(parent)
    , d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    perform();
}

GVXCurrentUser::~GVXCurrentUser() = default;

void GVXCurrentUser::perform()
{
    // Without an application window (the form designer) there is no logged user to show.
    if (!GVAppWindow::get())
        return;
    setText(GVAppWindow::getLoggedUserName());
    d->userId = GVAppWindow::getLoggedUserId();
}

int GVXCurrentUser::getForeignId() const
{
    return d->userId;
}

void GVXCurrentUser::setForeignId(int id)
{
    d->userId = id;
    // -1 asks for the logged user; perform then replaces it with the real id, provided there is an
    // application window.
    if (id == -1) {
        perform();
        return;
    }
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT NAME FROM GV_USER WHERE ID = ?"));
    q.addBindValue(id);
    // A failed query and an unknown id end alike: the text says so, and the id stays as given.
    if (q.exec() && q.next())
        setText(q.value(0).toString());
    else
        setText(QStringLiteral("No such user"));
}

bool GVXCurrentUser::getHidden() const
{
    return d->hidden;
}

void GVXCurrentUser::setHidden(bool hidden)
{
    d->hidden = hidden;
    setVisible(!hidden);
}

void GVXCurrentUser::resetHidden()
{
    setHidden(false);
}

GV_REGISTER_WIDGET(GVXCurrentUser)

QVariant GVXCurrentUser::dataValue() const
{
    return QVariant(getForeignId());
}

void GVXCurrentUser::setDataValue(const QVariant& value)
{
    // A value that is no number becomes 0, which is looked up as an id and does not select the
    // logged user.
    setForeignId(value.toInt());
}

void GVXCurrentUser::setDataField(GVDbField* field)
{
    // Just remembered for dataField; no signal is connected and nothing is written to the field
    // here.
    d->field = field;
}

GVDbField* GVXCurrentUser::dataField() const
{
    return d->field;
}

void GVXCurrentUser::setDataReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
}

bool GVXCurrentUser::isDataReadOnly() const
{
    return isReadOnly();
}
