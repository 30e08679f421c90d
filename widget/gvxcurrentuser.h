/*
 * Presents a user id as a name and offers that id to data code through GVDataItem. The constructor
 * already fills in the logged user, so setForeignId is needed only for somebody else.
 */
#ifndef GVXCURRENTUSER_H
#define GVXCURRENTUSER_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include <QPointer>
#include <QLineEdit>
#include <memory>

class GVDbField;

// Shows the logged user's name, or the name of the user chosen by id.
class GVAPPF_EXPORT GVXCurrentUser : public QLineEdit, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
    Q_PROPERTY(bool hidden READ getHidden WRITE setHidden RESET resetHidden)
public:
    explicit GVXCurrentUser(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXCurrentUser() override;

    void perform();
    int getForeignId() const;
    void setForeignId(int id);
    bool getHidden() const;
    // Hides the QWidget method of the same name, which is not virtual: a call through a QWidget
    // pointer changes the visibility but not the stored flag.
    void setHidden(bool hidden);
    void resetHidden();


    // GVDataItem
    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;
private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXCURRENTUSER_H
