#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

// Header-only so that every test executable can use it without a library of its own.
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
    static inline int s_alive = 0;
};

namespace modal_driver_detail {
// Watches for modals that no driver answers, so a test never hangs in exec().
class UnansweredModalGuard : public ::testing::Environment {
public:
    void SetUp() override {
        m_timer = new QTimer();
        m_timer->setInterval(100);
        QObject::connect(m_timer, &QTimer::timeout, [this] { check(); });
        m_timer->start();
    }
    void TearDown() override {
        delete m_timer;
        m_timer = nullptr;
    }

private:
    void check() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || ModalDriver::anyAlive()) {
            m_seen.clear();
            return;
        }
        if (modal != m_seen) {
            m_seen = modal;
            m_since.start();
            return;
        }
        if (m_since.elapsed() < 2000)
            return;
        ADD_FAILURE() << "A modal widget opened with no ModalDriver to answer it: "
                      << modal->windowTitle().toStdString();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        m_seen.clear();
    }

    QTimer* m_timer = nullptr;
    QPointer<QWidget> m_seen;
    QElapsedTimer m_since;
};


// One guard per executable, whichever test files include this header.
inline ::testing::Environment* const guard = ::testing::AddGlobalTestEnvironment(new UnansweredModalGuard);
} // namespace modal_driver_detail



inline ModalDriver::ModalDriver(int timeLimitMs) : m_limit(timeLimitMs) {
    ++s_alive;
    m_clock.start();
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

inline ModalDriver::~ModalDriver() {
    --s_alive;
}

inline ModalDriver& ModalDriver::then(Match match, Action action) {
    m_steps.emplace_back(std::move(match), std::move(action));
    return *this;
}

inline ModalDriver& ModalDriver::onFileDialog(std::function<void(QFileDialog*)> action) {
    return then(
        [](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            return dialog && dialog->isVisible();
        },
        [action](QWidget* modal) { action(qobject_cast<QFileDialog*>(modal)); });
}

inline ModalDriver& ModalDriver::answerBox() {
    return then(
        [](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            return box && box->isVisible() && !box->buttons().isEmpty();
        },
        [this](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            m_boxes.push_back({box->icon(), box->windowTitle(), box->text()});
            box->buttons().first()->click();
        });
}

inline void ModalDriver::typeAndForceAccept(QFileDialog* dialog, const QString& text) {
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(text);
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
}

inline void ModalDriver::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (m_clock.elapsed() > m_limit) {
        m_timedOut = true;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        return;
    }
    if (!modal || m_steps.empty() || !m_steps.front().first(modal))
        return;
    // Run outside this timer's slot: an action that opens a nested event loop (a message
    // box) must not hold the poll up, or the next steps could never run.
    Action action = std::move(m_steps.front().second);
    m_steps.pop_front();
    QTimer::singleShot(0, this, [action = std::move(action), target = QPointer<QWidget>(modal)] {
        if (target)
            action(target);
    });
}
