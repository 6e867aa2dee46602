/*
 * Implements the timer-driven modal driver and a global test environment that catches modals
 * nobody answers. Each driver polls the active modal widget every 20 ms. The environment polls
 * every 100 ms and stays quiet while any driver exists, counted through the shared s_alive. Both
 * timers fire only while an event loop runs, such as the one inside a dialog's exec().
 */
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

namespace {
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
        // A new modal starts its own 2 second clock. m_seen is a QPointer, so a closed and deleted
        // modal clears it.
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

// Registering during static initialisation makes the guard cover every test in the binary; gtest
// takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const guard =
    ::testing::AddGlobalTestEnvironment(new UnansweredModalGuard);
} // namespace

int ModalDriver::s_alive = 0;

ModalDriver::ModalDriver(int timeLimitMs) : m_limit(timeLimitMs) {
    ++s_alive;
    // The time limit counts from construction, so all queued steps and the call under test share
    // one budget.
    m_clock.start();
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

ModalDriver::~ModalDriver() {
    --s_alive;
}

ModalDriver& ModalDriver::then(Match match, Action action) {
    m_steps.emplace_back(std::move(match), std::move(action));
    return *this;
}

ModalDriver& ModalDriver::onFileDialog(std::function<void(QFileDialog*)> action) {
    return then(
        [](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            return dialog && dialog->isVisible();
        },
        [action](QWidget* modal) { action(qobject_cast<QFileDialog*>(modal)); });
}

ModalDriver& ModalDriver::answerBox() {
    return then(
        [](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // A box with no buttons is not matched, since the action clicks the first one.
            return box && box->isVisible() && !box->buttons().isEmpty();
        },
        [this](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            m_boxes.push_back({box->icon(), box->windowTitle(), box->text()});
            box->buttons().first()->click();
        });
}

void ModalDriver::typeAndForceAccept(QFileDialog* dialog, const QString& text) {
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(text);
    // Calling done() directly, instead of accept(), closes with Accepted without the file dialog's
    // accept-time checks. With no fileNameEdit child the dialog still closes, with no text typed.
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
}

void ModalDriver::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // Past the limit the timer keeps running, rejecting on every tick each active modal that is a
    // QDialog, and no further steps run. Other modal widgets are left open.
    if (m_clock.elapsed() > m_limit) {
        m_timedOut = true;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        return;
    }
    // Only the front step is tried, so steps apply strictly in order and each waits until its
    // match holds.
    if (!modal || m_steps.empty() || !m_steps.front().first(modal))
        return;
    // Run outside this timer's slot: an action that opens a nested event loop (a message
    // box) must not hold the poll up, or the next steps could never run.
    Action action = std::move(m_steps.front().second);
    // Popping before the action runs keeps a later poll from running the same step twice. The
    // QPointer skips the action if the modal is deleted first, and the driver as context drops it
    // if the driver is gone.
    m_steps.pop_front();
    QTimer::singleShot(0, this, [action = std::move(action), target = QPointer<QWidget>(modal)] {
        if (target)
            action(target);
    });
}
