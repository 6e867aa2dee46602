#pragma once

#include <QMessageBox>
#include <QString>

// Shows the boxes of the error reporter. The default shows modal message boxes; a replacement
// (installed with VtExceptionHandler::setPresenter) answers them without a user, e.g. in tests.
class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter();

    // An error box with one "Close" button and selectable text.
    virtual void showError(const QString& title, const QString& text, QMessageBox::Icon icon);
    // A two-button question; true when the accept button was chosen. The reject button is the default.
    virtual bool askQuestion(const QString& title, const QString& text, const QString& acceptText,
                             const QString& rejectText);
    // The warning that the session log cannot be written, with an OK button.
    virtual void showLogFileError(const QString& title, const QString& text);
    // A warning about the user's input, with one OK button, over parent.
    virtual void showWarning(QWidget* parent, const QString& title, const QString& text);
    // Any box set up by its caller, run modally; the standard button chosen.
    virtual int execBox(QMessageBox& box);
};
