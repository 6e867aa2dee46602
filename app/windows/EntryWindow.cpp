#include "windows/EntryWindow.h"

#include "ui_EntryWindow.h"

#include "windows/DialogAbout.h"
#include "windows/DialogOpenProject.h"
#include "windows/ProjectManager.h"
#include "windows/ProjectPrompts.h"

#include "core/ThreadQueueManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTimer>

namespace {
const char* const NOT_AVAILABLE = "\n(Not available in this version.)";
} // namespace

EntryWindow::EntryWindow(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::EntryWindow>()) {
    qRegisterMetaType<Project>();
    ui->setupUi(this);
    ui->labelVersionInfo->setText(QCoreApplication::applicationVersion());

    // The receiver configuration editor and the field QC tools are not part of the program yet.
    for (QPushButton* button : {ui->pushButtonPrepare, ui->pushButtonEvaluate}) {
        button->setEnabled(false);
        button->setToolTip(button->toolTip() + tr(NOT_AVAILABLE));
    }

    connect(ui->pushButtonPrepare, &QPushButton::clicked, this, &EntryWindow::openConfigWindow);
    connect(ui->pushButtonEvaluate, &QPushButton::clicked, this, &EntryWindow::openEvaluateSelectType);
    connect(ui->pushButtonManage, &QPushButton::clicked, this, &EntryWindow::openManageWindow);
    connect(ui->aboutButton, &QPushButton::clicked, this, &EntryWindow::openAboutDialog);
    connect(ui->pushButtonExit, &QPushButton::clicked, this, &EntryWindow::quitApp);
}

EntryWindow::~EntryWindow() = default;

bool EntryWindow::isWaitingToQuit() const {
    return m_quitTimer && m_quitTimer->isActive();
}

// Prepare and Field QC (buttons and keys 1, 2) do nothing until their tools are built in.
void EntryWindow::openConfigWindow() {}

void EntryWindow::openEvaluateSelectType() {}

void EntryWindow::openManageWindow() {
    Project project;
    project.path = ProjectManager::getLastProjPath();
    DialogOpenProject dialog(&project, this);
    if (dialog.exec() == QDialog::Accepted)
        emit projectChosen(project);
}

void EntryWindow::openAboutDialog() {
    DialogAbout about(this);
    about.exec();
}

Qt::KeyboardModifiers EntryWindow::heldModifiers() const {
    return QGuiApplication::queryKeyboardModifiers();
}

void EntryWindow::quitApp() {
    const Qt::KeyboardModifiers held = heldModifiers();
    if ((held & Qt::ControlModifier) && (held & Qt::AltModifier)) {
        if (--m_resetCountdown <= 0)
            factoryReset();
        return;
    }
    cleanupAndQuit();
}

void EntryWindow::factoryReset() {
    QSettings().clear();
    ProjectPrompts::instance()->information(this, tr("Factory Reset"),
                                            tr("Orvanta was reset to factory settings."));
    cleanupAndQuit();
}

void EntryWindow::cleanupAndQuit() {
    // With copies still queued the program stays open, without a message, until the last one ends.
    if (!m_quitTimer) {
        m_quitTimer = new QTimer(this);
        m_quitTimer->setInterval(EXIT_POLL_MS);
        connect(m_quitTimer, &QTimer::timeout, this, &EntryWindow::tryQuit);
    }
    m_quitTimer->start();
    tryQuit();
}

void EntryWindow::tryQuit() {
    if (ThreadQueueManager::getInstance()->getNumTasks() > 0)
        return;
    if (m_quitTimer)
        m_quitTimer->stop();
    QApplication::closeAllWindows();
}

void EntryWindow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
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
    QWidget::keyPressEvent(event);
}
