/*
 * Runs the program's entry point: each button and its matching key opens a modal dialog or a
 * chooser, and returns when that dialog is closed. Both Field QC paths loop between a folder
 * prompt and a Retry/Cancel warning until something is shown or the user gives up. Manage keeps a
 * single ManageMainWindow: it creates it on first use, hands later choices to it, and clears the
 * pointer when the window is destroyed. Exit either counts down the Control+Alt reset or asks the
 * main window to close. It then polls the copy queue every EXIT_POLL_MS until the queue is empty
 * and closes all windows.
 */
#include "windows/EntryWindow.h"

#include "ui_EntryWindow.h"

#include "windows/DialogAbout.h"
#include "windows/DialogOpenProject.h"
#include "windows/ManageMainWindow.h"
#include "windows/ProjectManager.h"
#include "windows/ProjectPrompts.h"

#include "calibration/CalibrationModel.h"
#include "calibration/DialogCalibration.h"
#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "configeditor/DialogConfigPreSettings.h"
#include "common/VtFileDialog.h"
#include "core/MessageBoxPresenter.h"
#include "core/ThreadQueueManager.h"
#include "core/VtExceptionHandler.h"
#include "fieldqc/DialogLayout.h"
#include "fieldqc/EvaluateSelectType.h"
#include "fieldqc/InstrumentSelfCheck.h"
#include "live/DialogLiveInstMonitoring.h"
#include "recmeta/RecDataIO.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QSettings>
#include <QTimer>

namespace {
// How long a calibration folder may take to be read before the viewer opens without it.
constexpr int CALIBRATION_LOAD_LIMIT_MS = 30000;

// A warning box with Retry and Cancel; true for Retry.
bool askRetry(QWidget* parent, const QString& title, const QString& text) {
    // The box is shown through the shared presenter's execBox rather than exec on the box itself;
    // any result other than Retry, including Cancel or closing the box, gives false.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Retry | QMessageBox::Cancel, parent);
    return VtExceptionHandler::presenter()->execBox(box) == QMessageBox::Retry;
}
} // namespace

// Registering Project with the meta-type system lets a Project travel through QVariant and queued
// connections.
EntryWindow::EntryWindow(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::EntryWindow>()) {
    qRegisterMetaType<Project>();
    ui->setupUi(this);
    ui->labelVersionInfo->setText(QCoreApplication::applicationVersion());

    // These five connections reach the same slots as the keys 0 to 4 handled in keyPressEvent.
    connect(ui->pushButtonPrepare, &QPushButton::clicked, this, &EntryWindow::openConfigWindow);
    connect(ui->pushButtonEvaluate, &QPushButton::clicked, this, &EntryWindow::openEvaluateSelectType);
    connect(ui->pushButtonManage, &QPushButton::clicked, this, &EntryWindow::openManageWindow);
    connect(ui->aboutButton, &QPushButton::clicked, this, &EntryWindow::openAboutDialog);
    connect(ui->pushButtonExit, &QPushButton::clicked, this, &EntryWindow::quitApp);
}

EntryWindow::~EntryWindow() = default;

// False until the first Exit, because the timer only exists once cleanupAndQuit has made it; true
// from then until tryQuit finds the queue empty and stops the timer.
bool EntryWindow::isWaitingToQuit() const {
    return m_quitTimer && m_quitTimer->isActive();
}

// Prepare (button and key 1): the new-configuration dialog leads to the editors and prompts.
void EntryWindow::openConfigWindow() {
    DialogConfigPreSettings dialog(this);
    // Window-modal blocks only this window and its parents; exec runs a nested event loop until
    // the dialog closes.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.exec();
}

void EntryWindow::openEvaluateSelectType() {
    EvaluateSelectType chooser(this);
    // A rejected chooser does nothing, and the default case ignores any other selection.
    if (chooser.exec() != QDialog::Accepted)
        return;
    switch (chooser.getSelection()) {
    case EvaluateSelectType::ViewData: openEvaluateWindow(); break;
    case EvaluateSelectType::ViewCalibration: openEvaluateCalibration(); break;
    case EvaluateSelectType::MonitorReceiver: openLiveMonitor(); break;
    case EvaluateSelectType::SelfTest: {
        // The self-check object lives only inside this case block, so it is destroyed as soon as
        // setup() returns.
        InstrumentSelfCheck check(this);
        check.setup();
        break;
    }
    default: break;
    }
}

