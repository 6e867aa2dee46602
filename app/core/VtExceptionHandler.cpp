/*
 * Implements the program-wide error reporter as a singleton that lives on the GUI thread.
 * showError emits pushMessage, and because the handler lives on the GUI thread, displayErr runs
 * there and shows the box and logs it. A worker's showErrorToUser blocks until getUserResponse has
 * the answer. askFromWorker instead queues the question and polls, so the worker can give up when
 * it is being stopped. Boxes go through an installed presenter or a static default one.
 */
#include "core/VtExceptionHandler.h"

#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtConstants.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>
#include <QtDebug>

#include <memory>
#include <mutex>

VtExceptionHandler* VtExceptionHandler::singleton = nullptr;

namespace {
// Not owned; null selects the default presenter.
MessageBoxPresenter* installedPresenter = nullptr;

MessageBoxPresenter* defaultPresenter() {
    static MessageBoxPresenter presenter;
    return &presenter;
}

// Critical for the kinds that mean lost or unreadable data; a warning for everything else.
QMessageBox::Icon iconForType(VtExceptionType type) {
    switch (type) {
    case VT_INDEX_OUT_OF_RANGE:
    case VT_OVERFLOW_ERROR:
    case VT_UNDERFLOW_ERROR:
    case VT_INVALID_RECMETA:
    case VT_INVALID_DATA:
    case VT_CANNOT_READ_WRITE:
    case VT_WRITING_FAILED:
    case VT_READING_FAILED:
    case VT_COPY_FAILED:
    case VT_FILE_EXISTS:
    case VT_FILES_EXIST:
    case VT_UNKNOWN_ERROR:
        return QMessageBox::Critical;
    default:
        return QMessageBox::Warning;
    }
}

// One question asked from a worker thread; shared so that either side may leave first.
struct PendingQuestion {
    QMutex mutex;
    QWaitCondition answeredCondition;
    // answered is set by the GUI side, abandoned by the worker side, and both only under mutex.
    bool answered = false;
    bool abandoned = false;
    bool accepted = false;
};
} // namespace

VtExceptionHandler* VtExceptionHandler::getInstance() {
    static std::once_flag once;
    std::call_once(once, [] {
        // call_once makes the first caller, on any thread, the only one that creates the handler.
        singleton = new VtExceptionHandler();
        // Boxes are shown on the GUI thread, even when a worker is the first user.
        if (QCoreApplication::instance() && singleton->thread() != QCoreApplication::instance()->thread())
            singleton->moveToThread(QCoreApplication::instance()->thread());
    });
    return singleton;
}

VtExceptionHandler::VtExceptionHandler() : QObject(nullptr) {
    qRegisterMetaType<VtExceptionType>("VtExceptionType");
    // Emitted on a worker, the signal is queued to the GUI thread; emitted on the GUI thread,
    // displayErr runs at once.
    connect(this, &VtExceptionHandler::pushMessage, this, &VtExceptionHandler::displayErr);
    connect(this, &VtExceptionHandler::showErrorToUser, this, &VtExceptionHandler::getUserResponse,
            Qt::BlockingQueuedConnection);
}

VtExceptionHandler::~VtExceptionHandler() {
    if (singleton == this)
        singleton = nullptr;
}

void VtExceptionHandler::setPresenter(MessageBoxPresenter* presenter) {
    installedPresenter = presenter;
}

MessageBoxPresenter* VtExceptionHandler::presenter() {
    return installedPresenter ? installedPresenter : defaultPresenter();
}

void VtExceptionHandler::showError(QString message, QString detailedText, VtExceptionType type) {
    emit pushMessage(message, detailedText, type);
}

void VtExceptionHandler::displayErr(QString message, QString detailedText, VtExceptionType type) {
    // Clears a busy cursor so it does not stay over the box, and lets pending events run first.
    QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();

    const QString title = VeltropUtil::getVtExceptionErrorFromCode(type);
    presenter()->showError(title, QObject::tr(message.toUtf8().constData()), iconForType(type));

    // Log format is "detail: title message", written to the file and the debug output alike.
    const QString entry = detailedText + ": " + title + " " + message;
    writeError(entry);
    qDebug().noquote() << entry;
}

void VtExceptionHandler::writeError(QString output, QString projectID) {
    Q_UNUSED(projectID)
    QDir().mkpath(LOG_DIR);
    QFile file(LOG_FILE_PATH);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // Removes every double line break, so the entry's text contains no blank lines.
        output.replace("\n\n", "");
        file.write((QTime::currentTime().toString("hh:mm:ss: ") + output + "\n").toUtf8());
        return;
    }
    // Told once per session, and always on the GUI thread: this may run inside the message
    // handler of a worker thread.
    if (!m_logErrorPending.exchange(false))
        return;
    // The box is queued to this object, so it opens on the GUI thread whichever thread failed to
    // write.
    const QString path = LOG_FILE_PATH;
    QMetaObject::invokeMethod(
        this,
        [path] {
            presenter()->showLogFileError(
                tr("Log File Error"),
                tr("Cannot create log file %1. Errors will not be tracked for this session. Please check "
                   "read/write permissions for application directory.")
                    .arg(path));
        },
        Qt::QueuedConnection);
}

void VtExceptionHandler::getUserResponse(QString message, QString detailedText, bool* accepted,
                                         QString acceptBtnText, QString rejectBtnText) {
    QCoreApplication::processEvents();
    const bool answer = presenter()->askQuestion(message, detailedText, QObject::tr(acceptBtnText.toUtf8()),
                                                 QObject::tr(rejectBtnText.toUtf8()));
    if (accepted)
        *accepted = answer;
}

bool VtExceptionHandler::askFromWorker(const QString& title, const QString& text,
                                       const QString& acceptBtnText, const QString& rejectBtnText,
                                       const std::atomic<bool>& abandon) {
    // Shared so the question outlives whichever side leaves first; the QPointer lets a queued call
    // notice a destroyed handler.
    auto question = std::make_shared<PendingQuestion>();
    QPointer<VtExceptionHandler> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, question, title, text, acceptBtnText, rejectBtnText] {
            {
                QMutexLocker lock(&question->mutex);
                // A worker that gave up before the GUI thread got here leaves no box to open.
                if (question->abandoned)
                    return;
            }
            bool accepted = false;
            if (self)
                self->getUserResponse(title, text, &accepted, acceptBtnText, rejectBtnText);
            QMutexLocker lock(&question->mutex);
            question->accepted = accepted;
            question->answered = true;
            question->answeredCondition.wakeAll();
        },
        Qt::QueuedConnection);

    QMutexLocker lock(&question->mutex);
    // Polls every 50 ms so that setting abandon ends the wait even without a wake.
    while (!question->answered && !abandon.load())
        question->answeredCondition.wait(&question->mutex, 50);
    if (!question->answered) {
        // Marks the question so a still-queued box is never shown; the reject answer false is
        // returned.
        question->abandoned = true;
        return false;
    }
    return question->accepted;
}
