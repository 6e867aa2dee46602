/*
 * A text-input dialog asking for a new group's name, whose accept refuses a name that is empty
 * after trimming, warning through the shared message presenter.
 */
#include "filters/GroupCreationInputDialog.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"

#include <QCoreApplication>

GroupCreationInputDialog::GroupCreationInputDialog(QWidget* parent) : QInputDialog(parent) {
    setInputMode(QInputDialog::TextInput);
    setLabelText(QCoreApplication::translate("GroupCreationInputDialog", "Group name:"));
    setWindowTitle(QCoreApplication::translate("GroupCreationInputDialog", "Create group"));
}

void GroupCreationInputDialog::accept() {
    if (textValue().trimmed().isEmpty()) {
        VtExceptionHandler::presenter()->showWarning(
            this, QCoreApplication::translate("GroupCreationInputDialog", "No group added"),
            QCoreApplication::translate("GroupCreationInputDialog",
                                        "To create a new group, a group name must be provided."));
        // Returning without accepting keeps the dialog open with the typed text intact.
        return;
    }
    // Only a name with a visible character reaches here and closes the dialog as Accepted.
    QDialog::accept();
}
