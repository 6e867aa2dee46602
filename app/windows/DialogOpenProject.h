#pragma once

#include "windows/Project.h"

#include <QDialog>
#include <QString>

class QListWidgetItem;

namespace Ui {
class DialogOpenProject;
}

// Chooses the project to work on: open a known one, find a project folder that is not
// listed, create a new project, or take one off the list (its files stay). When the
// dialog is accepted, the caller's Project holds the project to open, with `opened`
// set. Errors leave the slot as VtException for the application's error handling; the
// dialog stays open.
class DialogOpenProject : public QDialog {
    Q_OBJECT
public:
    // `project`: in, the name to preselect; out, on acceptance, the project to open.
    DialogOpenProject(Project* project, QWidget* parent = nullptr);
    ~DialogOpenProject() override;

    void populate();

public slots:
    void openClicked();
    void openTargetProject(QListWidgetItem* item);
    void browseClicked(const QString& oldPathToReplace = QString());
    void newClicked();
    void deleteClicked();
    void cancelClicked();
    void currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    // Connected by name by the form.
    void on_chkOpenLast_stateChanged(int);

    void accept() override;

private:
    void storeOpenLast();
    void showNonAsciiError();

    Ui::DialogOpenProject* ui;
    Project* m_project;
};
