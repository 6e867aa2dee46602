// Publishing a receiver configuration through a broker of the test's own on 127.0.0.1:
// delivery and retain, failures as messages, the acknowledgement rule, TLS and the password.
#include "BrokerSubscriber.h"
#include "MosquittoBroker.h"
#include "TestCertificates.h"

#include "live/VtRemoteControlDialog.h"

#include "common/VeltropUtil.h"
#include "receiverconfig/DecimationModel.h"

#include "support/TempDir.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// USER publishes through the dialog, while WATCHER subscribes to check what actually arrives on a
// topic.
const QString USER = "field";
const QString PASSWORD = "Gr4nite-Ridge!9";
const QString WATCHER = "watcher";
const QString WATCHER_PASSWORD = "w4tch";

// Reads the row for id across the model's columns into the nested object; both version fields are
// fixed at 1.
QJsonObject decimationOf(DecimationModel::DecimationId id) {
    DecimationModel catalogue;
    auto value = [&](int column) { return catalogue.index(id, column).data().toInt(); };
    return QJsonObject{{"divider_id", value(DecimationModel::DividerId)},
                       {"interleave_lev0", value(DecimationModel::InterleaveLev0)},
                       {"interleave_lev1", value(DecimationModel::InterleaveLev1)},
                       {"version", 1},
                       {"version_1", QJsonObject{{"period", value(DecimationModel::Period)},
                                                 {"interleave_96k", value(DecimationModel::Interleave96k)},
                                                 {"interleave_24k", value(DecimationModel::Interleave24k)},
                                                 {"interleave_2400", value(DecimationModel::Interleave2400)},
                                                 {"interleave_150", value(DecimationModel::Interleave150)},
                                                 {"interleave_30", value(DecimationModel::Interleave30)},
                                                 {"version", 1}}}};
}

// A configuration the reader accepts: one scheduled recording without channels.
QByteArray acceptedConfig() {
    const QJsonObject entry{{"chanconfig", QJsonArray{}},
                            {"config_index", 0},
                            {"decimation", decimationOf(DecimationModel::DEC_2400_24K)},
                            {"layout", QJsonObject{{"Layout_Type", 0}}},
                            {"schedule_name", "Night"}};
    // The file's bytes are also the payload subscribers must receive, compared byte for byte.
    const QJsonObject root{{"version", 20}, {"receiver", "KVR-4M"},   {"timezone", ""},
                           {"schedule", "Single"}, {"surveyTechnique", 1}, {"config", QJsonArray{entry}}};
    return QJsonDocument(root).toJson();
}

// finished means publishFinished came within the wait, with its ok flag and message.
struct Outcome {
    bool finished = false;
    bool ok = false;
    QString message;
};

