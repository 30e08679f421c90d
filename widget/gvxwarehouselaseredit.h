#ifndef GVXWAREHOUSELASEREDIT_H
#define GVXWAREHOUSELASEREDIT_H

#include "gvglobal.h"
#include "gvxlineedit.h"
#include <memory>

// Line editor for a barcode scanner that types the code and presses Return: reports the code and
// the id of the matching GV_WAREHOUSE record (-1 when none), and leaves the code selected so
// that the next scan replaces it.
class GVAPPF_EXPORT GVXWarehouseLaserEdit : public GVXLineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool showWarning READ getShowWarning WRITE setShowWarning RESET resetShowWarning)
public:
    explicit GVXWarehouseLaserEdit(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXWarehouseLaserEdit() override;

    bool getShowWarning() const;

    using GVXLineEdit::setFocus;

public slots:
    // Selects the whole code first, so that the next scan replaces it.
    void setFocus();
    void setShowWarning(bool b);
    void resetShowWarning();

signals:
    void done(int id);
    void done(const QString& s);

private slots:
    void onReturnPressed();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXWAREHOUSELASEREDIT_H
