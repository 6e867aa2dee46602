// The live status dialog against a loopback server of the test: lines as sent, escaped,
// bounded, and the connection states with their retries; the real-time MT viewer it opens.
#include "live/DialogLiveInstMonitoring.h"
#include "live/SocketWorker.h"
#include "support/ModalDriver.h"
#include "support/NetNamespace.h"
#include "viewers/RTMTViewer.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Polls the condition every 10 ms while processing events, for up to ms milliseconds (5 s by
// default). The result is a final evaluation, so a condition that turns true right at the deadline
// still counts.
bool waitUntil(const std::function<bool()>& condition, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QTest::qWait(10);
    return condition();
}

// A receiver's status service on 127.0.0.1: holds the connection it accepted.
class FakeReceiver : public QTcpServer {
public:
    // Each new connection replaces peer. QPointer turns null if the socket is deleted, and
    // connectTo waits until it is set before send is used.
    FakeReceiver() {
        connect(this, &QTcpServer::newConnection, this, [this] { peer = nextPendingConnection(); });
    }
    // Port 0 lets the system pick a free port, read back with serverPort(). A given port lets a
    // test listen again on a port it used before.
    bool start(quint16 port = 0) { return listen(QHostAddress::LocalHost, port); }
    void send(const QByteArray& bytes) {
        peer->write(bytes);
        peer->flush();
    }
    QPointer<QTcpSocket> peer;
};

// A loopback listener whose queue of pending connections is full and never accepted, so a
// further connection attempt gets no answer.
class FullListener {
public:
    // Binds a plain socket to loopback with port 0 and a backlog of 0, reads the assigned port,
    // then opens up to eight client connections that nobody accepts. The first one without an
    // answer within 300 ms marks the queue as full. If all eight are answered, or bind or listen
    // fails, full stays false.
    FullListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_fd, 0) != 0)
            return;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        for (int i = 0; i < 8; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, port);
            const bool answered = socket->waitForConnected(300);
            // Answered and unanswered sockets alike are kept, so their connections go on filling
            // the queue for the listener's lifetime.
            m_fillers.push_back(std::move(socket));
            if (!answered) {
                full = true;
                return;
            }
        }
    }
    // The client sockets go first, then the listening descriptor is closed.
    ~FullListener() {
        m_fillers.clear();
        ::close(m_fd);
    }
    // Stays 0 when bind or listen failed.
    quint16 port = 0;
    bool full = false;

private:
    int m_fd = -1;
    std::vector<std::unique_ptr<QTcpSocket>> m_fillers;
};

// Predicate for ModalDriver: matches only a real-time MT viewer that is visible.
bool isViewer(QWidget* modal) {
    return qobject_cast<RTMTViewer*>(modal) && modal->isVisible();
}

class LiveMonitor : public ::testing::Test {
public:
    // Each test starts from the dialog's defaults, which is what lets the first test expect port
    // 61206.
    void SetUp() override { QSettings().remove(DialogLiveInstMonitoring::SETTINGS_GROUP); }

    // Connects through the button and asserts that within 5 s the server has accepted a peer and
    // the dialog reads Connected. The failure message shows the state it reached instead.
    void connectTo(FakeReceiver& receiver) {
        dialog.setHost("127.0.0.1");
        dialog.setPort(receiver.serverPort());
        dialog.findChild<QPushButton*>("pushButtonConnect")->click();
        ASSERT_TRUE(waitUntil([&] { return receiver.peer && dialog.stateText() == "Connected"; }))
            << dialog.stateText().toStdString();
    }
    // Splits the plain text at line ends; lineCount counts document blocks, and an empty document
    // still has one.
    QStringList shownLines() const { return dialog.statusView()->toPlainText().split('\n'); }
    int lineCount() const { return dialog.statusView()->document()->blockCount(); }
    QLineEdit* idEdit() const { return dialog.findChild<QLineEdit*>("lineEditInstrumentId"); }
    QPushButton* realTimeMtButton() const { return dialog.findChild<QPushButton*>("pushButtonRealTimeMt"); }

    DialogLiveInstMonitoring dialog;
};

} // namespace

