/*
 * Tests the program's error handling through its own pieces: the VtApplication error barrier,
 * which turns an exception thrown in a slot into one error box and one log line; the
 * VtExceptionHandler's titles, icons and delivery across threads; the session log's format and
 * place; the Qt message handler; the style sheet loader; and the focus hook. Boxes are caught by a
 * RecordingPresenter that most tests create. Log effects are measured by counting lines of the
 * shared LOG_FILE_PATH before and after an action, so each test checks only the lines its own
 * action added. Standard error is measured by pointing file descriptor 2 at a temporary file.
 */
#include "RecordingPresenter.h"

#include "core/Startup.h"
#include "core/VtApplication.h"
#include "core/VtConstants.h"
#include "core/VtExceptionHandler.h"
#include "vtlib/base/VtException.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {

QStringList logLines() {
    // If the log cannot be opened, for example because nothing has been written yet, the result is
    // an empty list, so a before-and-after count still works.
    QFile file(LOG_FILE_PATH);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Empty parts are skipped, so the newline that ends the file adds no empty entry.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The log lines added by `action`.
template <typename F> QStringList newLogLines(F action) {
    // This relies on the log only growing while `action` runs; with 40 lines before and 41 after,
    // mid(40) returns the single new line.
    const int before = logLines().size();
    action();
    return logLines().mid(before);
}

// Everything written to standard error while `action` runs.
template <typename F> QString captureStderr(F action) {
    // Flushing first keeps text buffered before the capture from landing in the temporary file.
    fflush(stderr);
    char path[] = "/tmp/orv-stderr-XXXXXX";
    const int fd = mkstemp(path);
    // dup keeps the real standard error so that dup2 can point descriptor 2 back at it afterwards.
    const int saved = dup(2);
    dup2(fd, 2);
    action();
    // Flushing again pushes the action's buffered output into the file before descriptor 2 is
    // restored.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // Opening by path gives a new descriptor that reads from the start, whatever offset `fd` is
    // at.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QString text = QString::fromLocal8Bit(file.readAll());
    close(fd);
    unlink(path);
    return text;
}

// Log entries begin with "hh:mm:ss: ", which is ten characters; that is why the tests compare
// added[i].mid(10).
const QRegularExpression timePrefix("^\\d\\d:\\d\\d:\\d\\d: ");

} // namespace

TEST(ErrorBarrier, LibraryErrorInSlotShowsOneBoxAndIsLogged) {
    RecordingPresenter user;
    QPushButton button;
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        // The click reaches the slot through VtApplication::notify, so this throw tests the
        // barrier rather than the slot.
        throw VtException("Cannot read channel file", "sharedtools/VtFile:88", VT_READING_FAILED);
    });

    const QStringList added = newLogLines([&] { QTest::mouseClick(&button, Qt::LeftButton); });

    ASSERT_EQ(user.errors.size(), 1);
    EXPECT_EQ(user.errors[0].title, "Reading Failed");
    EXPECT_EQ(user.errors[0].text, "Cannot read channel file");
    EXPECT_EQ(user.errors[0].icon, QMessageBox::Critical);
    ASSERT_EQ(added.size(), 1);
    EXPECT_TRUE(timePrefix.match(added[0]).hasMatch()) << added[0].toStdString();
    // An entry is the location, then the title, then the text.
    EXPECT_EQ(added[0].mid(10), "sharedtools/VtFile:88: Reading Failed Cannot read channel file");

    // The program goes on: the same button works again.
    QTest::mouseClick(&button, Qt::LeftButton);
    // A second click still runs the slot and shows a second box, so the barrier neither stops the
    // program nor hides repeated errors.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(user.errors.size(), 2);
}

TEST(ErrorBarrier, OtherExceptionsAreUnknownErrors) {
    RecordingPresenter user;
    QPushButton button;
    button.show();
    QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("disk gone"); });

    const QStringList added = newLogLines([&] { QTest::mouseClick(&button, Qt::LeftButton); });

    ASSERT_EQ(user.errors.size(), 1);
    EXPECT_EQ(user.errors[0].title, "UNKNOWN ERROR");
    EXPECT_EQ(user.errors[0].text, "disk gone");
    EXPECT_EQ(user.errors[0].icon, QMessageBox::Critical);
    ASSERT_EQ(added.size(), 1);
    // For an exception that is not a VtException, "Unknown Error:" stands where the location would
    // be.
    EXPECT_EQ(added[0].mid(10), "Unknown Error: UNKNOWN ERROR disk gone");
}

