/*
 * Builds a project for processing set-up wizard tests and the helpers that drive the wizard. A
 * Project owns a SetupLibrary, a project window whose folder sits inside the library's temporary
 * folder, a calibration model, sensor models and a recording proxy. Callers add recordings, call
 * load() to write calibration files and attach the proxy, then open() a wizard on a proxy row and
 * move it with next() or toPage(). Form looks up the wizard's controls by object name, and Boxes
 * stands in for the message-box presenter, recording each box and answering it. Saved wizard
 * settings are removed so earlier runs don't change what the wizard proposes.
 */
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

#include "common/SpecialInfoGroupBox.h"
#include "common/VtLineEdit.h"
#include "maps/ProcSetupMap.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QSettings>
#include <memory>

namespace wizardtest {

// The wizard's controls the tests use, found by their object names.
struct Form {
    // Every control pointer is looked up once, here, so a control created after construction is
    // never found; open() rebuilds the Form for each new wizard.
    explicit Form(QWidget* w) : w(w) {}
    // A missing control fails the current test with its name, but null is still returned and the
    // test carries on.
    template <typename T> T* find(const char* name) const {
        T* found = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // w must stay declared above the control pointers. Members initialize in declaration order,
    // and each control's initializer calls find on w.
    QWidget* w;
    QPushButton* buttonBack = find<QPushButton>("buttonBack");
    QPushButton* buttonNext = find<QPushButton>("buttonNext");
    QLabel* channelSourceLbl = find<QLabel>("channelSourceLbl");
    QRadioButton* e1e2PrimarySelectRadioBtn = find<QRadioButton>("e1e2PrimarySelectRadioBtn");
    QRadioButton* e3e4PrimarySelectRadioBtn = find<QRadioButton>("e3e4PrimarySelectRadioBtn");
    SpecialInfoGroupBox* eChannelDetailGroupBox = find<SpecialInfoGroupBox>("eChannelDetailGroupBox");
    QCheckBox* enableRobustTemplatesChkBox = find<QCheckBox>("enableRobustTemplatesChkBox");
    QSpinBox* exCalSerialSpinBox = find<QSpinBox>("exCalSerialSpinBox");
    QToolButton* exCalToolBtn = find<QToolButton>("exCalToolBtn");
    QLabel* exLengthLabel = find<QLabel>("exLengthLabel");
    QLabel* exSerialLbl = find<QLabel>("exSerialLbl");
    QSpinBox* eyCalSerialSpinBox = find<QSpinBox>("eyCalSerialSpinBox");
    QToolButton* eyCalToolBtn = find<QToolButton>("eyCalToolBtn");
    QLabel* eySerialLbl = find<QLabel>("eySerialLbl");
    QLabel* h1MagLabel = find<QLabel>("h1MagLabel");
    QLabel* h1MagSerialLabel = find<QLabel>("h1MagSerialLabel");
    QLabel* h1MagTypeLabel = find<QLabel>("h1MagTypeLabel");
    QLabel* h4MagLabel = find<QLabel>("h4MagLabel");
    QLabel* h5MagLabel = find<QLabel>("h5MagLabel");
    QLabel* h6MagLabel = find<QLabel>("h6MagLabel");
    QLabel* hzSourceLabel = find<QLabel>("hzSourceLabel");
    QLabel* lblDuration = find<QLabel>("lblDuration");
    QToolButton* magChannelSelectedMoreButton = find<QToolButton>("magChannelSelectedMoreButton");
    QComboBox* magStationRefCombo = find<QComboBox>("magStationRefCombo");
    QPushButton* manualEleRefSelectBtn = find<QPushButton>("manualEleRefSelectBtn");
    QPushButton* manualPrimarySelectBtn = find<QPushButton>("manualPrimarySelectBtn");
    QRadioButton* manualPrimarySelectRadioBtn = find<QRadioButton>("manualPrimarySelectRadioBtn");
    QRadioButton* manualRefSelectRadioBtn = find<QRadioButton>("manualRefSelectRadioBtn");
    QPushButton* manulMagSelectBtn = find<QPushButton>("manulMagSelectBtn");
    ProcSetupMap* map = find<ProcSetupMap>("map");
    QButtonGroup* powerLineFilterButtonGroup = find<QButtonGroup>("powerLineFilterButtonGroup");
    QGridLayout* primaryPageWarningsLayout = find<QGridLayout>("primaryPageWarningsLayout");
    QPushButton* primaryStationCancelButton = find<QPushButton>("primaryStationCancelButton");
    QPushButton* primaryStationEditButton = find<QPushButton>("primaryStationEditButton");
    QComboBox* primaryStationElecRefCombo = find<QComboBox>("primaryStationElecRefCombo");
    QPushButton* primaryStationSaveButton = find<QPushButton>("primaryStationSaveButton");
    QStackedWidget* primaryStationStackedWidget = find<QStackedWidget>("primaryStationStackedWidget");
    QRadioButton* radioLocal = find<QRadioButton>("radioLocal");
    QRadioButton* radioUTC = find<QRadioButton>("radioUTC");
    QRadioButton* rdo50 = find<QRadioButton>("rdo50");
    QRadioButton* rdo60 = find<QRadioButton>("rdo60");
    QRadioButton* rdoNone = find<QRadioButton>("rdoNone");
    QLabel* refChannelsLabel = find<QLabel>("refChannelsLabel");
    QLabel* referenceChannelLabel = find<QLabel>("referenceChannelLabel");
    QComboBox* remoteStationRefCombo = find<QComboBox>("remoteStationRefCombo");
    VtLineEdit* resultsNameEdit = find<VtLineEdit>("resultsNameEdit");
    RobustTemplateManager* robustTemplateMan = find<RobustTemplateManager>("robustTemplateMan");
    QDateTimeEdit* timeStart = find<QDateTimeEdit>("timeStart");
    QButtonGroup* timeZoneButtonGroup = find<QButtonGroup>("timeZoneButtonGroup");
    QRadioButton* useElectricRefRadio = find<QRadioButton>("useElectricRefRadio");
    QRadioButton* useMagBand1Radio = find<QRadioButton>("useMagBand1Radio");
    QRadioButton* useMagBand2Radio = find<QRadioButton>("useMagBand2Radio");
    QRadioButton* useMagneticRefRadio = find<QRadioButton>("useMagneticRefRadio");
    QRadioButton* useManualMagBandRadio = find<QRadioButton>("useManualMagBandRadio");
    QRadioButton* useNearbyMagChannelsRadio = find<QRadioButton>("useNearbyMagChannelsRadio");
    QRadioButton* useNewRefChansRadio = find<QRadioButton>("useNewRefChansRadio");
    QRadioButton* useRefBand2Radio = find<QRadioButton>("useRefBand2Radio");
    QRadioButton* useSameElectricRadio = find<QRadioButton>("useSameElectricRadio");
    QRadioButton* useSameMagneticRadio = find<QRadioButton>("useSameMagneticRadio");
    QRadioButton* useSameRefChansRadio = find<QRadioButton>("useSameRefChansRadio");
};

// The project window as the wizard sees it: only its folder.
class ProjectWindow : public QWidget, public ProjectFolderSource {
public:
    // Returned as-is as the project folder.
    QString folder;
    QString projectFolder() const override { return folder; }
};

// Answers the wizard's boxes and keeps their titles.
class Boxes : public MessageBoxPresenter {
public:
    // Installs itself as the presenter and restores the previous one on destruction, so Boxes
    // lifetimes must nest.
    Boxes() : m_previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~Boxes() override { VtExceptionHandler::setPresenter(m_previous); }
    void showWarning(QWidget*, const QString& title, const QString& text) override { titles << title; texts << text; }
    // Records the title and text, then clicks the first button whose role equals answer; if no
    // button has that role, none is clicked. It returns 0 whatever was clicked.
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
    // Rejecting is the default, so a box left unanswered by the test is cancelled.
    QMessageBox::ButtonRole answer = QMessageBox::RejectRole;

private:
    MessageBoxPresenter* m_previous;
};

struct Project {
    // The project folder sits inside the temporary folder and is created at once. The two settings
    // groups are cleared so each wizard starts from its defaults.
    Project() {
        window.folder = QString::fromStdString(lib.tmp.path()) + "/project";
        QDir().mkpath(window.folder);
        QSettings settings;
        settings.remove("DialogProcessSetupWizard");
        settings.remove("combFilter");
    }
    // The destructor body runs before any member is destroyed, so the wizard goes first, while the
    // proxy, models and window it was given still exist.
    ~Project() { wizard.reset(); }