TEST(SocketWorkerText, UnprintableAndInvalidBytesAreShownEscaped) {
    const struct {
        QByteArray in;
        QString shown;
    } cases[] = {
        {"GPS lock 12 sats", "GPS lock 12 sats"},
        {QByteArray("a\x00\x07\xFFz", 5), "a\\x00\\x07\\xFFz"},
        {"tab\there", "tab\there"},
        {"\x1b[2J", "\\x1B[2J"},
        {"temp 21\xc2\xb0" "C", QString::fromUtf8("temp 21\xc2\xb0" "C")},   // valid two-byte form
        {"\xc0\x80", "\\xC0\\x80"},                                        // overlong zero
        {"\xe2\x82", "\\xE2\\x82"},                                        // cut three-byte form
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                               // surrogate half
        {"\xf0\x9f\x93\xa1", QString::fromUtf8("\xf0\x9f\x93\xa1")},       // four-byte form
        {"x\xe2\x80\xaey", "x\\u202Ey"},                                   // reordering mark
        {"", ""},
    };
    // The input's hex dump identifies the failing row.
    for (const auto& c : cases)
        EXPECT_EQ(SocketWorker::displayText(c.in), c.shown) << c.in.toHex().toStdString();
}

TEST_F(LiveMonitor, ShowsEachLineAsSentEscapedAndBounded) {
    EXPECT_EQ(dialog.stateText(), "Not connected");
    EXPECT_EQ(dialog.port(), 61206);
    FakeReceiver receiver;
    ASSERT_TRUE(receiver.start());
    connectTo(receiver);

    // Both CRLF and LF end a line, and the carriage return does not show.
    receiver.send("battery 12.6 V\r\nGPS locked\n");
    ASSERT_TRUE(waitUntil([&] { return lineCount() >= 2 && !dialog.statusView()->toPlainText().isEmpty(); }));
    EXPECT_EQ(shownLines(), (QStringList{"battery 12.6 V", "GPS locked"}));

    // The explicit length of 12 keeps the embedded zero byte: 3 letters, 3 raw bytes, 5 letters
    // and the newline. The zero byte would otherwise end the literal.
    receiver.send(QByteArray("bad\x00\x07\xFF" "bytes\n", 12));
    ASSERT_TRUE(waitUntil([&] { return lineCount() >= 3; }));
    EXPECT_EQ(shownLines().last(), "bad\\x00\\x07\\xFFbytes");

    // A megabyte without a line end: one line at the bound, marked, the rest dropped.
    receiver.send(QByteArray(1024 * 1024, 'A'));
    // The fourth block appears once the bound is reached, before any line end has arrived.
    ASSERT_TRUE(waitUntil([&] { return lineCount() >= 4; }));
    // The rest of that line is dropped up to its end; the next line shows again.
    receiver.send("still the long line\nafter\n");
    // The 10 s limit allows for the megabyte to be read and discarded. Five lines remain because
    // "still the long line" is the tail of the cut line and is dropped with it.
    ASSERT_TRUE(waitUntil([&] { return shownLines().last() == "after"; }, 10000));
    const QStringList lines = shownLines();
    ASSERT_EQ(lines.size(), 5);
    // The cut line holds exactly MAX_LINE_BYTES letters followed by the cut marker.
    EXPECT_EQ(lines[3], QString(SocketWorker::MAX_LINE_BYTES, 'A') + SocketWorker::cutMarker());

    QByteArray many;
    for (int i = 0; i < 5000; ++i)
        many += "line " + QByteArray::number(i) + "\n";
    receiver.send(many);
    ASSERT_TRUE(waitUntil([&] { return shownLines().last() == "line 4999"; }, 10000));
    EXPECT_EQ(lineCount(), DialogLiveInstMonitoring::MAX_VIEW_LINES);
    EXPECT_EQ(shownLines().first(), "line 3000");
    EXPECT_TRUE(dialog.statusView()->isReadOnly());
    // The host that was connected to is stored under the dialog's settings group.
    EXPECT_EQ(QSettings().value("DialogLiveInstMonitoring/host").toString(), "127.0.0.1");
}

