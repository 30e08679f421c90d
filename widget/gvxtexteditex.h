#ifndef GVXTEXTEDITEX_H
#define GVXTEXTEDITEX_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include <QWidget>
#include <memory>

class GVAppWindow;
class GVDbField;
class GVXTextEdit;

// Plain-text editor with a find pane below it that Ctrl+F opens. Forms bind, read and write it
// through the inner editor.
class GVAPPF_EXPORT GVXTextEditEx : public QWidget, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
public:
    enum PanemMode { PaneHidden = 0, PaneFind = 1, PaneReplace = 2 };
    Q_ENUM(PanemMode)

    explicit GVXTextEditEx(QWidget* parent = nullptr, const char* name = nullptr,
                           Qt::WindowFlags flags = Qt::WindowFlags());
    ~GVXTextEditEx() override;

    Q_INVOKABLE GVXTextEdit* getTextEdit() const;
    void setPaneMode(GVXTextEditEx::PanemMode mode);
    // Searches once from the text cursor; past the last match it starts again at the other end.
    bool find(bool forward);
    bool getCaseSensitive() const;
    void setCaseSensitive(bool on);
    bool getWholeWords() const;
    void setWholeWords(bool on);
    // Binding goes through the inner editor (getTextEdit()->setDbField).
    Q_INVOKABLE void setDbField(GVDbField* field, GVAppWindow* app);

    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;

private slots:
    void onXClicked();
    void onFindMode();
    void onReplaceMode();
    void onFindReturnPressed();
    void onUpClicked();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXTEXTEDITEX_H
