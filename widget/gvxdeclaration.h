#ifndef GVXDECLARATION_H
#define GVXDECLARATION_H

#include "gvdataitem.h"
#include "gvglobal.h"

#include <QDomElement>
#include <QList>
#include <QPixmap>
#include <QTabWidget>
#include <QVariant>

#include <memory>

class GVAppWindow;
class GVDbField;
class QDialog;
class QDomDocument;
class QPainter;
class QPrinter;
class QScrollArea;

// A paper form on screen: one tab per scanned page, with input fields placed over the page
// image where the paper has its boxes. A script named by the declaration file recomputes fields
// after every edit; printing lays the field values over the page images.
class GVAPPF_EXPORT GVXDeclaration : public QTabWidget, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
public:
    explicit GVXDeclaration(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXDeclaration() override;

    // The most recently constructed declaration, or null.
    static GVXDeclaration* get();

    void setDeclaration(QString fileName, bool printOnly = false, double reserved = 0);
    void parseDeclaration(bool paint);
    void parsePage(QDomElement page);
    void addWidget(QScrollArea* view, QString type, int x, int y, int w, int h, const QString& name,
                   const QString& subtype, int chars);

    // Value of the field with that object name (UTF-8); the integer 0 when there is none.
    QVariant getWidgetValue(const char* name);
    // The value as painted: the shown amount text, a line edit's text, a spin box's integer.
    QVariant getWidgetValue(QObject* widget);
    void setWidgetValue(const QString& name, QVariant value);
    void clearDeclaration();

    int getDpi() const;
    void setDpi(int dpi);
    bool getExecuteScript() const;
    void setExecuteScript(bool on);
    QList<QPixmap> getPages() const;

    bool initializeJS();
    bool destroyJS();
    void executeScript();
    void fillPage(QDomElement page);
    void fillPageFromVTable(QDomElement page);
    // Lays every page of the declaration, with the current field values, on a printer the
    // caller has set up; false when nothing could be painted.
    bool printPages(QPrinter* printer);

    void setDbField(GVDbField* f, GVAppWindow* app);

    // GVDataItem: a declaration holds no record value of its own.
    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;

public slots:
    void formChanged();
    void dbFieldValueChanged(QVariant val, const QString& name, QDialog* dialog);

signals:
    void signalFormChanged();

private slots:
    void print();

private:
    struct Private;
    std::unique_ptr<Private> const d;

    QWidget* findField(const QString& name) const;
    bool readDocument(QDomDocument& doc) const;
    void removePages();
    void paintFields(QPainter& painter, const QDomElement& page, QWidget* tab, double s);
};

#endif // GVXDECLARATION_H
