#ifndef GVCONTACTUNIT_H
#define GVCONTACTUNIT_H

#include "gvcontactglobal.h"
#include "gvunit.h"

// Contacts with contractors and their representatives: the history the representative list opens
// and the new contact it starts. The library also brings the small units the representatives
// lean on (links to contractors, telephones, e-mail addresses, telephone types).
class GVCONTACT_EXPORT GVContactUnit : public GVUnit
{
    Q_OBJECT
public:
    enum Type { Contractor = 0, Representative = 1 };

    GVContactUnit();
    ~GVContactUnit() override;

    // Opens a new contact record for the given contractor or representative.
    void newContact(int id, Type type, int campaign);
    int lastContactId() const;
    Type lastContactType() const;

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;

public:
    GVEditWindow* editWindowConstructorCall(GVUnit* unit, GVFindWindow* fw, int id, QWidget* parent,
                                            const char* name) override;

private:
    void stampNewContact(GVEditWindow* ew);
    // The contact the window saves first belongs to the contractor or representative `id`.
    void giveOwner(GVEditWindow* ew, const QString& column, int id);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVCONTACTUNIT_H