TEST(ErrorReport, IconFollowsTheKindOfError) {
    RecordingPresenter user;
    const struct {
        int type;
        QMessageBox::Icon icon;
        const char* title;
    } cases[] = {
        {4, QMessageBox::Critical, "Index Out Of Range"},    {5, QMessageBox::Warning, "Runtime Error"},
        {13, QMessageBox::Critical, "Invalid Data"},         {19, QMessageBox::Critical, "Files Exist"},
        {20, QMessageBox::Warning, "Failed To Remove File"}, {27, QMessageBox::Critical, "UNKNOWN ERROR"},
        {34, QMessageBox::Warning, "Processing Incomplete"}, {99, QMessageBox::Warning, "Error"},
    };
    for (const auto& c : cases)
        VtExceptionHandler::getInstance()->showError("m", "here:1", static_cast<VtExceptionType>(c.type));
    ASSERT_EQ(user.errors.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(user.errors[int(i)].icon, cases[i].icon) << "type " << cases[i].type;
        EXPECT_EQ(user.errors[int(i)].title, cases[i].title) << "type " << cases[i].type;
    }
}

TEST(ErrorReport, WorkerErrorIsShownOnTheGuiThreadWithoutBlockingTheWorker) {
    RecordingPresenter user;
    QThread* worker = QThread::create([] {
        VtExceptionHandler::getInstance()->showError("copy failed", "VtThreadTools/VtCopyK712Thread:123",
                                                     VT_COPY_FAILED);
    });
    worker->start();
    // The worker has ended while no box exists yet: showError queues the box for the GUI thread
    // instead of waiting for it.
    ASSERT_TRUE(worker->wait(5000)); // returned before any box was shown
    EXPECT_TRUE(user.errors.isEmpty());
    // Only this pass through the event loop delivers the queued box.
    QCoreApplication::processEvents();
    ASSERT_EQ(user.errors.size(), 1);
    EXPECT_TRUE(user.errors[0].onGuiThread);
    EXPECT_EQ(user.errors[0].title, "Copy Failed");
    delete worker;
}

TEST(ErrorReport, WorkerQuestionBlocksUntilAnswered) {
    RecordingPresenter user;
    user.answer = true;
    bool accepted = false;
    QThread* worker = QThread::create([&] {
        // The signal carries a pointer to the answer; the worker is expected to wait until the GUI
        // thread has written it.
        emit VtExceptionHandler::getInstance()->showErrorToUser("Reading Failed", "file ended", &accepted,
                                                                "Save Process", "Cancel Process");
    });
    worker->start();
    // Waiting in 10 ms steps while processing events lets this thread serve the question; a plain
    // wait would leave the blocked worker unserved.
    while (!worker->wait(10))
        QCoreApplication::processEvents();
    EXPECT_TRUE(accepted);
    ASSERT_EQ(user.questions.size(), 1);
    EXPECT_EQ(user.questions[0].title, "Reading Failed");
    EXPECT_EQ(user.questions[0].text, "file ended");
    EXPECT_TRUE(user.questions[0].onGuiThread);
    delete worker;
}

TEST(ErrorReport, AbandonedWorkerQuestionReturnsRejectWithoutAnAnswer) {
    RecordingPresenter user;
    user.answer = true;
    std::atomic<bool> abandon{false};
    bool result = true;
    QThread* worker = QThread::create([&] {
        result = VtExceptionHandler::getInstance()->askFromWorker("t", "x", "Save Process", "Cancel Process",
                                                                  abandon);
    });
    worker->start();
    QThread::msleep(20);
    // No events are processed here, so the worker can only return through the abandon flag, and it
    // must then return false.
    abandon = true;
    // The GUI thread does not serve the question, yet the worker ends.
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_FALSE(result);
    // Processing events afterwards shows that the abandoned question does not reach the user later
    // either.
    QCoreApplication::processEvents();
    EXPECT_TRUE(user.questions.isEmpty());
    delete worker;
}

TEST(SessionLog, EntriesCarryTheTimeAndLoseDoubledLineBreaks) {
    // A doubled line break is removed: "a\n\nb" becomes "ab", while "a\n\n\nb" keeps one break and
    // gives two entries, and only the first entry has the time.
    const struct {
        const char* output;
        QStringList lines;
    } cases[] = {
        {"a\n\nb", {"ab"}},
        {"a\n\n\nb", {"a", "b"}},
        {"plain", {"plain"}},
    };
    for (const auto& c : cases) {
        const QStringList added =
            newLogLines([&] { VtExceptionHandler::getInstance()->writeError(c.output); });
        ASSERT_EQ(added.size(), c.lines.size()) << c.output;
        EXPECT_TRUE(timePrefix.match(added[0]).hasMatch());
        EXPECT_EQ(added[0].mid(10), c.lines[0]);
        for (int i = 1; i < c.lines.size(); ++i)
            EXPECT_EQ(added[i], c.lines[i]);
    }
}

TEST(SessionLog, FileIsNamedByTheStartTimeInTheHomeLogFolder) {
    const QString home = QDir::homePath();
    // The test main restarted the process with a temporary home, so this guards against writing
    // into a real home.
    ASSERT_TRUE(home.contains("orv-core-home-")) << "tests must not use the real home";
    EXPECT_EQ(LOG_DIR, home + "/.orv_log");
    const QRegularExpression name("^orvanta_log_\\d{4}_\\d\\d_\\d\\d_\\d{6}\\.txt$");
    EXPECT_TRUE(name.match(QFileInfo(LOG_FILE_PATH).fileName()).hasMatch()) << LOG_FILE_PATH.toStdString();
    EXPECT_EQ(QFileInfo(LOG_FILE_PATH).absolutePath(), LOG_DIR);
}