class RemoteControl : public ::testing::Test {
public:
    // Runs once for the suite: one temporary folder, test certificates, and one broker with two
    // users, plus TLS when certificates could be made. The config file is written here too. Setup
    // failures are not fatal; they are gathered in s_setupError, and each test needing the broker
    // asserts on s_brokerUp with that text.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<orvtest::TempDir>("remotectl");
        const QString folder = QString::fromStdString(s_dir->path());
        s_certs = std::make_unique<TestCertificates>();
        QString why;
        s_haveCerts = s_certs->make(folder, &why);
        if (!s_haveCerts)
            s_setupError = why;
        s_broker = std::make_unique<MosquittoBroker>(folder);
        s_broker->addUser(USER, PASSWORD);
        s_broker->addUser(WATCHER, WATCHER_PASSWORD);
        if (s_haveCerts)
            s_broker->enableTls({s_certs->caFile, s_certs->serverCert, s_certs->serverKey});
        s_brokerUp = s_broker->start();
        if (!s_brokerUp)
            s_setupError += " " + s_broker->error();
        QFile config(QString::fromStdString(s_dir->file("config.json")));
        config.open(QIODevice::WriteOnly);
        config.write(acceptedConfig());
    }
    static void TearDownTestSuite() {
        // The broker goes first, so its process has stopped before the folder holding its files is
        // removed.
        s_broker.reset();
        s_certs.reset();
        s_dir.reset();
    }

    void SetUp() override { QSettings().remove(VtRemoteControlDialog::SETTINGS_GROUP); }

    static QString configPath() { return QString::fromStdString(s_dir->file("config.json")); }

    // Sets the fields by object name. setConfigFile is checked with EXPECT rather than ASSERT so
    // the dialog is still returned.
    static std::unique_ptr<VtRemoteControlDialog> dialogFor(quint16 port, const QString& user, const QString& password,
                                                            const QString& topic, bool retain = false) {
        auto dialog = std::make_unique<VtRemoteControlDialog>();
        edit(*dialog, "lineEditHost")->setText("127.0.0.1");
        dialog->findChild<QSpinBox*>("spinBoxPort")->setValue(port);
        edit(*dialog, "lineEditUser")->setText(user);
        edit(*dialog, "lineEditPassword")->setText(password);
        edit(*dialog, "lineEditTopic")->setText(topic);
        dialog->findChild<QCheckBox*>("checkBoxRetain")->setChecked(retain);
        EXPECT_TRUE(dialog->setConfigFile(configPath()));
        return dialog;
    }
    static QLineEdit* edit(const VtRemoteControlDialog& dialog, const char* name) {
        return dialog.findChild<QLineEdit*>(name);
    }
    static Outcome publish(VtRemoteControlDialog& dialog, int waitMs = 15000) {
        // The spy is attached before the click, so a signal sent during click() itself is caught,
        // and count > 0 then skips the wait. Argument 0 is the ok flag and argument 1 the message;
        // exactly one emission is expected.
        QSignalSpy spy(&dialog, &VtRemoteControlDialog::publishFinished);
        dialog.findChild<QPushButton*>("pushButtonPublish")->click();
        Outcome outcome;
        outcome.finished = spy.count() > 0 || spy.wait(waitMs);
        if (outcome.finished) {
            outcome.ok = spy.first().at(0).toBool();
            outcome.message = spy.first().at(1).toString();
            EXPECT_EQ(spy.count(), 1);
        }
        return outcome;
    }

    // Shared by all tests of the suite and set up once in SetUpTestSuite.
    static inline std::unique_ptr<orvtest::TempDir> s_dir;
    static inline std::unique_ptr<TestCertificates> s_certs;
    static inline std::unique_ptr<MosquittoBroker> s_broker;
    static inline bool s_brokerUp = false;
    static inline bool s_haveCerts = false;
    static inline QString s_setupError;
};

// A loopback server that grants the connection and closes it as soon as the publish
// arrives, before any acknowledgement.
class DroppingBroker : public QTcpServer {
public:
    // Listens on a system-chosen loopback port from construction. Each connection gets its own
    // buffer, shared with its read handler, because reads may split or join packets.
    DroppingBroker() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
                buffer->append(socket->readAll());
                // Fixed header: packet type in the high nibble, then the remaining length.
                while (buffer->size() >= 2) {
                    // Remaining length, 7 bits per byte with the high bit meaning more follows.
                    // Worked example: length bytes 0xC1 0x02 give 65 + (2 << 7) = 321 with pos =
                    // 2, so the packet takes 2 + 1 + 321 = 324 bytes.
                    int length = 0, shift = 0, pos = 1;
                    for (; pos < buffer->size(); ++pos, shift += 7) {
                        length |= (static_cast<uchar>(buffer->at(pos)) & 0x7F) << shift;
                        if (!(static_cast<uchar>(buffer->at(pos)) & 0x80))
                            break;
                    }
                    // When the length bytes or the body are not all in yet, returns and keeps the
                    // partial packet until the next read.
                    if (pos >= buffer->size() || buffer->size() < pos + 1 + length)
                        return;
                    const int type = static_cast<uchar>(buffer->at(0)) >> 4;
                    // The whole packet is dropped before acting on it, so the loop goes on with
                    // any packet that follows in the buffer.
                    buffer->remove(0, pos + 1 + length);
                    // Type 1 (the connection request) gets the fixed four-byte grant, and type 3
                    // (the publish) aborts the socket before any acknowledgement. Other types are
                    // consumed and ignored.
                    if (type == 1) {
                        const char connack[] = {0x20, 0x02, 0x00, 0x00};
                        socket->write(connack, sizeof(connack));
                    } else if (type == 3) {
                        socket->abort();
                        return;
                    }
                }
            });
        });
    }
};

} // namespace

