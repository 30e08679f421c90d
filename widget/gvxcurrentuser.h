#ifndef GVXCURRENTUSER_H
#define GVXCURRENTUSER_H

#include "gvglobal.h"
#include <QLineEdit>

// Shows the logged user's name, or the name of the user chosen by id.
class GVAPPF_EXPORT GVXCurrentUser : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool hidden READ getHidden WRITE setHidden RESET resetHidden)
public:
    explicit GVXCurrentUser(QWidget* parent = nullptr, const char* name = nullptr);

    void perform();
    int getForeignId() const;
    void setForeignId(int id);
    bool getHidden() const;
    void setHidden(bool hidden);
    void resetHidden();

private:
    int m_userId = -1;
    bool m_hidden = false;
};

#endif // GVXCURRENTUSER_H