TEST(MessageHandler, WritesStandardErrorAndTheLogInTheirFormats) {
    // The previous handler is put back below, so other tests keep Qt's default output.
    QtMessageHandler previous = qInstallMessageHandler(myMessageOutput);
    QStringList added;
    const QString err = captureStderr([&] {
        added = newLogLines([] {
            QMessageLogger("f", 12, nullptr).warning("x");
            QMessageLogger("g.cpp", 7, nullptr).critical("bad %d", 3);
            QMessageLogger("h.cpp", 1, nullptr).info("just info");
            QMessageLogger("h.cpp", 2, nullptr).debug("just debug");
        });
    });
    qInstallMessageHandler(previous);

    // Standard error gets every level, with a location only for warnings and criticals.
    EXPECT_EQ(err, "Warning: f:12 x\nCritical: g.cpp:7 bad 3\nMessage: just info\nDebug: just debug\n");
    // Only warnings and criticals reach the log.
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0].mid(10), "Warning: f:12 x");
    EXPECT_EQ(added[1].mid(10), "Critical: g.cpp:7 bad 3");
}

TEST(MessageHandler, FailedLogWritesWarnOnceOnTheGuiThread) {
    RecordingPresenter user;
    // A folder where the log file should be makes every open fail, even for root.
    const bool hadLog = QFile::exists(LOG_FILE_PATH);
    const QString saved = LOG_FILE_PATH + ".saved";
    if (hadLog) {
        // Any existing log is moved aside so that a folder can take its path.
        ASSERT_TRUE(QFile::rename(LOG_FILE_PATH, saved));
    }
    ASSERT_TRUE(QDir().mkpath(LOG_FILE_PATH));

    QtMessageHandler previous = qInstallMessageHandler(myMessageOutput);
    // The captured text is not checked; the capture only keeps the handler's output off the
    // console.
    captureStderr([] {
        // Three warnings fail to reach the log, two of them from a worker thread, yet the test
        // expects exactly one box, on the GUI thread.
        QThread* worker = QThread::create([] {
            qWarning("from a worker");
            qWarning("again from a worker");
        });
        worker->start();
        worker->wait();
        delete worker;
        qWarning("from the GUI thread");
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    });
    qInstallMessageHandler(previous);

    // The folder is removed and the log is restored so that later tests can log again.
    QDir().rmdir(LOG_FILE_PATH);
    if (hadLog)
        QFile::rename(saved, LOG_FILE_PATH);

    ASSERT_EQ(user.logFileErrors.size(), 1);
    EXPECT_TRUE(user.logFileErrors[0].onGuiThread);
    EXPECT_EQ(user.logFileErrors[0].title, "Log File Error");
    EXPECT_TRUE(user.logFileErrors[0].text.startsWith("Cannot create log file " + LOG_FILE_PATH));
}

TEST(StyleSheet, BuiltInSheetWithoutAFileAndAFileUpToItsZeroByte) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString path = QCoreApplication::applicationDirPath() + "/stylesheet.qss";
    QFile::remove(path);
    loadStyleSheet(*app);
    EXPECT_EQ(app->styleSheet(), builtInStyleSheet());
    EXPECT_TRUE(app->styleSheet().contains("QSplitter::handle:horizontal { width: 7px; }"));
    EXPECT_TRUE(app->styleSheet().contains("background-color: #aaaaaa;"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The 46 bytes are the first rule of 22 characters, a zero byte and the second rule of 23
    // characters; only the part up to the zero byte is expected to be used.
    file.write(QByteArray("QLabel { color: red; }\0QLabel { color: blue; }", 46));
    file.close();
    loadStyleSheet(*app);
    EXPECT_EQ(app->styleSheet(), "QLabel { color: red; }");
    QFile::remove(path);
    // The sheet is cleared so that later tests run unstyled.
    app->setStyleSheet(QString());
}

TEST(Application, FocusedWindowLosesItsContextHelpButton) {
    QDialog dialog(nullptr, Qt::Dialog | Qt::WindowContextHelpButtonHint);
    dialog.show();
    ASSERT_TRUE(dialog.windowHandle());
    ASSERT_TRUE(dialog.windowHandle()->flags() & Qt::WindowContextHelpButtonHint);
    // The hook is called directly with the dialog's window, and it is expected to drop the help
    // button flag.
    qobject_cast<VtApplication*>(QCoreApplication::instance())->windowFocusChanged(dialog.windowHandle());
    EXPECT_FALSE(dialog.windowHandle()->flags() & Qt::WindowContextHelpButtonHint);
}
