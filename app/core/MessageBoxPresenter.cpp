/*
 * Default presenter: each method builds a QMessageBox and runs it modally, through exec or a
 * static warning helper, so the calling thread waits until the user answers.
 */
#include "core/MessageBoxPresenter.h"

#include <QPushButton>

MessageBoxPresenter::~MessageBoxPresenter() = default;

void MessageBoxPresenter::showError(const QString& title, const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, title, text, QMessageBox::Close);
    // Selectable text lets the user copy an error message out of the box.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

bool MessageBoxPresenter::askQuestion(const QString& title, const QString& text, const QString& acceptText,
                                      const QString& rejectText) {
    QMessageBox box;
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(title);
    box.setText(text);
    QPushButton* accept = box.addButton(acceptText, QMessageBox::AcceptRole);
    QPushButton* reject = box.addButton(rejectText, QMessageBox::RejectRole);
    // With reject as both the default and the escape button, Enter, Esc and closing the box all
    // give false; only a click on the accept button gives true.
    box.setDefaultButton(reject);
    box.setEscapeButton(reject);
    box.setFocusPolicy(Qt::NoFocus);
    box.exec();
    return box.clickedButton() == accept;
}

void MessageBoxPresenter::showLogFileError(const QString& title, const QString& text) {
    QMessageBox::warning(nullptr, title, text, QMessageBox::Ok);
}

void MessageBoxPresenter::showWarning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

int MessageBoxPresenter::execBox(QMessageBox& box) {
    return box.exec();
}
