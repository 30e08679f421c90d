/*
 * Drives a text editor and its find pane with real key presses and clicks. Ctrl+F in the inner
 * editor opens the pane and moves the focus to the find line; Return or the buttons then move the
 * editor's selection from match to match, and closing the pane gives the focus back. The last test
 * goes through the form manager, where the outer widget passes field, value and read-only state on
 * to the inner editor. Since focus matters throughout, init waits until the form's window is
 * active.
 */
#include "gvdbfieldvarchar.h"
#include "gvformmanager.h"
#include "gvtestenv.h"
#include "gvxtextedit.h"
#include "gvxtexteditex.h"
#include "widgetforms.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

// The text editor with its find pane, driven by keys and buttons as the user does.
class tst_GVXTextEditEx : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsPlainWithTheSearchPaneHidden();
    void ctrlFOpensThePaneWithTheOldTextSelected();
    void replaceModeAndCloseButton();
    void nextAndPrevious_data();
    void nextAndPrevious();
    void formManagerGoesThroughTheInnerEditor();

private:
    QFrame* pane() const { return m_widget->findChild<QFrame*>(QStringLiteral("frame7")); }
    QLineEdit* findEdit() const { return m_widget->findChild<QLineEdit*>(QStringLiteral("findEdit")); }

    // Owns m_widget, which is a child found inside it; deleting the form ends both.
    QWidget* m_form = nullptr;
    GVXTextEditEx* m_widget = nullptr;
};

void tst_GVXTextEditEx::init()
{
    m_form = loadWidgetForm(QStringLiteral("texteditex.ui"));
    QVERIFY(m_form);
    m_widget = m_form->findChild<GVXTextEditEx*>(QStringLiteral("GV_MAIL_ITEMS:BODY"));
    QVERIFY(m_widget);
    m_form->show();
    // Key and focus checks depend on an active window; without this wait hasFocus could stay
    // false.
    QVERIFY(QTest::qWaitForWindowActive(m_form));
}

void tst_GVXTextEditEx::cleanup()
{
    delete m_form;
    m_form = nullptr;
}

void tst_GVXTextEditEx::startsPlainWithTheSearchPaneHidden()
{
    GVXTextEditEx plain;
    QCOMPARE(plain.objectName(), QStringLiteral("GVXTextEditEx"));
    QVERIFY(plain.width() >= 559 && plain.height() >= 332);
    QVERIFY(m_widget->findChild<QFrame*>(QStringLiteral("frame4")));
    QVERIFY(pane());
    QVERIFY(!pane()->isVisible());
    QCOMPARE(m_widget->getTextEdit()->toolTip(), QStringLiteral("Ctrl+F : Wyszukaj, Shift + Ctrl + F : Zamień"));
    QVERIFY(!m_widget->getTextEdit()->acceptRichText());
    auto* caseCheck = m_widget->findChild<QCheckBox*>(QStringLiteral("caseCheck"));
    auto* words = m_widget->findChild<QCheckBox*>(QStringLiteral("wholeWordsCheck"));
    QCOMPARE(caseCheck->text(), QStringLiteral("Wielkość liter"));
    QCOMPARE(words->text(), QStringLiteral("Całe słowa"));
    // Each setter must tick its own box only, so the other one is checked before it is set as
    // well.
    m_widget->setWholeWords(true);
    QVERIFY(words->isChecked());
    QVERIFY(!caseCheck->isChecked());
    m_widget->setCaseSensitive(true);
    QVERIFY(m_widget->getCaseSensitive());
    QVERIFY(m_widget->getWholeWords());
}

