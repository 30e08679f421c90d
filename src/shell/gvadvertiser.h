#ifndef GVADVERTISER_H
#define GVADVERTISER_H

#include "gvglobal.h"
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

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

    int staticIndex() const { return m_staticIndex; }
    int downloadIndex() const { return m_downloadIndex; }
    QString lastShown() const { return m_lastShown; }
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

    QString m_listText;
    int m_staticIndex = 1;
    int m_downloadIndex = 1;
    QString m_lastShown;
    QTimer* m_timer = nullptr;
    QNetworkAccessManager* m_net = nullptr;
    QPointer<QNetworkReply> m_reply;
    QStringList m_toFetch;
};

#endif // GVADVERTISER_H