void EntryWindow::openLiveMonitor() {
    DialogLiveInstMonitoring dialog(this);
    dialog.exec();
}

void EntryWindow::openEvaluateWindow() {
    // Each pass either shows the layout dialog and returns, or fills title and text with an error
    // and asks Retry or Cancel; cancelling the folder prompt returns at once.
    for (;;) {
        const QString folder = VtFileDialog::getExistingDirectory(
            QStringLiteral("EntryWindow"), this, tr("Recording Folder"), QString(),
            QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
        if (folder.isEmpty())
            return;
        QString title;
        QString text;
        // The class accepts only space (0x20) through tilde (0x7E), so a path such as
        // "D:/data/été" or one holding a tab character is refused.
        if (folder.contains(QRegularExpression(QStringLiteral("[^ -~]")))) {
            title = tr("Invalid Path Found");
            text = tr("Orvanta does not support non-ASCII characters in data path");
        } else {
            // The sensor proxy is deleted explicitly at the end of this block, before `sensors`
            // itself goes out of scope.
            SensorModel sensors;
            auto* sensorProxy = new SensorProxyModel(&sensors);
            auto* model = new RecordingModel();
            auto* proxy = new RecordingProxyModel();
            proxy->setSourceModel(model);
            auto* loader = new RecordingLoader(QDir(folder));
            loader->setReadOnly();
            // The connection is made before loading so that the recordings the loader reports
            // reach the model. The row count checked just after decides between the layout dialog
            // and the "not found" prompt.
            connect(loader, &RecordingLoader::recsLoaded, model, &RecordingModel::insertRecs);
            // A folder that is itself a recording is loaded as that single recording and its
            // warnings are generated; any other folder goes through loadRecs.
            if (RecDataIO::isRecordingDirectory(folder)) {
                loader->loadRec(folder, true);
                loader->generateWarningMessage();
            } else {
                loader->loadRecs(true);
            }
            if (model->rowCount() == 0) {
                title = tr("Recording Not Found");
                text = tr("The selected folder does not contain any valid recordings.\nSelect another folder.");
            } else {
                // Opens the field-QC layout on the proxy's first row, with station editing hidden,
                // and runs it modally.
                DialogLayout dialog(proxy, LayoutFieldQC, sensorProxy, nullptr, this);
                emit dialog.hideEditStationsRequested();
                dialog.setRecording(0);
                dialog.exec();
            }
            // The loader and both models are handed to deleteLater, so they go only once control
            // is back in an event loop and not while events for them may still be pending.
            loader->deleteLater();
            proxy->deleteLater();
            model->deleteLater();
            delete sensorProxy;
        }
        // An empty title means the dialog was shown, so the loop ends; otherwise Retry goes back
        // to the folder prompt.
        if (title.isEmpty() || !askRetry(this, title, text))
            return;
    }
}

void EntryWindow::openEvaluateCalibration() {
    for (;;) {
        const QString folder = VtFileDialog::getExistingDirectory(QStringLiteral("EntryWindow"), this,
                                                                  tr("Recording Folder"), QString(),
                                                                  QFileDialog::ShowDirsOnly);
        if (folder.isEmpty())
            return;
        // Unlike the recordings path, this folder prompt is not opened read-only.
        if (RecordingLoader::folderHasCalibrations(folder)) {
            CalibrationModel model(folder);
            // Rows already present mean no wait; otherwise the viewer opens on whatever is loaded
            // when calibrationsAdded arrives or after 30 s, even if that is nothing.
            if (model.rowCount() == 0) {
                // The model reads the folder's files in the background; never wait for ever.
                QEventLoop loop;
                connect(&model, &CalibrationModel::calibrationsAdded, &loop, &QEventLoop::quit);
                // Because the timer is tied to the loop object, it is cancelled with the loop if
                // calibrations arrive first.
                QTimer::singleShot(CALIBRATION_LOAD_LIMIT_MS, &loop, &QEventLoop::quit);
                loop.exec();
            }
            DialogCalibration dialog(&model, LayoutFieldQC, this);
            dialog.selectFirstCalFile();
            dialog.exec();
            return;
        }
        // A calibration recording without valid files asks for the calibration to be repeated; any
        // other folder is reported as holding no supported calibration files.
        const QString text =
            RecordingLoader::isCalibrationRecording(folder)
                ? tr("The selected folder does not contain valid calibration files.\nPlease repeat the calibration.")
                : tr("The selected folder does not contain any calibration files. Supported calibration files are "
                     ".scal, and .rxcal\n\nSelect another folder.");
        if (!askRetry(this, tr("Invalid Selection"), text))
            return;
    }
}

void EntryWindow::openManageWindow() {
    Project project;
    // The last project's path is handed in to be preselected in the dialog.
    project.path = ProjectManager::getLastProjPath();
    DialogOpenProject dialog(&project, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A second Manage does not create another window: the existing one opens the project. A
    // failure there throws VtException out of this slot.
    if (m_mainWindow) {
        m_mainWindow->openProject(project);
        return;
    }
    // A project that cannot be opened throws out of the constructor: no main window is kept.
    m_mainWindow = new ManageMainWindow(project);
    // With `this` as context, the lambda is dropped if the entry window is destroyed first;
    // m_mainWindow becomes null however the main window goes.
    connect(m_mainWindow, &QObject::destroyed, this, [this] { m_mainWindow = nullptr; });
}

void EntryWindow::openAboutDialog() {
    DialogAbout about(this);
    about.exec();
}

Qt::KeyboardModifiers EntryWindow::heldModifiers() const {
    // The live keyboard state is read because Exit arrives both as a button click and as a key,
    // and a click carries no key modifiers here.
    return QGuiApplication::queryKeyboardModifiers();
}

void EntryWindow::quitApp() {
    const Qt::KeyboardModifiers held = heldModifiers();
    // Each activation with Control and Alt held lowers the countdown, and the countdown is never
    // restored, so the presses need not be consecutive. From 5 it goes 4, 3, 2, 1, and the fifth
    // press reaches 0 and resets. Control+Alt+0 counts as well, because key 0 ignores modifiers.
    if ((held & Qt::ControlModifier) && (held & Qt::AltModifier)) {
        if (--m_resetCountdown <= 0)
            factoryReset();
        return;
    }
    if (m_mainWindow) {
        // The main window's checks may keep it open; then the program keeps running.
        if (!m_mainWindow->close())
            return;
        // Closed inside a nested loop (Exit pressed while a page waits for a result), the window
        // goes with its pages once that loop has returned: what runs in it still uses them.
        if (!m_mainWindow->goesOnceUnwound())
            delete m_mainWindow;
    }
    // Reached with or without a main window; the quit itself waits for the copy queue.
    cleanupAndQuit();
}

void EntryWindow::factoryReset() {
    // Removes every key in the application's default QSettings scope before the message is shown
    // and the program quits.
    QSettings().clear();
    ProjectPrompts::instance()->information(this, tr("Factory Reset"),
                                            tr("Orvanta was reset to factory settings."));
    cleanupAndQuit();
}

void EntryWindow::cleanupAndQuit() {
    // With copies still queued the program stays open, without a message, until the last one ends.
    if (!m_quitTimer) {
        // The timer is made once and reused, so pressing Exit again restarts polling rather than
        // adding a second timer.
        m_quitTimer = new QTimer(this);
        m_quitTimer->setInterval(EXIT_POLL_MS);
        connect(m_quitTimer, &QTimer::timeout, this, &EntryWindow::tryQuit);
    }
    m_quitTimer->start();
    // Called at once so that an empty queue closes the windows without waiting the first 100 ms.
    tryQuit();
}

void EntryWindow::tryQuit() {
    // While tasks remain, this returns and the timer calls again after EXIT_POLL_MS.
    if (ThreadQueueManager::getInstance()->getNumTasks() > 0)
        return;
    if (m_quitTimer)
        m_quitTimer->stop();
    QApplication::closeAllWindows();
}

void EntryWindow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Letters count only when Alt is the sole modifier, so Alt+Shift+X does nothing, while the
    // digit keys match with any modifiers.
    const bool altOnly = event->modifiers() == Qt::AltModifier;
    if (key == Qt::Key_0 || (altOnly && key == Qt::Key_X))
        quitApp();
    else if (key == Qt::Key_1 || (altOnly && key == Qt::Key_P))
        openConfigWindow();
    else if (key == Qt::Key_2 || (altOnly && key == Qt::Key_E))
        openEvaluateSelectType();
    else if (key == Qt::Key_3 || (altOnly && key == Qt::Key_M))
        openManageWindow();
    else if (key == Qt::Key_4)
        openAboutDialog();
    // Every key is passed on to QWidget, including those handled above.
    QWidget::keyPressEvent(event);
}
