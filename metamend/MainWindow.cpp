/*
 * Runs one recovery at a time from a single window: the folder chooser fills the line edit and
 * arms the recover button, and pressing that button starts a RecoveryWorker on a new QThread.
 * m_thread marks a run as going until the thread's finished signal clears it, and the button stays
 * disabled meanwhile. The worker's finished and error signals each quit the thread and show a
 * message box; the worker and the thread both delete themselves once the thread ends.
 */
#include "MainWindow.h"

#include "RecoveryWorker.h"
#include "ui_MainWindow.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui_MainWindow) {
    ui->setupUi(this);
}

MainWindow::~MainWindow() {
    // A run that is writing finishes its file before the program goes.
    if (m_thread) {
        // Disconnecting first keeps threadEnded and the message slots from reaching a window that
        // is being destroyed; wait then blocks until the thread's loop has ended.
        disconnect(m_thread, nullptr, this, nullptr);
        m_thread->quit();
        m_thread->wait();
    }
    delete ui;
}

void MainWindow::on_pushButton_released() {
    getRecordingFolder();
}

QString MainWindow::chooseFolder() {
    return QFileDialog::getExistingDirectory(nullptr, tr("Open Recording folder"), "/",
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

void MainWindow::getRecordingFolder() {
    ui->lineEdit->setText(chooseFolder());
    // Set even when the chooser was cancelled; the empty text is caught when Recover is pressed.
    m_folderChosen = true;
    updateRecoverButton();
}

void MainWindow::updateRecoverButton() {
    ui->btnRecover->setEnabled(m_folderChosen && !isRunning());
}

void MainWindow::on_btnRecover_released() {
    if (isRunning())
        return;
    // Cleared on every press, so each run needs the folder to be chosen again.
    m_folderChosen = false;
    if (ui->lineEdit->text().isEmpty()) {
        // Nothing to rebuild: no run and no message, until a folder is chosen again.
        updateRecoverButton();
        return;
    }

    auto* thread = new QThread;
    auto* worker = new RecoveryWorker;
    worker->setPath(ui->lineEdit->text());
    worker->moveToThread(thread);
    // Set before updateRecoverButton, so the button is disabled at once.
    m_thread = thread;
    updateRecoverButton();

    // All connections are made before start, so no signal of the run is missed.
    connect(worker, &RecoveryWorker::error, this, &MainWindow::errorString);
    connect(thread, &QThread::started, worker, &RecoveryWorker::process);
    connect(worker, &RecoveryWorker::finished, thread, &QThread::quit);
    connect(worker, &RecoveryWorker::error, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    // m_thread is a QPointer, so it also becomes null once the thread is deleted.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(worker, &RecoveryWorker::finished, this, &MainWindow::finished);
    connect(thread, &QThread::finished, this, &MainWindow::threadEnded);
    thread->start(QThread::InheritPriority);
}

void MainWindow::threadEnded() {
    m_thread = nullptr;
    updateRecoverButton();
    emit runEnded();
}

void MainWindow::showMessage(const QString& text) {
    QMessageBox box;
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void MainWindow::finished() {
    showMessage("FINISHED: your metadata was recovered");
}

void MainWindow::errorString(QString errorStr) {
    showMessage("ERROR: " + errorStr);
}
