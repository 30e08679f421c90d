#ifndef GVXHELDWRITE_H
#define GVXHELDWRITE_H

#include "gvglobal.h"

class QSqlError;
class QString;
class QWidget;

// A widget that writes rows of its own, on its own or inside the save of the record it belongs to,
// and whose write met another program's change not yet committed (GVWaitLimit).
namespace GVXHeldWrite {

// Whether error came from such a change. If so, the user reads the limit's words once: in a write
// of the widget's own under caption; inside the save of the edit window holding the widget under
// that save's caption, the save then ending with nothing written and the window as it was. Inside
// any other transaction nothing is shown here: its owner tells what the widget adds to it.
GVAPPF_EXPORT bool told(QWidget* widget, const QSqlError& error, const QString& caption);

} // namespace GVXHeldWrite

#endif // GVXHELDWRITE_H