// Runs with retain off, then on. A subscriber present before publishing must get exactly one
// message with the file's bytes on the topic at QoS 1. A subscriber arriving afterwards gets it
// only when retained. Each pass uses its own topic, so a retained message cannot reach the other
// pass.
TEST_F(RemoteControl, PublishesTheFileOnceAndRetainDecidesWhatLateSubscribersGet) {
    if (MosquittoBroker::program().isEmpty())
        GTEST_SKIP() << "no broker program on this machine";
    ASSERT_TRUE(s_brokerUp) << s_setupError.toStdString();
    for (const bool retain : {false, true}) {
        const QString topic = QStringLiteral("orvanta/test/retain-%1").arg(retain);
        BrokerSubscriber early;
        ASSERT_TRUE(early.subscribe(s_broker->port(), WATCHER, WATCHER_PASSWORD, topic));
        auto dialog = dialogFor(s_broker->port(), USER, PASSWORD, topic, retain);
        const Outcome outcome = publish(*dialog);
        ASSERT_TRUE(outcome.finished) << retain;
        EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
        // The success message names the topic, host and port, and the status line shows the same
        // text.
        EXPECT_EQ(outcome.message, QStringLiteral("Configuration published to %1 on 127.0.0.1:%2").arg(topic).arg(s_broker->port()));
        EXPECT_EQ(dialog->statusText(), outcome.message);

        // Collects messages for half a second before counting.
        early.listen(500);
        const auto got = early.received();
        ASSERT_EQ(got.size(), 1u) << retain;
        EXPECT_EQ(got[0].payload, acceptedConfig());
        EXPECT_EQ(got[0].topic, topic);
        EXPECT_EQ(got[0].qos, 1);

        BrokerSubscriber late;
        ASSERT_TRUE(late.subscribe(s_broker->port(), WATCHER, WATCHER_PASSWORD, topic));
        late.listen(500);
        EXPECT_EQ(late.received().size(), retain ? 1u : 0u) << retain;
        if (retain && !late.received().empty()) {
            EXPECT_EQ(late.received()[0].payload, acceptedConfig());
        }
    }
}

TEST_F(RemoteControl, FailuresAreShownAsClearMessagesAndNothingArrives) {
    if (MosquittoBroker::program().isEmpty())
        GTEST_SKIP() << "no broker program on this machine";
    ASSERT_TRUE(s_brokerUp) << s_setupError.toStdString();
    // Accepts the TCP connection but never answers, so the dialog runs into its answer limit.
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // Was free a moment ago and is closed again, so nothing listens there and the connection is
    // refused.
    const quint16 closedPort = MosquittoBroker::freePort();
    const struct {
        const char* what;
        quint16 port;
        QString password;
        const char* expected;
    } cases[] = {{"wrong password", s_broker->port(), "not-the-password", "The broker refused the user name or password."},
                 {"closed port", closedPort, PASSWORD, "Connection refused by 127.0.0.1:"},
                 {"silent server", silent.serverPort(), PASSWORD, "did not answer within 1 s"}};
    for (const auto& c : cases) {
        const QString topic = QStringLiteral("orvanta/test/fail");
        BrokerSubscriber watcher;
        // The watcher uses the real broker in every case, so it can see whether anything was
        // published there after all.
        ASSERT_TRUE(watcher.subscribe(s_broker->port(), WATCHER, WATCHER_PASSWORD, topic));
        auto dialog = dialogFor(c.port, USER, c.password, topic);
        // The 1 s limit is what the "did not answer within 1 s" message reports.
        dialog->setAnswerTimeLimit(1000);
        // The window stays responsive while it waits: a timer of the event loop keeps firing.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(50);
        QElapsedTimer clock;
        clock.start();
        const Outcome outcome = publish(*dialog, 5000);
        ASSERT_TRUE(outcome.finished) << c.what;
        EXPECT_FALSE(outcome.ok) << c.what;
        EXPECT_TRUE(outcome.message.contains(c.expected)) << c.what << ": " << outcome.message.toStdString();
        // A 50 ms timer on a free event loop fires about elapsed/50 times, and at least half of
        // that is required. For 1000 ms elapsed that is at least 10 ticks.
        EXPECT_GE(ticks, clock.elapsed() / 50 / 2) << c.what;
        EXPECT_TRUE(dialog->findChild<QPushButton*>("pushButtonPublish")->isEnabled()) << c.what;
        // The watcher listens a full second and must receive nothing on the shared topic.
        watcher.listen(1000);
        EXPECT_TRUE(watcher.received().empty()) << c.what;
    }
}