void tst_GVXTextEditEx::ctrlFOpensThePaneWithTheOldTextSelected()
{
    GVXTextEdit* text = m_widget->getTextEdit();
    text->setFocus();
    // Focus can arrive after the call returns, so QTRY_VERIFY keeps processing events until it
    // does or the time runs out.
    QTRY_VERIFY(text->hasFocus());
    QTest::keyClick(text, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(pane()->isVisible());
    QTRY_VERIFY(findEdit()->hasFocus());
    QTest::keyClicks(findEdit(), QStringLiteral("stare"));
    // Hiding the pane keeps the search text, which is why reopening finds "stare" there, selected.
    m_widget->setPaneMode(GVXTextEditEx::PaneHidden);
    QVERIFY(!pane()->isVisible());
    QTRY_VERIFY(text->hasFocus());
    QTest::keyClick(text, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(findEdit()->selectedText(), QStringLiteral("stare"));
    // Typing replaces the old search text.
    QTest::keyClicks(findEdit(), QStringLiteral("nowe"));
    QCOMPARE(findEdit()->text(), QStringLiteral("nowe"));
}

void tst_GVXTextEditEx::replaceModeAndCloseButton()
{
    GVXTextEdit* text = m_widget->getTextEdit();
    text->setFocus();
    QTRY_VERIFY(text->hasFocus());
    QTest::keyClick(text, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!pane()->isVisible());
    m_widget->setPaneMode(GVXTextEditEx::PaneFind);
    QVERIFY(pane()->isVisible());
    m_widget->setPaneMode(GVXTextEditEx::PaneReplace);
    QVERIFY(pane()->isVisible());
    auto* close = m_widget->findChild<QPushButton*>(QStringLiteral("closeButton"));
    QVERIFY(close);
    // With NoFocus a click does not put the focus on the button.
    QCOMPARE(close->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!pane()->isVisible());
    QTRY_VERIFY(text->hasFocus());
}

// In the sample text "kot" begins at 0, 6, 11 (Kotka), 17 (KOT) and 21 (kotek), ignoring case.
// Matching case leaves 6 and 21, whole words leave 0, 6 and 17, and both together leave only 6.
void tst_GVXTextEditEx::nextAndPrevious_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("wholeWords");
    QTest::addColumn<QString>("keys");          // R: Return, N: next button, P: previous button
    QTest::addColumn<QList<int>>("positions");  // selection start after each key, -1: nothing selected
    const QString text = QStringLiteral("Kot i kot. Kotka KOT kotek");
    QTest::newRow("return finds one after another") << text << "kot" << false << false << "RRR"
                                                    << QList<int>{0, 6, 11};
    QTest::newRow("next button") << text << "kot" << false << false << "NN" << QList<int>{0, 6};
    QTest::newRow("case sensitive") << text << "kot" << true << false << "RR" << QList<int>{6, 21};
    QTest::newRow("whole words") << text << "kot" << false << true << "RRR" << QList<int>{0, 6, 17};
    QTest::newRow("whole words and case") << text << "KOT" << true << true << "R" << QList<int>{17};
    QTest::newRow("part of a word with whole words") << text << "kotk" << false << true << "R" << QList<int>{-1};
    // There is one match, so the second Return runs past the end, starts over and finds 21 again.
    QTest::newRow("wraps to the start") << text << "kotek" << false << false << "RR" << QList<int>{21, 21};
    QTest::newRow("wraps after the last") << text << "kot" << true << true << "RR" << QList<int>{6, 6};
    QTest::newRow("previous from the end") << text << "kot" << false << true << "PP" << QList<int>{17, 6};
    // Return selects 0; going back from there finds nothing earlier and wraps to the last whole
    // word at 17, then 6.
    QTest::newRow("previous wraps to the end") << text << "kot" << false << true << "RPP"
                                               << QList<int>{0, 17, 6};
}

void tst_GVXTextEditEx::nextAndPrevious()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, wholeWords);
    QFETCH(QString, keys);
    QFETCH(QList<int>, positions);
    GVXTextEdit* edit = m_widget->getTextEdit();
    edit->setText(text);
    QTextCursor c = edit->textCursor();
    // Searching starts from the cursor, so a row that begins with P starts at the end and the
    // others at the start.
    c.movePosition(keys.startsWith(QLatin1Char('P')) ? QTextCursor::End : QTextCursor::Start);
    edit->setTextCursor(c);
    m_widget->setCaseSensitive(caseSensitive);
    m_widget->setWholeWords(wholeWords);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
    // Typing must leave the editor's cursor where it is, or the first Return would skip the match
    // at 0.
    QTest::keyClicks(findEdit(), search);
    auto* next = m_widget->findChild<QPushButton*>(QStringLiteral("nextButton"));
    auto* previous = m_widget->findChild<QPushButton*>(QStringLiteral("previousButton"));
    for (int i = 0; i < keys.size(); ++i) {
        const QChar k = keys.at(i);
        if (k == QLatin1Char('R'))
            QTest::keyClick(findEdit(), Qt::Key_Return);
        else if (k == QLatin1Char('N'))
            QTest::mouseClick(next, Qt::LeftButton);
        else
            QTest::mouseClick(previous, Qt::LeftButton);
        // textCursor returns a copy, so it has to be fetched again after each key.
        const QTextCursor found = edit->textCursor();
        if (positions.at(i) < 0) {
            QVERIFY(!found.hasSelection());
        } else {
            QCOMPARE(found.selectionStart(), positions.at(i));
            // Case is ignored here because "kot" may select "Kot"; the position checked above
            // already tells which match it is.
            QCOMPARE(found.selectedText().compare(search, Qt::CaseInsensitive), 0);
        }
        // The search text is selected again, ready for a new one.
        QCOMPARE(findEdit()->selectedText(), search);
    }
}

void tst_GVXTextEditEx::formManagerGoesThroughTheInnerEditor()
{
    GVDbFieldVarchar field(QStringLiteral("BODY"), QStringLiteral("Treść"), -1);
    GVFormManager manager;
    manager.setWidgetDbField(m_widget, &field);
    // Binding the outer widget must reach the inner editor, and both have to give the same field.
    QCOMPARE(m_widget->getTextEdit()->dbField(), static_cast<GVDbField*>(&field));
    QCOMPARE(gvDataItem(m_widget)->dataField(), static_cast<GVDbField*>(&field));
    // The tags have to stay literal characters: the editor takes plain text, so the value read
    // back equals the one set, markup and line break included.
    GVFormManager::setWidgetValue(m_widget, QVariant(QStringLiteral("<b>Dzień dobry</b>\nPozdrawiam")));
    QCOMPARE(m_widget->getTextEdit()->toPlainText(), QStringLiteral("<b>Dzień dobry</b>\nPozdrawiam"));
    QCOMPARE(GVFormManager::getWidgetValue(m_widget).toString(), QStringLiteral("<b>Dzień dobry</b>\nPozdrawiam"));
    // Created after the value is loaded, so that only typing can fill it.
    QSignalSpy told(&field, &GVDbField::changeValue);
    QTest::keyClicks(m_widget->getTextEdit(), QStringLiteral("x"));
    QVERIFY(!told.isEmpty());
    QCOMPARE(gvDataItem(m_widget)->dataValue().toString(), m_widget->getTextEdit()->text());
    // Read-only set on the outer widget has to arrive at the inner editor, where the typing takes
    // place.
    gvDataItem(m_widget)->setDataReadOnly(true);
    QVERIFY(m_widget->getTextEdit()->isReadOnly());
}

GV_TEST_MAIN(tst_GVXTextEditEx)
#include "tst_gvxtexteditex.moc"
