#ifndef GVXCONNECTOR_H
#define GVXCONNECTOR_H

#include "gvglobal.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>

// A frame that couples widgets of a form without code: the child named as director drives the
// children named as actors. Children are matched by object name once the form has built them.
class GVAPPF_EXPORT GVXConnector : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString directorWidgetName READ getDirectorWidgetName WRITE setDirectorWidgetName RESET resetDirectorWidgetName)
    Q_PROPERTY(QString actorWidgetNames READ getActorWidgetNames WRITE setActorWidgetNames RESET resetActorWidgetNames)
public:
    explicit GVXConnector(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXConnector() override;

    QString getDirectorWidgetName() const;
    void setDirectorWidgetName(const QString& name);
    void resetDirectorWidgetName();
    QString getActorWidgetNames() const;
    void setActorWidgetNames(const QString& names);
    void resetActorWidgetNames();

    bool eventFilter(QObject* object, QEvent* event) override;
    void addNewWidget(const QList<QWidget*>& list);

public slots:
    // Forgets the matched widgets; the name properties keep their texts.
    virtual void reset();
    virtual void directorAdd(QWidget* widget) = 0;
    virtual void actorAdd(QWidget* widget) = 0;
    virtual QWidget* getDirectorWidget() const;
    virtual QList<QWidget*> getActorWidget() const;
    virtual void setDirectorWidget(QWidget* widget);
    virtual void addActorWidget(QWidget* widget);

private slots:
    void scanChildren();

private:
    void scheduleScan();

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXCONNECTOR_H
