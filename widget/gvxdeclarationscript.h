#ifndef GVXDECLARATIONSCRIPT_H
#define GVXDECLARATIONSCRIPT_H

#include "gvglobal.h"

#include <QString>

#include <memory>

class GVXDeclaration;

// The JavaScript side of one declaration: its own global object in the process-wide engine,
// with the natives widgetValue(name) and setValue(name, number) acting on that declaration.
// Promise reactions a run queues are run before it returns. Errors, and runs stopped for taking
// too long or too much memory, are traced and cleared; the engine stays usable.
class GVAPPF_EXPORT GVXDeclarationScript
{
public:
    explicit GVXDeclarationScript(GVXDeclaration* owner);
    ~GVXDeclarationScript();

    // Creates the global object, starting the engine on first use; false when the engine
    // cannot run.
    bool start();
    void stop();
    bool isStarted() const;

    // Evaluates text in this declaration's global object, then the jobs it queued; false on an
    // error or a stopped run. A run stopped for memory also drops the global object's variables.
    // Errors name fileName, the script's file, and the line in it.
    bool run(const QString& text, const QString& fileName = QString());

    // Longest run before the engine stops a script, in milliseconds; 0 or less restores the
    // usual limit. Runs already going keep the limit they started with.
    static int timeLimit();
    static void setTimeLimit(int ms);

private:
    struct Private;
    std::unique_ptr<Private> const d;

    GVXDeclarationScript(const GVXDeclarationScript&) = delete;
    GVXDeclarationScript& operator=(const GVXDeclarationScript&) = delete;
};

#endif // GVXDECLARATIONSCRIPT_H
