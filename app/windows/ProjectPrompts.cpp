/*
 * Implements the project prompts with modal Qt message boxes and the shared file dialogs, and lets
 * one replacement object answer in their place. instance hands out the replacement while one is
 * set, and otherwise a default object built inside the function. setInstance only swaps the
 * pointer, so the caller keeps ownership and must clear it before the replacement is destroyed.
 * Each virtual method blocks until the user answers, then turns the dialog's result into a bool, a
 * choice or a path.
 */
#include "windows/ProjectPrompts.h"

#include "common/VtFileDialog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Not owned; while null, the default modal prompts serve.
ProjectPrompts* replacement = nullptr;
} // namespace

ProjectPrompts::~ProjectPrompts() = default;

ProjectPrompts* ProjectPrompts::instance() {
    // Built on first use and kept until program exit, so the returned pointer stays valid.
    static ProjectPrompts modal;
    return replacement ? replacement : &modal;
}

void ProjectPrompts::setInstance(ProjectPrompts* prompts) {
    replacement = prompts;
}

ProjectPrompts::RelocateChoice ProjectPrompts::askRelocate() {
    QCoreApplication::processEvents();
    QMessageBox box;
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QObject::tr("Project not found"));
    box.setText(QObject::tr("Could not find the project. Would you like to relocate it?"));
    QPushButton* browse = box.addButton(QObject::tr("Browse"), QMessageBox::AcceptRole);
    browse->setToolTip(QObject::tr("The project will be moved to it's new defined location"));
    QPushButton* remove = box.addButton(QObject::tr("Remove"), QMessageBox::DestructiveRole);
    remove->setToolTip(QObject::tr("The project will be removed from the list"));
    QPushButton* later = box.addButton(QObject::tr("Later"), QMessageBox::RejectRole);
    later->setToolTip(QObject::tr("Will let the user decide in future"));
    box.exec();
    // Any outcome other than Browse or Remove, including a box closed without a click, yields
    // Later.
    if (box.clickedButton() == browse)
        return Browse;
    if (box.clickedButton() == remove)
        return Remove;
    return Later;
}

bool ProjectPrompts::askRetryInvalidProjectDir(QWidget* parent) {
    // Cancel is the default button, so pressing Enter answers false.
    return QMessageBox::information(
               parent, QObject::tr("Invalid Project Directory"),
               QObject::tr(
                   "This is not a valid project directory. Would you like to choose another location?"),
               QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Retry;
}

bool ProjectPrompts::askYesNo(QWidget* parent, const QString& title, const QString& text) {
    // Anything other than Yes, a dismissed box included, gives false.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void ProjectPrompts::critical(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

void ProjectPrompts::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

// These three folder choices only forward to the file dialog helper of the same purpose, passing
// the key and options through unchanged.
QString ProjectPrompts::existingDirectory(const QString& key, QWidget* parent, const QString& caption,
                                          const QString& dir, QFileDialog::Options options) {
    return VtFileDialog::getExistingDirectory(key, parent, caption, dir, options);
}

QString ProjectPrompts::existingProjectDir(const QString& key, QWidget* parent, const QString& caption,
                                           const QString& dir, QFileDialog::Options options) {
    return VtFileDialog::getExistingProjectDir(key, parent, caption, dir, options);
}

QString ProjectPrompts::saveProjectDir(const QString& key, QWidget* parent, const QString& caption,
                                       const QString& dir, QFileDialog::Options options) {
    return VtFileDialog::getSaveProjectDir(key, parent, caption, dir, options);
}
