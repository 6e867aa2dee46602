#pragma once

// A project for the processing set-up wizard: synthetic recordings loaded through the library,
// a calibration folder with generated files, a project folder and a window that names it.

#include "SetupLibrary.h"

#include "calibration/CalibrationModel.h"
#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "projectsettings/RobustTemplateManager.h"
#include "recordings/RecordingProxyModel.h"
#include "setup/DialogProcessSetupWizard.h"
#include "setup/ProjectFolderSource.h"
#include "tests/app/calibration/CalTestSupport.h"
#include "ui_DialogProcessSetupWizard.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QSettings>
#include <memory>

namespace wizardtest {

// The project window as the wizard sees it: only its folder.
class ProjectWindow : public QWidget, public ProjectFolderSource {
public:
    QString folder;
    QString projectFolder() const override { return folder; }
};

// Answers the wizard's boxes and keeps their titles.
class Boxes : public MessageBoxPresenter {
public:
    Boxes() : m_previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~Boxes() override { VtExceptionHandler::setPresenter(m_previous); }
    void showWarning(QWidget*, const QString& title, const QString& text) override { titles << title; texts << text; }
    int execBox(QMessageBox& box) override {
        titles << box.windowTitle();
        texts << box.text();
        for (QAbstractButton* b : box.buttons())
            if (box.buttonRole(b) == answer) {
                b->click();
                break;
            }
        return 0;
    }
    QStringList titles, texts;
    QMessageBox::ButtonRole answer = QMessageBox::RejectRole;

private:
    MessageBoxPresenter* m_previous;
};

struct Project {
    Project() {
        window.folder = QString::fromStdString(lib.tmp.path()) + "/project";
        QDir().mkpath(window.folder);
        QSettings settings;
        settings.remove("DialogProcessSetupWizard");
        settings.remove("combFilter");
    }
    ~Project() { wizard.reset(); }

    orvtest::SyntheticRecording& add(const std::string& instrument, uint32_t start, uint32_t seconds,
                                     const std::string& station) {
        return lib.add(instrument, start, seconds, "ZMK03", station);
    }
    // Loads the recordings; receiver calibrations for `rx` instruments, sensor calibrations for `sensors`.
    void load(const QStringList& rx = {"10131"}, const QList<int>& sensors = {1002}) {
        lib.load();
        const QString calFolder = QString::fromStdString(lib.tmp.path()) + "/cal";
        QDir().mkpath(calFolder);
        QStringList files;
        for (const QString& serial : rx) {
            caltest::Cal c;
            c.receiver = true;
            c.serial = serial.toStdString();
            files << caltest::writeCal(calFolder, serial + ".rxcal", c);
        }
        for (int serial : sensors) {
            caltest::Cal c;
            c.serial = std::to_string(serial);
            files << caltest::writeCal(calFolder, QString::number(serial) + ".scal", c);
        }
        calibrations = std::make_unique<CalibrationModel>(calFolder);
        calibrations->insertCals(files);
        proxy.setSourceModel(&lib.model);
    }
    void writeTemplates(int count) {
        RobustTemplateManager manager;
        for (int i = 0; i < count; ++i)
            manager.addRobust(RobustTemplateManager::generateNewRobustItem());
        manager.save(window.folder);
    }
    DialogProcessSetupWizard& open(int row, ProcessType type = PROCESS_ORTHOGONAL) {
        wizard.reset();
        wizard = std::make_unique<DialogProcessSetupWizard>(&proxy, QPersistentModelIndex(proxy.index(row, 0)),
                                                            calibrations.get(), &sensors, &window, type);
        return *wizard;
    }
    Ui::DialogProcessSetupWizard* ui() const { return wizard->form(); }
    QString id(int row) const { return lib.id(row); }
    // Next while it is enabled, as the user presses it.
    void next() {
        ASSERT_TRUE(ui()->buttonNext->isEnabled()) << "on page " << wizard->currentPage();
        ui()->buttonNext->click();
    }
    void toPage(int page) {
        while (wizard->currentPage() < page) {
            const int before = wizard->currentPage();
            next();
            if (wizard->currentPage() == before)
                return;
        }
    }

    setuptest::SetupLibrary lib;
    ProjectWindow window;
    std::unique_ptr<CalibrationModel> calibrations;
    SensorModel sensorCatalogue;
    SensorProxyModel sensors{&sensorCatalogue};
    RecordingProxyModel proxy;
    std::unique_ptr<DialogProcessSetupWizard> wizard;
};

} // namespace wizardtest
