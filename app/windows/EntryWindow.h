#pragma once

#include "windows/Project.h"

#include <QWidget>

#include <memory>

class ManageMainWindow;
class QKeyEvent;
class QTimer;

namespace Ui {
class EntryWindow;
}

// The first window of the program and the last to close: the ways into the program
// (Prepare, Field QC, Manage, About) and Exit, which waits until the copy queue is empty
// before it closes every window. Exit activated five times while Control and Alt are
// held resets all settings.
//
// Manage runs the open-project dialog and opens the chosen project in the one main window, which
// it creates the first time; Exit asks that window to close first.
class EntryWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int RESET_PRESSES = 5;
    static constexpr int EXIT_POLL_MS = 100;

    explicit EntryWindow(QWidget* parent = nullptr);
    ~EntryWindow() override;

    int resetCountdown() const { return m_resetCountdown; }
    // True while Exit waits for queued copies to finish.
    bool isWaitingToQuit() const;
    // The main window once Manage has created it; null again when it is destroyed.
    ManageMainWindow* mainWindow() const { return m_mainWindow; }

public slots:
    void openConfigWindow();
    void openEvaluateSelectType();
    // Field QC of one recording folder; calibration check of a folder.
    void openEvaluateWindow();
    void openEvaluateCalibration();
    // Live status of a receiver on the network, run modally.
    void openLiveMonitor();
    void openManageWindow();
    void openAboutDialog();
    void quitApp();
    void tryQuit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The modifiers held when Exit is activated.
    virtual Qt::KeyboardModifiers heldModifiers() const;

private:
    void cleanupAndQuit();
    void factoryReset();

    // Held through a pointer so that other targets can include this header without the form's.
    std::unique_ptr<Ui::EntryWindow> ui;
    int m_resetCountdown = RESET_PRESSES;
    QTimer* m_quitTimer = nullptr;
    ManageMainWindow* m_mainWindow = nullptr;
};
