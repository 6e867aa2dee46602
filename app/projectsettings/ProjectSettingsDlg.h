#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class ProjectSettingsDlg;
}

// Edits one kind of project setting, the robust templates or the survey grids, and
// writes it only when the user presses Save. A failed write leaves accept() with the
// VtException and the dialog open with the user's edits.
class ProjectSettingsDlg : public QDialog {
    Q_OBJECT
public:
    enum SettingsPages { RobustTemplatesPage = 0, GridsPage = 1 };

    // Throws VtException when the templates file of the project cannot be read.
    ProjectSettingsDlg(SettingsPages page, const QString& projectPath, QWidget* parent = nullptr);
    ~ProjectSettingsDlg() override;

    SettingsPages page() const { return m_page; }

public slots:
    void accept() override;

signals:
    // The grids were saved after a change that can move the project's CSAMT sites.
    void currentGridsUpdated();

private:
    std::unique_ptr<Ui::ProjectSettingsDlg> ui;
    QString m_projectPath;
    SettingsPages m_page;
};
