/*
 * Sends messages and yes/no questions to one replaceable handler, or to a built-in one that only
 * logs when none is set. The static helpers choose the buttons, and yesNo reads the returned
 * button index as the answer.
 */
#include "gvmessagehandler.h"
#include "gvlog.h"

namespace {

class TraceHandler : public GVMessageHandler
{
public:
    int show(Icon, const QString& caption, const QString& text, const QStringList&, int,
             int escapeButton) override
    {
        qCWarning(lcGvCore, "%s: %s", qPrintable(caption), qPrintable(text));
        // Nobody can answer a log line, so the escape button is the reply; a yesNo question thus
        // counts as "Nie".
        return escapeButton;
    }
};

TraceHandler s_traceHandler;
GVMessageHandler* s_handler = nullptr;

GVMessageHandler::ParentProvider& parentProvider()
{
    // Built at first use, so it is ready even for a call made during static initialisation.
    static GVMessageHandler::ParentProvider provider;
    return provider;
}

} // namespace

GVMessageHandler::~GVMessageHandler() = default;

GVMessageHandler* GVMessageHandler::handler()
{
    return s_handler ? s_handler : &s_traceHandler;
}

void GVMessageHandler::setHandler(GVMessageHandler* handler)
{
    // Only the pointer is kept and the former handler is not deleted; null brings the logging one
    // back.
    s_handler = handler;
}

void GVMessageHandler::information(const QString& caption, const QString& text)
{
    handler()->show(Information, caption, text, QStringList() << QStringLiteral("OK"), 0, 0);
}

void GVMessageHandler::warning(const QString& caption, const QString& text)
{
    handler()->show(Warning, caption, text, QStringList() << QStringLiteral("OK"), 0, 0);
}

void GVMessageHandler::critical(const QString& caption, const QString& text)
{
    handler()->show(Critical, caption, text, QStringList() << QStringLiteral("OK"), 0, 0);
}

bool GVMessageHandler::yesNo(const QString& caption, const QString& text)
{
    // Index 0 is "Tak"; the escape button is 1, so escaping counts as no.
    return handler()->show(Question, caption, text,
                           QStringList() << QStringLiteral("Tak") << QStringLiteral("Nie"), 0, 1) == 0;
}

void GVMessageHandler::setDialogParentProvider(ParentProvider provider)
{
    parentProvider() = std::move(provider);
}

QWidget* GVMessageHandler::dialogParent()
{
    return parentProvider() ? parentProvider()() : nullptr;
}
