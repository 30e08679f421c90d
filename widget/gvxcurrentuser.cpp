#include "gvxcurrentuser.h"
#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvwidgetregistry.h"

#include <QSqlQuery>

GVXCurrentUser::GVXCurrentUser(QWidget* parent, const char* name)
    : QLineEdit(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    perform();
}

void GVXCurrentUser::perform()
{
    // Without an application window (the form designer) there is no logged user to show.
    if (!GVAppWindow::get())
        return;
    setText(GVAppWindow::getLoggedUserName());
    m_userId = GVAppWindow::getLoggedUserId();
}

int GVXCurrentUser::getForeignId() const
{
    return m_userId;
}

void GVXCurrentUser::setForeignId(int id)
{
    m_userId = id;
    if (id == -1) {
        perform();
        return;
    }
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT NAME FROM GV_USER WHERE ID = ?"));
    q.addBindValue(id);
    if (q.exec() && q.next())
        setText(q.value(0).toString());
    else
        setText(QStringLiteral("No such user"));
}

bool GVXCurrentUser::getHidden() const
{
    return m_hidden;
}

void GVXCurrentUser::setHidden(bool hidden)
{
    m_hidden = hidden;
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
    setForeignId(value.toInt());
}

void GVXCurrentUser::setDataField(GVDbField* field)
{
    m_field = field;
}

GVDbField* GVXCurrentUser::dataField() const
{
    return m_field;
}

void GVXCurrentUser::setDataReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
}

bool GVXCurrentUser::isDataReadOnly() const
{
    return isReadOnly();
}
