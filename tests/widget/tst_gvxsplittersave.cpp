/*
 * Checks that a splitter's two pane sizes are written to the settings under split:test:A and
 * split:test:B and restored from there. The middle part of the key is the name given to the saver.
 * Both values are needed: with one missing, load leaves the sizes alone.
 */
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvxsplittersave.h"

#include <QLabel>

class tst_GVXSplitterSave : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void load_data();
    void load();
    void savedSizesComeBack();

private:
    QSplitter* makeSplitter(QWidget* parent);
};

// Stored sizes outlast a test, so both keys are removed to keep one data row from feeding the
// next.
void tst_GVXSplitterSave::init()
{
    for (const char* k : {"split:test:A", "split:test:B"})
        GVSettings::removeEntry(QString::fromLatin1(k));
}

QSplitter* tst_GVXSplitterSave::makeSplitter(QWidget* parent)
{
    auto* s = new QSplitter(Qt::Horizontal, parent);
    s->setObjectName(QStringLiteral("split"));
    s->addWidget(new QLabel(QStringLiteral("a")));
    s->addWidget(new QLabel(QStringLiteral("b")));
    s->setHandleWidth(4);
    // 1028 less the handle of 4 leaves 1024 for the panes, 512 each by default. Stored pairs
    // should add up to 1024 to come back exactly, as 300 and 724 do.
    s->setFixedSize(1028, 100);
    return s;
}

void tst_GVXSplitterSave::load_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("nothing stored") << QString() << QString() << QList<int>{512, 512};
    QTest::newRow("first only") << "300" << QString() << QList<int>{512, 512};
    QTest::newRow("second only") << QString() << "300" << QList<int>{512, 512};
    QTest::newRow("both") << "300" << "724" << QList<int>{300, 724};
    // A text that is no number counts as 0, which collapses the first pane.
    QTest::newRow("not a number") << "abc" << "1024" << QList<int>{0, 1024};
}

void tst_GVXSplitterSave::load()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QList<int>, sizes);
    // A null string in the data means that the key is not written at all.
    if (!first.isNull())
        GVSettings::writeEntry(QStringLiteral("split:test:A"), first);
    if (!second.isNull())
        GVSettings::writeEntry(QStringLiteral("split:test:B"), second);
    QWidget top;
    QSplitter* s = makeSplitter(&top);
    top.show();
    GVXSplitterSave saver(s, QStringLiteral("test"));
    QCOMPARE(saver.getSplitter(), s);
    saver.load();
    QCOMPARE(s->sizes(), sizes);
}

void tst_GVXSplitterSave::savedSizesComeBack()
{
    {
        QWidget top;
        QSplitter* s = makeSplitter(&top);
        top.show();
        s->setSizes({200, 824});
        GVXSplitterSave saver(s, QStringLiteral("test"));
        saver.save();
    }
    QCOMPARE(GVSettings::readEntry(QStringLiteral("split:test:A")), QStringLiteral("200"));
    // The first splitter is gone by now; this new one would stand at 512 and 512 without load.
    QWidget top;
    QSplitter* s = makeSplitter(&top);
    top.show();
    GVXSplitterSave(s, QStringLiteral("test")).load();
    QCOMPARE(s->sizes(), (QList<int>{200, 824}));
}

GV_TEST_MAIN(tst_GVXSplitterSave)
#include "tst_gvxsplittersave.moc"
