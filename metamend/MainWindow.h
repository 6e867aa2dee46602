#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QThread>

class Ui_MainWindow;

// The recovery tool's one window: choose a recording folder, press the button, and
// the folder's "recmeta.json" is rebuilt on a worker thread. One run at a time: the
// button stays disabled while a run is going, and a box tells how each run ended.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    bool isRunning() const { return m_thread != nullptr; }

public slots:
    // Connected by name by the form.
    void on_pushButton_released();
    void on_btnRecover_released();

    void getRecordingFolder();
    void finished();
    void errorString(QString errorStr);

signals:
    // A run's thread has ended, whatever the outcome.
    void runEnded();

protected:
    // The folder chooser; an empty text when cancelled.
    virtual QString chooseFolder();
    // A modal box with the text and one OK button.
    virtual void showMessage(const QString& text);

private slots:
    void threadEnded();

private:
    void updateRecoverButton();

    Ui_MainWindow* ui;
    QPointer<QThread> m_thread;
    bool m_folderChosen = false;
};
