#pragma once

#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

// Drives the modal dialogs a call under test opens, from a timer, so a test never
// blocks in exec(). Steps run in order; each waits until the top modal widget matches,
// then acts on it (an action may open further modals, which the next steps handle).
// Past the time limit every modal widget is rejected and timedOut() is set. A modal that
// stays open while no driver exists fails the running test and is rejected.
class ModalDriver : public QObject {
public:
    using Match = std::function<bool(QWidget* modal)>;
    using Action = std::function<void(QWidget* modal)>;

    struct Box {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    explicit ModalDriver(int timeLimitMs = 15000);
    ~ModalDriver() override;

    static bool anyAlive() { return s_alive > 0; }

    ModalDriver& then(Match match, Action action);
    // The next modal is a file dialog: run the action on it.
    ModalDriver& onFileDialog(std::function<void(QFileDialog*)> action);
    // The next modal is a message box: record it and press its first button.
    ModalDriver& answerBox();

    bool done() const { return m_steps.empty(); }
    bool timedOut() const { return m_timedOut; }
    const std::vector<Box>& boxes() const { return m_boxes; }

    // Types a name into a file dialog and accepts it without the toolkit's own checks.
    static void typeAndForceAccept(QFileDialog* dialog, const QString& text);

private:
    void poll();

    std::deque<std::pair<Match, Action>> m_steps;
    std::vector<Box> m_boxes;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_limit;
    bool m_timedOut = false;
    static int s_alive;
};
