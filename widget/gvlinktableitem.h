#ifndef GVLINKTABLEITEM_H
#define GVLINKTABLEITEM_H

#include "gvxtableitem.h"

#include <memory>

// A cell holding a web or mail address, shown at all times by a link label as its editor.
class GVAPPF_EXPORT GVLinkTableItem : public GVXTableItem
{
public:
    // align has no effect; the cell lays its label out itself.
    GVLinkTableItem(GVXTableBase* table, int align);
    ~GVLinkTableItem() override;

    QString text() const override;
    void setText(const QString& text) override;
    QWidget* createEditor() const override;
    QTableWidgetItem* clone() const override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVLINKTABLEITEM_H
