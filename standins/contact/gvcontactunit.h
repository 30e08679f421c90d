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
    bool canSave() override;
    // "Nowy" in the history files the contact under the history's person, "Nowy" anywhere else
    // under nobody; an open contact window still empty is handed over to that owner, one with
    // typing in it keeps its owner and its text.
    void showEditWindow(GVFindWindow* fw = nullptr, int id = -1) override;

    // The contact history of the contractor or representative `id` (type: a Type value): a list
    // of its own, never the register the menu opens, titled with `whose`. "Nowy" there makes a
    // contact of that person. The caller narrows the list to the person's contacts: a new list
    // in its handler of findWindowCreated, before the first query; an open history is brought to
    // the front, handed over to the person and narrowed again by the caller. Reached by name too.
    GVFindWindow* showHistory(int type, int id, const QString& whose);

public:
    GVEditWindow* editWindowConstructorCall(GVUnit* unit, GVFindWindow* fw, int id, QWidget* parent,
                                            const char* name) override;

private:
    struct Owner;
    void stampNewContact(GVEditWindow* ew);
    // A new contact for owner in the open contact window or a new one.
    void showNewContact(GVFindWindow* fw, const Owner& owner);
    // The contact window's new contact belongs to owner from now on; its title says whose.
    void setOwner(GVEditWindow* ew, const Owner& owner);
    Owner ownerOf(const GVEditWindow* ew) const;
    // Names the owner in the contact the window has just inserted, inside its save.
    void writeOwner(GVEditWindow* ew);
    // The contact window open now (the one the framework would bring to the front), or null.
    GVEditWindow* openEditWindow();
    // Whether fw is the history open now (not the register, not a list closed meanwhile).
    bool isHistory(const GVFindWindow* fw) const;

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVCONTACTUNIT_H
