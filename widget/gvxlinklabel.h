#ifndef GVXLINKLABEL_H
#define GVXLINKLABEL_H

#include "gvxlabel.h"
#include <memory>

// A label drawn as a link that opens its address on a click: web addresses in the configured web
// client or the desktop's handler, mail addresses in the configured mail client, the mail unit or
// the desktop's handler.
class GVAPPF_EXPORT GVXLinkLabel : public GVXLabel
{
    Q_OBJECT
    Q_PROPERTY(QString url READ getUrl WRITE setUrl RESET resetUrl)
public:
    explicit GVXLinkLabel(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXLinkLabel() override;
    GVXLinkLabel(const QString& text, QWidget* parent = nullptr, const char* name = nullptr);

    void setText(const QString& text) override;
    QString getUrl() const;
    void setUrl(const QString& url);
    void resetUrl();

    static void run(const QString& link);
    static int parse(const QString& link);
    static void runClient(const QString& command, const QString& link);
    static bool runLedgerClient(const QString& address);
    static void runWindowsClient(const QString& link);
    static void runMessage();

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void init();
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXLINKLABEL_H