TEST_F(RemoteControl, AConnectionLostBeforeTheAcknowledgementIsAFailure) {
    // Needs no broker program: this server drops the connection after the publish, so the dialog
    // must report failure and never "published".
    DroppingBroker dropping;
    ASSERT_TRUE(dropping.isListening());
    // Empty credentials, since this server ignores them.
    auto dialog = dialogFor(dropping.serverPort(), QString(), QString(), "orvanta/test/drop");
    const Outcome outcome = publish(*dialog, 5000);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.message.contains("published")) << outcome.message.toStdString();
}

// Over TLS on the broker's TLS port, publishing must succeed with the authority that signed the
// broker certificate. With an unrelated authority it must fail with a message naming the
// certificate. Only a successful publish arrives.
TEST_F(RemoteControl, TlsChecksTheBrokerCertificateAgainstTheChosenAuthority) {
    if (MosquittoBroker::program().isEmpty())
        GTEST_SKIP() << "no broker program on this machine";
    ASSERT_TRUE(s_brokerUp) << s_setupError.toStdString();
    ASSERT_TRUE(s_haveCerts) << s_setupError.toStdString();
    const struct {
        const char* what;
        QString caFile;
        bool ok;
    } cases[] = {{"its own authority", s_certs->caFile, true}, {"another authority", s_certs->otherCaFile, false}};
    for (const auto& c : cases) {
        const QString topic = QStringLiteral("orvanta/test/tls-%1").arg(c.ok);
        BrokerSubscriber watcher;
        ASSERT_TRUE(watcher.subscribe(s_broker->port(), WATCHER, WATCHER_PASSWORD, topic));
        auto dialog = dialogFor(s_broker->port(), USER, PASSWORD, topic);
        dialog->findChild<QCheckBox*>("checkBoxTls")->setChecked(true);
        dialog->findChild<QSpinBox*>("spinBoxPort")->setValue(s_broker->tlsPort());
        edit(*dialog, "lineEditCaFile")->setText(c.caFile);
        const Outcome outcome = publish(*dialog);
        ASSERT_TRUE(outcome.finished) << c.what;
        EXPECT_EQ(outcome.ok, c.ok) << c.what << ": " << outcome.message.toStdString();
        if (!c.ok) {
            EXPECT_TRUE(outcome.message.contains("certificate")) << outcome.message.toStdString();
        }
        // A failure case waits longer, giving a stray message time to show up.
        watcher.listen(c.ok ? 300 : 1000);
        EXPECT_EQ(watcher.received().size(), c.ok ? 1u : 0u) << c.what;
    }
}

namespace {
// A function-local static lets the capture-free handler lambda reach the list; being capture-free,
// it converts to the plain function pointer qInstallMessageHandler takes.
QStringList& capturedMessages() {
    static QStringList messages;
    return messages;
}
} // namespace

TEST_F(RemoteControl, ThePasswordIsNeverLoggedAndStoredOnlyEnciphered) {
    if (MosquittoBroker::program().isEmpty())
        GTEST_SKIP() << "no broker program on this machine";
    ASSERT_TRUE(s_brokerUp) << s_setupError.toStdString();
    capturedMessages().clear();
    // Every Qt log message from both publishes is captured, and the previous handler is restored
    // once the dialog is gone.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        capturedMessages() << text;
    });
    {
        auto dialog = dialogFor(s_broker->port(), USER, PASSWORD, "orvanta/test/secret");
        dialog->findChild<QCheckBox*>("checkBoxSavePassword")->setChecked(true);
        // The wrong password contains the real one, so the log check below also covers the refused
        // attempt.
        edit(*dialog, "lineEditPassword")->setText("wrong-" + PASSWORD);
        EXPECT_FALSE(publish(*dialog).ok);
        edit(*dialog, "lineEditPassword")->setText(PASSWORD);
        EXPECT_TRUE(publish(*dialog).ok);
        // The settings are read after this block, once the dialog has been destroyed.
        dialog->reject();
    }
    qInstallMessageHandler(previous);
    ASSERT_FALSE(capturedMessages().isEmpty()); // the adapter does log its connections
    for (const QString& line : capturedMessages())
        EXPECT_FALSE(line.contains(PASSWORD)) << line.toStdString();
    EXPECT_TRUE(capturedMessages().join('\n').contains(USER));

    QSettings settings;
    // sync flushes to the file so its raw bytes can be searched for the plain password.
    settings.sync();
    QFile file(settings.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(PASSWORD.toUtf8()));
    const QString stored = settings.value("VtRemoteControlDialog/password").toString();
    ASSERT_FALSE(stored.isEmpty());
    // The stored text must decrypt back to the password.
    EXPECT_EQ(VeltropUtil::orv_vt_decrypt(stored), PASSWORD);

    {
        VtRemoteControlDialog reopened;
        EXPECT_EQ(edit(reopened, "lineEditPassword")->text(), PASSWORD);
        EXPECT_EQ(edit(reopened, "lineEditUser")->text(), USER);
        EXPECT_EQ(edit(reopened, "lineEditTopic")->text(), "orvanta/test/secret");
        // Turning off save-password and closing must remove the stored password, so the next
        // dialog opens with an empty password field.
        reopened.findChild<QCheckBox*>("checkBoxSavePassword")->setChecked(false);
        reopened.reject();
    }
    EXPECT_FALSE(QSettings().contains("VtRemoteControlDialog/password"));
    VtRemoteControlDialog again;
    EXPECT_TRUE(edit(again, "lineEditPassword")->text().isEmpty());
}

