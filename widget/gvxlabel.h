#ifndef GVXLABEL_H
#define GVXLABEL_H

#include "gvglobal.h"
#include <QLabel>

// A label that forms fill through setText and that can be hidden through a designable property.
class GVAPPF_EXPORT GVXLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(bool hidden READ getHidden WRITE setHidden RESET resetHidden)
public:
    explicit GVXLabel(QWidget* parent = nullptr, const char* name = nullptr);
    GVXLabel(const QString& text, QWidget* parent = nullptr, const char* name = nullptr);

    bool getHidden() const;
    // Virtual so that a form filling any label reaches a subclass's own text handling.
    virtual void setText(const QString& text);

public slots:
    void setHidden(bool hidden);
    void resetHidden();

private:
    bool m_hidden = false;
};

#endif // GVXLABEL_H
