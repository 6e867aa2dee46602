#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

// The questions and folder choices of the project life cycle. The default asks with
// modal dialogs; a replacement installed with setInstance answers without a user, so
// scripted runs (and tests) never block on a dialog.
class ProjectPrompts {
public:
    enum RelocateChoice { Browse = 0, Remove = 1, Later = 2 };

    virtual ~ProjectPrompts();

    // The prompts in use; never null.
    static ProjectPrompts* instance();
    // Replaces the prompts (not owned); null restores the modal dialogs.
    static void setInstance(ProjectPrompts* prompts);

    // "Project not found": what to do with a project whose folder is missing.
    virtual RelocateChoice askRelocate();
    // "Invalid Project Directory": true for Retry, false for Cancel.
    virtual bool askRetryInvalidProjectDir(QWidget* parent);
    // A Yes/No question; true for Yes.
    virtual bool askYesNo(QWidget* parent, const QString& title, const QString& text);
    virtual void critical(QWidget* parent, const QString& title, const QString& text);
    virtual void information(QWidget* parent, const QString& title, const QString& text);

    // Folder choices of the shared file dialogs; empty when cancelled.
    virtual QString existingDirectory(const QString& key, QWidget* parent, const QString& caption,
                                      const QString& dir, QFileDialog::Options options);
    virtual QString existingProjectDir(const QString& key, QWidget* parent, const QString& caption,
                                       const QString& dir, QFileDialog::Options options);
    // Creates the chosen folder before it returns its path.
    virtual QString saveProjectDir(const QString& key, QWidget* parent, const QString& caption,
                                   const QString& dir, QFileDialog::Options options);
};