// Publish is enabled only with a non-empty host, a topic that is not just spaces, and a config
// file the reader accepts. The refused file is cut-off JSON.
TEST_F(RemoteControl, PublishNeedsHostTopicAndAnAcceptedConfiguration) {
    orvtest::TempDir dir{"remotecfg"};
    const QString refused = QString::fromStdString(dir.writeText("config.json", "{\"receiver\": 3"));
    VtRemoteControlDialog dialog;
    QPushButton* publishButton = dialog.findChild<QPushButton*>("pushButtonPublish");
    // Client ids start with "orvanta-" and differ from call to call.
    EXPECT_TRUE(edit(dialog, "lineEditClientId")->text().startsWith("orvanta-"));
    EXPECT_NE(VtRemoteControlDialog::newClientId(), VtRemoteControlDialog::newClientId());
    EXPECT_FALSE(publishButton->isEnabled());

    const struct {
        const char* host;
        const char* topic;
        bool accepted;
        bool enabled;
    } cases[] = {{"127.0.0.1", "rx/config", true, true},
                 {"", "rx/config", true, false},
                 {"127.0.0.1", "  ", true, false},
                 {"127.0.0.1", "rx/config", false, false}};
    for (const auto& c : cases) {
        edit(dialog, "lineEditHost")->setText(c.host);
        edit(dialog, "lineEditTopic")->setText(c.topic);
        // setConfigFile returns whether the reader accepted the file.
        EXPECT_EQ(dialog.setConfigFile(c.accepted ? configPath() : refused), c.accepted);
        EXPECT_EQ(publishButton->isEnabled(), c.enabled) << c.host << "|" << c.topic << "|" << c.accepted;
    }
    // The refusal is shown with the reader's reason.
    const QString shown = dialog.findChild<QLabel*>("labelConfigStatus")->text();
    EXPECT_TRUE(shown.startsWith("This file cannot be sent: ")) << shown.toStdString();
    // The prefix must be followed by a reason that is not empty.
    EXPECT_GT(shown.size(), QString("This file cannot be sent: ").size());
}

// The warning shows whenever a user name or password goes without TLS. Toggling TLS also switches
// the port between the TLS and plain defaults.
TEST_F(RemoteControl, TheUnencryptedWarningShowsExactlyWhileCredentialsGoWithoutTls) {
    VtRemoteControlDialog dialog;
    QLabel* warning = dialog.findChild<QLabel*>("labelWarning");
    EXPECT_EQ(warning->text(), "The password is sent unencrypted. Use TLS where the broker offers it.");
    const struct {
        const char* user;
        const char* password;
        bool tls;
        bool shown;
    } cases[] = {{"", "", false, false}, {"field", "", false, true}, {"", "pw", false, true},
                 {"field", "pw", false, true}, {"field", "pw", true, false}, {"", "", true, false}};
    for (const auto& c : cases) {
        edit(dialog, "lineEditUser")->setText(c.user);
        edit(dialog, "lineEditPassword")->setText(c.password);
        dialog.findChild<QCheckBox*>("checkBoxTls")->setChecked(c.tls);
        // isHidden is used because the dialog is never shown, so isVisible would be false in every
        // case.
        EXPECT_EQ(!warning->isHidden(), c.shown) << c.user << "|" << c.password << "|" << c.tls;
        EXPECT_EQ(dialog.findChild<QSpinBox*>("spinBoxPort")->value(),
                  c.tls ? VtRemoteControlDialog::TLS_PORT : VtRemoteControlDialog::PLAIN_PORT);
    }
}
