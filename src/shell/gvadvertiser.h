#ifndef GVADVERTISER_H
#define GVADVERTISER_H

#include "gvglobal.h"
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class GVXLinkLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Shows advertisement boards in link labels and changes the board every minute. Two boards are
// installed in adverts/static/; more are downloaded once at start from the server named in the
// settings (none when the setting is empty).
class GVAPPF_EXPORT GVAdvertiser : public QObject
{
    Q_OBJECT
public:
    GVAdvertiser(QObject* parent = nullptr, const char* name = nullptr, int intervalMs = 60000);
    ~GVAdvertiser() override;

    static QByteArray marker(); // 8 characters at the start of every board's trailer
    static constexpr int TrailerSize = 512;
    // A board file: payload, then a 512-byte trailer "marker|length|address|".
    static bool isValidBoard(const QString& file);
    static QByteArray makeBoard(const QByteArray& payload, const QString& address);
    static QString serverBase();

    int staticIndex() const;
    int downloadIndex() const;
    QString lastShown() const;
    bool downloadPending() const;

public slots:
    void showAdvert(GVXLinkLabel* label);

signals:
    void advertTimeout();
    void downloadFinished();

private slots:
    void updateAdverts();
    void listFinished();
    void boardFinished();

private:
    int nextDownloaded();
    void fetchNext();

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVADVERTISER_H
