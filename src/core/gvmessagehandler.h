#ifndef GVMESSAGEHANDLER_H
#define GVMESSAGEHANDLER_H

#include "gvglobal.h"
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// How layers below the shell tell or ask the user something without knowing about windows.
// The shell installs a handler that shows message boxes; without one, texts go to the trace
// and every question gets its escape answer.
class GVAPPF_EXPORT GVMessageHandler
{
public:
    enum Icon { NoIcon, Information, Warning, Critical, Question };

    virtual ~GVMessageHandler();
    // Returns the index of the chosen button, or escapeButton (-1 when there is none).
    virtual int show(Icon icon, const QString& caption, const QString& text,
                     const QStringList& buttons, int defaultButton, int escapeButton) = 0;

    static GVMessageHandler* handler();
    // The handler is not owned; nullptr restores the trace-only default.
    static void setHandler(GVMessageHandler* handler);

    static void information(const QString& caption, const QString& text);
    static void warning(const QString& caption, const QString& text);
    static void critical(const QString& caption, const QString& text);
    // "Tak"/"Nie"; true for "Tak".
    static bool yesNo(const QString& caption, const QString& text);

    // The window dialogs of lower layers belong to (the application's main window once the shell
    // has one); null without a provider.
    using ParentProvider = std::function<QWidget*()>;
    static void setDialogParentProvider(ParentProvider provider);
    static QWidget* dialogParent();
};

#endif // GVMESSAGEHANDLER_H