TEST_F(LiveMonitor, ALostConnectionIsRetriedUntilTheReceiverListensAgain) {
    // A 200 ms retry interval keeps the refused-retry phase short.
    dialog.setRetryInterval(200);
    FakeReceiver receiver;
    ASSERT_TRUE(receiver.start());
    const quint16 port = receiver.serverPort();
    connectTo(receiver);

    // The server is closed first so nothing accepts new connections, then the live peer. The
    // dialog sees the loss, and its next retries are refused.
    receiver.close();
    receiver.peer->close();
    ASSERT_TRUE(waitUntil([&] { return dialog.stateText() == "Connection Lost"; }));
    // While nobody listens the retries are refused; they go on.
    ASSERT_TRUE(waitUntil([&] { return dialog.stateText() == "Connection refused"; }));

    // Listens again on the very port the dialog keeps retrying, so a later retry must connect
    // within 10 s.
    FakeReceiver again;
    ASSERT_TRUE(again.start(port));
    EXPECT_TRUE(waitUntil([&] { return again.peer && dialog.stateText() == "Connected"; }, 10000))
        << dialog.stateText().toStdString();

    // Disconnect ends the retries.
    dialog.findChild<QPushButton*>("pushButtonDisconnect")->click();
    // Disconnect sets the state at once, without waiting for events.
    EXPECT_EQ(dialog.stateText(), "Not connected");
    again.close();
    // Half a second spans more than two retry intervals, so a retry still running would have
    // changed the state by now.
    QTest::qWait(500);
    EXPECT_EQ(dialog.stateText(), "Not connected");
}

TEST_F(LiveMonitor, SilenceAndRefusalAreShownAsStates) {
    // With a 300 ms limit the silence state reads "No data for 0.3 s", and one received line
    // brings back Connected.
    dialog.setNoDataLimit(300);
    FakeReceiver receiver;
    ASSERT_TRUE(receiver.start());
    connectTo(receiver);
    EXPECT_TRUE(waitUntil([&] { return dialog.stateText() == "No data for 0.3 s"; }, 3000)) << dialog.stateText().toStdString();
    receiver.send("alive\n");
    EXPECT_TRUE(waitUntil([&] { return dialog.stateText() == "Connected"; }));

    DialogLiveInstMonitoring other;
    other.setHost("127.0.0.1");
    // Gets a free port from the system and closes it again, so a connection there is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 closed = probe.serverPort();
    probe.close();
    other.setPort(closed);
    other.connectToReceiver();
    EXPECT_TRUE(waitUntil([&] { return other.stateText() == "Connection refused"; })) << other.stateText().toStdString();
}

TEST_F(LiveMonitor, AConnectionWithoutAnswerIsGivenUpAfterItsTimeLimit) {
    FullListener listener;
    // The case needs a listener whose queue is full, so it cannot be tested on a system that
    // answers all eight fillers.
    if (!listener.full)
        GTEST_SKIP() << "this system answers every loopback connection";
    // The 300 ms limit shows as 0.3 s. The 60 s retry interval keeps a retry from replacing that
    // state before the check.
    dialog.setConnectTimeLimit(300);
    dialog.setRetryInterval(60000);
    dialog.setHost("127.0.0.1");
    dialog.setPort(listener.port);
    dialog.connectToReceiver();
    // The state is set synchronously as the attempt begins.
    EXPECT_EQ(dialog.stateText(), "Connecting...");
    EXPECT_TRUE(waitUntil([&] { return dialog.stateText() == "No answer within 0.3 s"; }, 3000))
        << dialog.stateText().toStdString();
}

// The real-time MT tests run in a network namespace of their own: the viewer joins its multicast
// group at once, and host names are looked up.
TEST_F(LiveMonitor, RealTimeMtOpensForTheReceiverInANamespace) {
    // The DISABLED_ prefix keeps the test runner from starting those tests on its own. They are
    // run by name here, inside a separate network namespace.
    orvtest::runInNetNamespace("LiveMonitor.DISABLED_RealTimeMtOpensForTheReceiver", true);
}

TEST_F(LiveMonitor, RealTimeMtNeedsAnIPv4AddressInANamespace) {
    orvtest::runInNetNamespace("LiveMonitor.DISABLED_RealTimeMtNeedsAnIPv4Address", true);
}

