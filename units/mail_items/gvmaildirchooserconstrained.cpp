/*
 * Refuses folder 2 with a warning and returns false, which leaves the dialog open and the
 * remembered choice untouched; other ids take the base class's path.
 */
#include "gvmaildirchooserconstrained.h"

#include "gvmessagebox.h"

#include <QDialog>

GVMailDirChooserConstrained::GVMailDirChooserConstrained() = default;

GVMailDirChooserConstrained::~GVMailDirChooserConstrained() = default;

bool GVMailDirChooserConstrained::selectionMadeMethod(int id)
{
    if (id == 2) {
        GVMessageBox::warning(dialog(), tr("Uwaga"),
                              tr("Nie można umieścić wiadomości w katalogu ,,wyjściowym''."));
        return false;
    }
    return GVMailDirChooser::selectionMadeMethod(id);
}
