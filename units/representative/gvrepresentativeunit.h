/*
 * Declares a unit that plugs into the GVUnit framework through overridden virtual methods and does
 * most of its work in Qt slots. Slots that take a GVFindWindow or GVEditWindow are handed the
 * window they concern, while data kept between calls sits behind an opaque pointer. The
 * application window arrives through initUnit(), so the constructor has to do without it.
 */
#ifndef GVREPRESENTATIVEUNIT_H
#define GVREPRESENTATIVEUNIT_H

#include "gvattributesetglobal.h"
#include "gvunit.h"

#include <memory>

class GVXDataTable;

// Representatives (contact persons) of contractors: list with details pane, record editor with
// telephones and e-mail addresses, links to contractors, contact history and attributes.
class GVREPRESENTATIVE_EXPORT GVRepresentativeUnit : public GVUnit
{
    Q_OBJECT
public:
    GVRepresentativeUnit();
    // Has to be defined where Private is a complete type, because std::unique_ptr deletes it
    // there.
    ~GVRepresentativeUnit() override;

    // Newly saved representatives are linked to this contractor; once: only the next one.
    void setAppendToContractor(int contractorId, bool once);
    int getAppendToContractor() const;
    void lostFocus(const QString& firstName, const QString& lastName);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    int initUnit(GVAppWindow* app);
    bool insertToProp(GVXPropTable* table, int row) override;
    void showEditWindow(GVFindWindow* fw = nullptr, int id = -1) override;
    bool canDelete(GVFindWindow* fw) override;
    void insertPosition();
    int initDb();
    void initSearch() override;
    void createCustomActions(GVEditWindow* ew);
    void onRecordSaved();
    bool canSave() override;
    void onCurrentChanged(GVFindWindow* fw, int id);
    void myFindWindowCreated(GVFindWindow* fw);
    void myFindWindowReady(GVFindWindow* fw);
    void onContactActivated();
    void onContrActivated();
    void onContactShowActivated();
    void contrFindWindowCreated(GVFindWindow* fw);
    void contFindWindowCreated(GVFindWindow* fw);
    void newRepr();
    void onNameLostFocusFirst();
    void onTextChanged(const QString& text);
    void onEWClosed();
    void onSelectorFilled(GVXDataTable* selector);
    void onAttr();
    void addFilters(GVFindWindow* fw) override;
    void addStandardActions() override;

private:
    int selectedRepresentative() const;
    void contReasonActionClicked(GVFindWindow* fw);
    void reasonActionClicked(GVFindWindow* fw);
    void loadDetails(GVFindWindow* fw, int id);

    struct Private;
    // The const applies to the pointer, which cannot be reseated after construction; the data in
    // Private stays changeable, even from const methods.
    std::unique_ptr<Private> const d;
};

#endif // GVREPRESENTATIVEUNIT_H
