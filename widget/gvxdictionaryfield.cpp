/*
 * Shows the values of one dictionary in a drop-down list and keeps the shown text in step with a
 * bound database field. Naming a dictionary reads its values into the list; afterwards a change of
 * the field comes in through dbFieldValueChanged and ends in setText, which finds or adds the
 * entry. The dictionary has to be named before a value is set, because filling clears the list and
 * selects its first entry. The foreign id is kept apart from the shown text and is passed on to
 * the field's join field.
 */
#include "gvxdictionaryfield.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbfieldforeignid.h"
#include "gvsqlquery.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>

GV_REGISTER_WIDGET(GVXDictionaryField)

struct GVXDictionaryField::Private
{
    QHBoxLayout* layout = nullptr;
    QComboBox* cbox = nullptr;
    // Becomes null when the field is destroyed, so it is tested before use.
    QPointer<GVDbField> field;
    int foreignId = -1;
    // Index of the entry added to show a stored text the dictionary no longer has; -1 without.
    int extra = -1;
    QString dictName;
};

GVXDictionaryField::GVXDictionaryField(QWidget* parent, const char* name)
    : QWidget(parent), d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    d->layout = new QHBoxLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->cbox = new QComboBox(this);
    d->cbox->setObjectName(QStringLiteral("cbox"));
    d->cbox->setEditable(false);
    d->layout->addWidget(d->cbox, 1);
    connect(d->cbox, qOverload<int>(&QComboBox::activated), this, &GVXDictionaryField::currentChanged);
    setFocusProxy(d->cbox);
}

GVXDictionaryField::~GVXDictionaryField() = default;

QString GVXDictionaryField::dictName() const
{
    return d->dictName;
}

void GVXDictionaryField::setDictName(const QString& name)
{
    fillCombos(name);
    d->dictName = name;
}

void GVXDictionaryField::popupDictionaryEdit()
{
    d->cbox->setFocus();
}

int GVXDictionaryField::foreignId() const
{
    return d->foreignId;
}

void GVXDictionaryField::setForeignId(int id)
{
    d->foreignId = id;
    if (d->field && d->field->joinField())
        d->field->joinField()->setForeignId(id);
}

void GVXDictionaryField::setDbField(GVDbField* field, GVAppWindow* app)
{
    GVAppWindow::set(app);
    d->field = field;
    if (!field)
        return;
    field->setWidget(this);
    GVXBinding::listen(field, this);
}

// With entries A and B at rows 0 and 1, the text C is appended at row 2 and extra becomes 2; a
// later D overwrites row 2 instead of adding row 3. The match is exact and case-sensitive, so b
// counts as missing too. In an empty list the text is dropped.
void GVXDictionaryField::setText(const QString& txt)
{
    const int i = d->cbox->findText(txt, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0) {
        d->cbox->setCurrentIndex(i);
        return;
    }
    if (d->cbox->count() == 0)
        return;
    // A stored value the dictionary no longer has is shown as an entry of its own, so the
    // dictionary's values all stay choosable.
    if (d->extra < 0) {
        d->cbox->addItem(txt);
        d->extra = d->cbox->count() - 1;
    } else {
        d->cbox->setItemText(d->extra, txt);
    }
    d->cbox->setCurrentIndex(d->extra);
}

QString GVXDictionaryField::getText() const
{
    return d->cbox->count() ? d->cbox->currentText() : QString();
}

void GVXDictionaryField::currentChanged(int)
{
}

void GVXDictionaryField::idChanged(int)
{
}

void GVXDictionaryField::fillCombos(QString name)
{
    d->cbox->clear();
    // The clear removed the added entry as well; an old index kept here would make setText
    // overwrite a dictionary value.
    d->extra = -1;
    if (!GVAppWindow::get())
        return;
    GVSqlQuery q(QStringLiteral("SELECT DICTIONARY_VALUE,B.ID FROM GV_META_DICTIONARY A,GV_META_DICTIONARY_VALUE B "
                                "WHERE B.ID_META_DICTIONARY=A.ID AND A.DICTIONARY_NAME='")
                 + GVSqlQuery::quote(name) + QLatin1Char('\''));
    while (q.isActive() && q.next())
        d->cbox->addItem(q.value(0).toString());
    d->cbox->setCurrentIndex(d->cbox->count() ? 0 : -1);
}

void GVXDictionaryField::dbFieldValueChanged(QVariant value, const QString& name, QDialog*)
{
    if (GVXBinding::shows(d->field, name))
        setText(value.toString());
}

QVariant GVXDictionaryField::dataValue() const { return QVariant(getText()); }
void GVXDictionaryField::setDataValue(const QVariant& value) { setText(value.toString()); }
void GVXDictionaryField::setDataField(GVDbField* field) { setDbField(field, GVAppWindow::get()); }
GVDbField* GVXDictionaryField::dataField() const { return d->field; }
void GVXDictionaryField::setDataReadOnly(bool readOnly) { d->cbox->setEnabled(!readOnly); }
// Read-only is the list's disabled state and nothing more, so a disabled parent widget makes this
// true as well.
bool GVXDictionaryField::isDataReadOnly() const { return !d->cbox->isEnabled(); }