TEST_F(LiveMonitor, DISABLED_RealTimeMtOpensForTheReceiver) {
    ASSERT_TRUE(idEdit() && realTimeMtButton());
    dialog.setRetryInterval(200);
    FakeReceiver receiver;
    ASSERT_TRUE(receiver.start());
    const quint16 port = receiver.serverPort();
    connectTo(receiver);
    // The button stays disabled until a non-zero instrument id is given.
    EXPECT_FALSE(realTimeMtButton()->isEnabled()) << "no instrument id given yet";
    idEdit()->setText("0");
    EXPECT_FALSE(realTimeMtButton()->isEnabled()) << "0 is the id of an unreadable estimate";
    idEdit()->setText("10231");
    ASSERT_TRUE(realTimeMtButton()->isEnabled());

    // Open at once, listening to this receiver's address only; the monitor's news reach the status
    // line while the viewer is open.
    QList<int> receivers;
    // These are filled in by the driver's callback while the viewer's modal loop runs, and are
    // checked after click() returns.
    QHostAddress sender;
    bool hidesConnect = false;
    bool listening = false;
    QStringList news;
    FakeReceiver again;
    ModalDriver driver(30000);
    // Runs once a visible viewer is up: it records what the viewer was set to, then drives the
    // monitor through loss, refusal and reconnection.
    driver.then(isViewer, [&](QWidget* modal) {
        auto* viewer = static_cast<RTMTViewer*>(modal);
        receivers = viewer->receivers();
        sender = viewer->expectedSender();
        hidesConnect = viewer->connectButton()->isHidden();
        listening = viewer->extractor() != nullptr;
        waitUntil([&] { return viewer->statusText() == "Connected. Waiting for reply..."; });
        // The same drop as in the retry test: server first, then peer. The viewer's status line
        // follows the monitor's states.
        receiver.close();
        receiver.peer->close();
        // Each state is recorded only if it is seen within 5 s, so a missing state shows up in the
        // joined string below.
        for (const QString text : {"Connection Lost", "Connection refused"})
            if (waitUntil([&] { return viewer->statusText() == text; }))
                news << text;
        // The same port as before, so the monitor's retries reconnect.
        again.start(port);
        if (waitUntil([&] { return viewer->statusText() == "Connected"; }, 10000))
            news << "Connected";
        // Ending the viewer's modal loop lets click() return.
        viewer->reject();
    });
    realTimeMtButton()->click();
    EXPECT_TRUE(driver.done());
    EXPECT_FALSE(driver.timedOut());
    EXPECT_EQ(receivers, QList<int>{10231});
    EXPECT_EQ(sender.toString().toStdString(), "127.0.0.1");
    EXPECT_TRUE(hidesConnect);
    EXPECT_TRUE(listening);
    EXPECT_EQ(news.join(" | ").toStdString(), "Connection Lost | Connection refused | Connected");
    EXPECT_TRUE(realTimeMtButton()->isEnabled());
    // The viewer is gone: the monitor's next news go nowhere.
    dialog.disconnectFromReceiver();
    EXPECT_EQ(dialog.stateText(), "Not connected");

    // A host name or a mapped address is taken as the IPv4 address it stands for.
    for (const char* host : {"localhost", "::ffff:127.0.0.1"}) {
        dialog.setHost(host);
        sender.clear();
        ModalDriver named;
        named.then(isViewer, [&](QWidget* modal) {
            sender = static_cast<RTMTViewer*>(modal)->expectedSender();
            static_cast<RTMTViewer*>(modal)->reject();
        });
        realTimeMtButton()->click();
        EXPECT_TRUE(waitUntil([&] { return named.done(); })) << host;
        EXPECT_EQ(sender.toString().toStdString(), "127.0.0.1") << host;
    }
}

// Each host fails before any viewer opens: one cannot be resolved, one has only an IPv6 address.
// The driver answers one message box naming the host and the reason, and the button stays enabled.
TEST_F(LiveMonitor, DISABLED_RealTimeMtNeedsAnIPv4Address) {
    ASSERT_TRUE(idEdit() && realTimeMtButton());
    idEdit()->setText("10231");
    const struct {
        const char* host;
        const char* says;
    } cases[] = {
        {"no-such-receiver.invalid", "could not be resolved"},
        {"::1", "has no IPv4 address"},
    };
    for (const auto& c : cases) {
        dialog.setHost(c.host);
        ModalDriver driver;
        driver.answerBox();
        realTimeMtButton()->click();
        ASSERT_TRUE(waitUntil([&] { return driver.done(); }, 10000)) << c.host;
        ASSERT_EQ(driver.boxes().size(), 1u) << c.host;
        EXPECT_TRUE(driver.boxes()[0].text.contains(c.host)) << driver.boxes()[0].text.toStdString();
        EXPECT_TRUE(driver.boxes()[0].text.contains(c.says)) << driver.boxes()[0].text.toStdString();
        // No viewer is left behind as a child of the dialog.
        EXPECT_TRUE(dialog.findChildren<RTMTViewer*>().isEmpty()) << c.host;
        EXPECT_TRUE(realTimeMtButton()->isEnabled()) << c.host;
    }
}
