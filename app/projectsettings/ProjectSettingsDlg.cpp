/*
 * Opens one page of the project settings, filling it from the project folder, and on Save writes
 * that page's data before closing.
 */
#include "projectsettings/ProjectSettingsDlg.h"

#include "ui_ProjectSettingsDlg.h"

#include "projectsettings/GridManager.h"

#include <QPushButton>

ProjectSettingsDlg::ProjectSettingsDlg(SettingsPages page, const QString& projectPath, QWidget* parent)
    : QDialog(parent), ui(new Ui::ProjectSettingsDlg), m_projectPath(projectPath),
      m_page(page == RobustTemplatesPage ? RobustTemplatesPage : GridsPage) {
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &ProjectSettingsDlg::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &ProjectSettingsDlg::reject);

    if (m_page == GridsPage) {
        ui->stackedWidget->setCurrentWidget(ui->GridSettingsPage);
        ui->gridSettingsGroupBox->setToolTip(tr("Changes to grid settings may change the locations of your CSAMT sites"));
        ui->gridSettings->loadGrids(m_projectPath);
    } else {
        ui->stackedWidget->setCurrentWidget(ui->robustTemplatePage);
        ui->robustTemplateMan->loadRobustTemplates(m_projectPath);
    }
}

ProjectSettingsDlg::~ProjectSettingsDlg() = default;

void ProjectSettingsDlg::accept() {
    if (m_page == RobustTemplatesPage) {
        ui->robustTemplateMan->save(m_projectPath);
    } else {
        // A throw from either save leaves accept() before QDialog::accept, so the dialog stays
        // open with the user's edits.
        GridManager::getInstance(m_projectPath)->save(ui->gridSettings->getGrids());
        // The signal follows only a successful save, and only when the page flagged a change.
        if (ui->gridSettings->gridsChanged)
            emit currentGridsUpdated();
    }
    QDialog::accept();
}
