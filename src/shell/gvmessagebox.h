#ifndef GVMESSAGEBOX_H
#define GVMESSAGEBOX_H

#include "gvglobal.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The one way the framework asks or tells the user something in a modal box or file dialog.
// Tests switch on the scripted mode: answers come from a queue and every box is recorded.
class GVAPPF_EXPORT GVMessageBox
{
public:
    enum Icon { NoIcon, Information, Warning, Critical, Question };

    struct Record {
        Icon icon = NoIcon;
        QString caption;
        QString text;
        QStringList buttons;
        int defaultButton = -1;
        // The button Escape (or closing the box) answers; -1 when Escape does nothing.
        int escapeButton = -1;
        // Shown on request under the text ("Pokaż szczegóły..."): what a program said in its words.
        QString detail;
    };

    // Shows a box with the given button labels; returns the index of the chosen button. Escape and
    // the box's close button answer escapeButton; without one, a box of a single button takes it
    // for Escape and a box of several buttons waits for a choice.
    static int show(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                    const QStringList& buttons = QStringList() << QStringLiteral("OK"),
                    int defaultButton = 0, int escapeButton = -1, const QString& detail = QString());

    static void information(QWidget* parent, const QString& caption, const QString& text);
    static void warning(QWidget* parent, const QString& caption, const QString& text);
    static void critical(QWidget* parent, const QString& caption, const QString& text);
    // "Tak"/"Nie" unless other labels are given; returns the chosen index.
    static int question(QWidget* parent, const QString& caption, const QString& text,
                        const QStringList& buttons = QStringList() << QStringLiteral("Tak") << QStringLiteral("Nie"),
                        int defaultButton = 0, int escapeButton = 1);
    static bool yesNo(QWidget* parent, const QString& caption, const QString& text);

    // File dialogs given no folder start in the user's home folder, and so does a bare file name
    // offered for saving.
    static QString getOpenFileName(QWidget* parent, const QString& caption,
                                   const QString& dir = QString(), const QString& filter = QString());
    static QString getSaveFileName(QWidget* parent, const QString& caption,
                                   const QString& dir = QString(), const QString& filter = QString());
    static QString getExistingDirectory(QWidget* parent, const QString& caption,
                                        const QString& dir = QString());
    static QString getText(QWidget* parent, const QString& caption, const QString& label,
                           const QString& text = QString(), bool* ok = nullptr);

    // Scripted mode for tests.
    static void setScripted(bool on);
    static bool isScripted();
    // Next answer: a button label (matched exactly) or, for file and text dialogs, the returned text.
    // An empty queue answers the default button and an empty text.
    static void enqueueAnswer(const QString& answer);
    // Next answer: the Escape key, which answers the box's escape button as a user's key would.
    static void enqueueEscape();
    static void clearAnswers();
    static QList<Record> history();
    static void clearHistory();
    static Record last();
    // Called for every box in scripted mode before the queue is consulted; returning >= 0 answers it.
    static void setResponder(std::function<int(const Record&)> responder);
};

#endif // GVMESSAGEBOX_H
