#ifndef GVTESTDELETEANSWER_H
#define GVTESTDELETEANSWER_H

// The user's "Tak" to "Usunąć wybrane pozycje?" with a step run where he could run it: before the
// delete, or while the question is shown, from inside the box's own event loop. The responder goes
// with the object.

#include "gvmessagebox.h"

#include <QCoreApplication>
#include <QEvent>

#include <functional>

class GVTestDeleteAnswer
{
public:
    GVTestDeleteAnswer(std::function<void()> step, bool atQuestion)
    {
        // Windows closed meanwhile go at once, as under a modal box's event loop.
        const auto run = [step] {
            step();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        if (!atQuestion) {
            run();
            GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
            return;
        }
        GVMessageBox::setResponder([run](const GVMessageBox::Record& box) {
            if (box.text != QStringLiteral("Usunąć wybrane pozycje?"))
                return -1;
            run();
            return 0;
        });
    }
    ~GVTestDeleteAnswer() { GVMessageBox::setResponder(nullptr); }
    GVTestDeleteAnswer(const GVTestDeleteAnswer&) = delete;
    GVTestDeleteAnswer& operator=(const GVTestDeleteAnswer&) = delete;
};

#endif // GVTESTDELETEANSWER_H
