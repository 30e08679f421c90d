#include "gvtestenv.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtTest>

// The update files as the releases shipped them. A database runs an update file once, the first
// time its version line is met, and never again: a file changed after a release shipped it
// reaches new databases only, and the databases that took its first text keep that text's schema
// for good (references_0001.update was changed so, and references_0002.update had to bring those
// databases along). So a shipped file is never edited; a change of the schema, a fix of a shipped
// update's fault included, goes in a new file appended to order.update, written to bring both the
// databases that took the earlier text and those that did not to the same end, with its checksum
// (sha256sum) appended below. Until a release ships a new file, its line here follows its edits.
namespace {
struct Shipped {
    const char* file;
    const char* sha256;
};
const Shipped kShipped[] = {
    {"gvappf_0001.update", "7e0fb38c45d4187c09b3bd7cbe0621ab833b33c56d52cf0c1e1918948d506a2c"},
    {"lists_0001.update", "52e0377710968dda08898f9fdd58d620b84ff1aa7a9e887810546435ab9938f0"},
    {"shell_0001.update", "356dc39cc2dcfc03d78b49dbcdb276fea178f4e927936095af53912ab3fe05bd"},
    {"standins_0001.update", "ca701170460d16d78a4824cc9d1a452254d86dcbc9e4a7434daa713316e4fdba"},
    {"widgets_0001.update", "387c823abfb8653e4734c51b9e0f1b128dfec8ba83997ee926144eeee723601b"},
    {"attributes_0001.update", "9f659f377c43cb5211922d23217d7bac01be93b50c433ecdc71a7a9468763874"},
    {"pickers_0001.update", "5fc9737818b9d460bca8de8c426f81690dae48833aaee90b876b4955d6738f0f"},
    {"lists_0002.update", "82f8793e0006a20ae76b9286c47417e35fd6d094c34cf8e29b55dc81e37ea275"},
    {"search_0001.update", "ee6cd1fb2a236ab16d952bc702958eb7177ff87bfb638a5b9e65ec098c0835af"},
    {"roles_0001.update", "9c4d0186436cd1edb56cba9c3dc5839495cae4ab3f73989fa761277c615d9bfc"},
    {"accounts_0001.update", "7a0d14df2649c39628702419ab73091a12ce4a7bb19a8d4c198048700a4346e2"},
    {"representative_0001.update", "a08b8d3b362f1b5ec56f1a268227048db8a6b1f63b745cbf756e98294af4ab00"},
    {"mail_0001.update", "fe52069b9094fe923790eb2b3b2ed4e045e0993223ece7383f97f4d2d306a03f"},
    {"import_0002.update", "340702bf8ef1465b92500fa65cc62ff8c0a5735c7cf91881134af47b3f86ae02"},
    {"mailbulk_0001.update", "a0f0630b60300979931d9697052fe08897e7cecd6798280f6ffa060bcdbf5946"},
    {"lists_0003.update", "0c3caceff0fed519f9ffa1c8e7d6e890545aeefc986ee29e329aae857deff490"},
    {"mailsend_0001.update", "db09b6b845b44e004897bdc71fcbe38b8635e8381669d3764dfc4fb86afecf72"},
    {"mail_0002.update", "9d48ab9a5dd857cfb81bae10e642f808dd52e82eae8c974a1c4e988c0ec02c49"},
    {"standins_0002.update", "655659d9c46c9a37772fec9d7856320ddb37c260743a99b0c5265eed84c54c9e"},
    {"mailsend_0002.update", "13c24768d0c51262c04f61f20c323462f24d8b76f7a1079293e0086cc4e7323b"},
    {"unique_0001.update", "cf3474bbd3931bd1f636f61738ce651d68e1d0be0833e99bffd4a6bb700aafab"},
    {"mailreceive_0001.update", "66a44a0bb848e9241c8904e195a74acbefa2ff0003728f29de945e50a2f47e01"},
    {"standins_0003.update", "2efecb587958cdfa49bf5e5f027d77cb39959dc2cd26a7c242c272f0e2d84c8b"},
    {"cascade_0001.update", "ad4f944d0e68e8af0f9af17d30236f29d74514eac6378659c8e195adaec4e227"},
    {"unique_0002.update", "a953b7a4a2a3fa573095dd4d79076213beddf1a39f5b1e733ec29008e7fbb85d"},
    {"cascade_0002.update", "93c737cca715a1dea05b8e547b92ffdfdc0c80424f98a9cd58d2e0cf02013da9"},
    {"indexes_0001.update", "a9304f4bbe59bdc747556afcaf63c65632e67d17549861e7de78101b2fe257ae"},
    {"cascade_0003.update", "905e23c1c4f7e412cc6b41780ac17cd8e23c2232fbdd98a67cd00c1160d5e51f"},
    {"pickers_0002.update", "9dfd2ae9f5a542b09f56b4987d311530da4a0bb567f3ec5ae7bf78d55401b964"},
    {"references_0001.update", "f329647520c33063a9617576fea1702e969c9ab7c94377bb902742cfed165329"},
    {"references_0002.update", "85a0b99dae795ef4088915bdcca8ac4092efd6c39658e02ec3814ba76600c7df"},
};
} // namespace

class tst_ShippedUpdates : public QObject
{
    Q_OBJECT
private slots:
    void orderOnlyGrows();
    void shippedFileUnchanged_data();
    void shippedFileUnchanged();

private:
    static QString folder() { return GVTestEnv::sourceDir() + QStringLiteral("/runtime/updates/"); }
};

// The files run in the order of the list: none is taken out, none moves, a new one comes last.
void tst_ShippedUpdates::orderOnlyGrows()
{
    QFile order(folder() + QStringLiteral("order.update"));
    QVERIFY2(order.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(order.fileName()));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(order.readAll()).split(QLatin1Char('\n')))
        if (!line.isEmpty())
            lines << line;
    QStringList shipped;
    for (const Shipped& s : kShipped)
        shipped << QString::fromLatin1(s.file);
    int at = 0;
    while (at < lines.size() && at < shipped.size() && lines.at(at) == shipped.at(at))
        ++at;
    QVERIFY2(lines == shipped,
             qPrintable(QStringLiteral("order.update:%1 holds \"%2\" where the shipped files list \"%3\": the shipped "
                                       "files stay in their order, a new one is appended to both")
                            .arg(at + 1)
                            .arg(lines.value(at, QStringLiteral("(nothing)")), shipped.value(at, QStringLiteral("(nothing)")))));
}

void tst_ShippedUpdates::shippedFileUnchanged_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("sha256");
    for (const Shipped& s : kShipped)
        QTest::newRow(s.file) << QString::fromLatin1(s.file) << QByteArray(s.sha256);
}

void tst_ShippedUpdates::shippedFileUnchanged()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, sha256);
    QFile f(folder() + file);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    const QByteArray now = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    QVERIFY2(now == sha256,
             qPrintable(file + QStringLiteral(" differs from the text a release shipped: a database that took "
                                              "that text never runs it again. Put the shipped text back and "
                                              "make the change in a new update file appended to order.update.")));
}

GV_TEST_MAIN(tst_ShippedUpdates)
#include "tst_shippedupdates.moc"