    orvtest::SyntheticRecording& add(const std::string& instrument, uint32_t start, uint32_t seconds,
                                     const std::string& station) {
        // Every recording gets the ZMK03 receiver model; only the station name varies.
        return lib.add(instrument, start, seconds, "ZMK03", station);
    }
    // Loads the recordings; receiver calibrations for `rx` instruments, sensor calibrations for `sensors`.
    void load(const QStringList& rx = {"10131"}, const QList<int>& sensors = {1002}) {
        // Writes and loads the recordings, then writes one ".rxcal" receiver file per serial in rx
        // and one ".scal" sensor file per number in sensors. The calibration model is built on
        // that folder, and the proxy is attached last; open() needs all of this done first.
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
    // Saves count newly generated robust templates into the window's folder, the folder the wizard
    // gets through ProjectFolderSource.
    void writeTemplates(int count) {
        RobustTemplateManager manager;
        for (int i = 0; i < count; ++i)
            manager.addRobust(RobustTemplateManager::generateNewRobustItem());
        manager.save(window.folder);
    }
    // The old wizard is destroyed before the new one is built, so at most one exists at a time.
    // The Form is rebuilt because its pointers belonged to the previous wizard. row is a proxy
    // row, and load() must already have run, or calibrations is null.
    DialogProcessSetupWizard& open(int row, ProcessType type = PROCESS_ORTHOGONAL) {
        wizard.reset();
        wizard = std::make_unique<DialogProcessSetupWizard>(&proxy, QPersistentModelIndex(proxy.index(row, 0)),
                                                            calibrations.get(), &sensors, &window, type);
        form = std::make_unique<Form>(wizard.get());
        return *wizard;
    }
    Form* ui() const { return form.get(); }
    QString id(int row) const { return lib.id(row); }
    // Next while it is enabled, as the user presses it.
    void next() {
        // A failed assertion here returns only from next(), so callers such as toPage check the
        // page themselves.
        ASSERT_TRUE(ui()->buttonNext->isEnabled()) << "on page " << wizard->currentPage();
        ui()->buttonNext->click();
    }
    void toPage(int page) {
        // Stops early when a press leaves the page unchanged, whether Next was disabled (the
        // assertion in next() fails) or the wizard stayed on its page. This keeps the loop from
        // spinning.
        while (wizard->currentPage() < page) {
            const int before = wizard->currentPage();
            next();
            if (wizard->currentPage() == before)
                return;
        }
    }

    // Declared first so the temporary folder exists when the constructor body builds the project
    // path from it.
    setuptest::SetupLibrary lib;
    ProjectWindow window;
    std::unique_ptr<CalibrationModel> calibrations;
    SensorModel sensorCatalogue;
    // sensorCatalogue is declared just above, so it is built before the proxy that takes its
    // address.
    SensorProxyModel sensors{&sensorCatalogue};
    RecordingProxyModel proxy;
    std::unique_ptr<DialogProcessSetupWizard> wizard;
    std::unique_ptr<Form> form;
};

} // namespace wizardtest
