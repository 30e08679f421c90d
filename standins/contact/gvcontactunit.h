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

    // The contact history of the contractor or representative `id`: a list of its own, never the
    // register the menu opens, titled with `whose`. "Nowy" there makes a contact of that person.
    // The caller narrows the list to the person's contacts: a new list in its handler of
    // findWindowCreated, before the first query; an open history is brought to the front, handed
    // over to the person and narrowed again by the caller.
    GVFindWindow* showHistory(Type type, int id, const QString& whose);

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
    bool canSave() override;
    void showEditWindow(GVFindWindow* fw = nullptr, int id = -1) override;

public:
    GVEditWindow* editWindowConstructorCall(GVUnit* unit, GVFindWindow* fw, int id, QWidget* parent,
                                            const char* name) override;

private:
    void stampNewContact(GVEditWindow* ew);
    // The contact the window saves first belongs to the contractor or representative `id`.
    void giveOwner(GVEditWindow* ew, Type type, int id);
    // Whether fw is the history open now (not the register, not a list closed meanwhile).
    bool isHistory(const GVFindWindow* fw) const;

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVCONTACTUNIT_H
