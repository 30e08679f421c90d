/*
 * Looks up the typed barcode in the database when Return is pressed on a non-empty field, and
 * reports in two steps through the overloaded done() signal: the code first, the record id once
 * the query has run.
 */
#include "gvxwarehouselaseredit.h"

#include "gvappwindow.h"
#include "gvmessagebox.h"
#include "gvwidgetregistry.h"

#include <QSqlError>
#include <QSqlQuery>

GV_REGISTER_WIDGET(GVXWarehouseLaserEdit)

struct GVXWarehouseLaserEdit::Private
{
    bool showWarning = false;
};

GVXWarehouseLaserEdit::GVXWarehouseLaserEdit(QWidget* parent, const char* name)
    : GVXLineEdit(parent, name)
    , d(std::make_unique<Private>())
{
    setShowWarning(false);
    connect(this, &QLineEdit::returnPressed, this, &GVXWarehouseLaserEdit::onReturnPressed);
}

GVXWarehouseLaserEdit::~GVXWarehouseLaserEdit() = default;

void GVXWarehouseLaserEdit::setFocus()
{
    selectAll();
    QWidget::setFocus();
}

void GVXWarehouseLaserEdit::setShowWarning(bool b)
{
    d->showWarning = b;
}

void GVXWarehouseLaserEdit::resetShowWarning()
{
    setShowWarning(false);
}

bool GVXWarehouseLaserEdit::getShowWarning() const
{
    return d->showWarning;
}

void GVXWarehouseLaserEdit::onReturnPressed()
{
    selectAll();
    const QString code = text();
    if (code.isEmpty())
        return;
    // Goes out before the lookup, so receivers get the text even when no record matches.
    emit done(code);
    int id = -1;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT GV_WAREHOUSE.ID FROM GV_WAREHOUSE WHERE GV_WAREHOUSE.BARCODE=?"));
    q.addBindValue(code);
    // A failed query also leaves id at -1, so receivers see it as an unknown code; only the trace
    // tells the two apart.
    if (q.exec() && q.next())
        id = q.value(0).toInt();
    else if (q.lastError().isValid())
        GV_TRACE(QStringLiteral("barcode lookup failed: ") + q.lastError().text());
    if (id < 0 && d->showWarning)
        GVMessageBox::warning(this, tr("Uwaga"), tr("Nie ma takiego towaru."));
    emit done(id);
}

