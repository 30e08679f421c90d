#ifndef GVXTEXTBROWSER_H
#define GVXTEXTBROWSER_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include <QPointer>
#include <QTextBrowser>
#include <memory>

class GVDbField;

// The start-page browser: HTML pages are read as ISO-8859-2, links of the "unit://" scheme are
// reported through customLinkClicked instead of being followed, and outside links open through
// the link wrapper.
class GVAPPF_EXPORT GVXTextBrowser : public QTextBrowser, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
    Q_PROPERTY(bool semiTransparent READ semiTransparent WRITE setSemiTransparent)
public:
    explicit GVXTextBrowser(QWidget* parent = nullptr);
    ~GVXTextBrowser() override;

    static QString unitLinkPrefix(); // "unit://", 7 characters

    bool semiTransparent() const;
    void setSemiTransparent(bool on);

    QVariant loadResource(int type, const QUrl& name) override;


    // GVDataItem
    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;
signals:
    void customLinkClicked(const QString& link);

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type = QTextDocument::UnknownResource) override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXTEXTBROWSER_H
