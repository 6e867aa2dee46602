// The network page of the configuration editor on a real configuration model: which widgets
// each mode offers, edits reaching the model as changes, and the last settings restored from
// the settings store without any secret kept there in clear.
#include "configeditor/ConfigNetworkSettings.h"

#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "receiverconfig/ConfigJsonFileIO.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/ReceiverPanelItem.h"

#include "support/ModalDriver.h"
#include "support/TempDir.h"

#include "vtlib/base/ReceiverTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ErrorBoxes : public MessageBoxPresenter {
public:
    ErrorBoxes() : previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~ErrorBoxes() override { VtExceptionHandler::setPresenter(previous); }
    int execBox(QMessageBox& box) override {
        titles.append(box.windowTitle());
        texts.append(box.text());
        return QMessageBox::Ok;
    }
    QStringList titles, texts;

private:
    MessageBoxPresenter* previous;
};

QStringList g_messages;
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    g_messages.append(text);
}

class NetworkPageTest : public ::testing::Test {
public:
    void SetUp() override {
        QSettings().remove("network");
        model.saveOnDestroy = false;
        page.setModel(&model);
    }
    void TearDown() override { QSettings().remove("network"); }

    template <class T> T* w(const char* name) {
        T* widget = page.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QVariant net(int column) const { return model.data(model.getNetworkIndex(column)); }
    void setNet(int column, const QVariant& value) { model.setData(model.getNetworkIndex(column), value); }
    void chooseMode(int mode) { w<QComboBox>("modeSelection")->setCurrentIndex(mode); }

    ConfigTreeModel model;
    ConfigNetworkSettings page;
};

TEST_F(NetworkPageTest, EachModeEnablesItsWidgets) {
    const char* address[] = {"netIPAddrLbl", "netIPAddrInput", "netMaskLbl", "netMaskInput", "gatewayLbl",
                             "gatewayInput"};
    const char* password[] = {"passLbl", "passInfoBtn", "passInput", "saveSFTPPassCheckBox", "viewPass"};
    struct Case {
        int mode;
        bool address, nameservers, servers, password;
    };
    for (const Case& c : {Case{ConfigNetItem::Static, true, true, true, false},
                          Case{ConfigNetItem::LiveTool, false, false, false, false},
                          Case{ConfigNetItem::DataShare, true, false, false, true},
                          Case{ConfigNetItem::AutoDhcp, false, false, true, false},
                          Case{ConfigNetItem::Off, false, false, false, false}}) {
        SCOPED_TRACE(c.mode);
        chooseMode(c.mode);
        EXPECT_EQ(net(ConfigNetItem::Mode).toInt(), c.mode);
        for (const char* name : address)
            EXPECT_EQ(w<QWidget>(name)->isEnabled(), c.address) << name;
        for (const char* name : password) {
            EXPECT_EQ(w<QWidget>(name)->isEnabled(), c.password) << name;
            EXPECT_EQ(w<QWidget>(name)->isVisibleTo(&page), c.password) << name;
        }
        EXPECT_EQ(w<QWidget>("nameservers_GrpBox")->isEnabled(), c.nameservers);
        EXPECT_EQ(w<QWidget>("fileXferGrpBox")->isEnabled(), c.servers);
        EXPECT_EQ(w<QWidget>("mosquittoGrpBox")->isEnabled(), c.servers);
    }
}

TEST_F(NetworkPageTest, ControlledSourceOffersOnlyOffAndDataShare) {
    for (auto [technique, reason] : {std::pair<int, QString>{2, "Disabled for CSAMT"}, {4, "Disabled for TDEM"}}) {
        ConfigTreeModel local;
        local.saveOnDestroy = false;
        ConfigNetworkSettings localPage;
        localPage.setModel(&local);
        local.setData(local.getMetaIndex(ConfigMetaItem::SurveyTechnique), technique);
        auto* items = qobject_cast<QStandardItemModel*>(localPage.findChild<QComboBox*>("modeSelection")->model());
        ASSERT_NE(items, nullptr);
        for (int row = 0; row < 5; ++row) {
            const bool offered = row == 0 || row == 4;
            EXPECT_EQ(items->item(row)->isEnabled(), offered) << technique << " " << row;
            EXPECT_EQ(items->item(row)->isSelectable(), offered);
            EXPECT_EQ(items->item(row)->toolTip(), offered ? QString() : reason);
        }
    }
}

TEST_F(NetworkPageTest, NameServersAddedRemovedAndEditedInPlaceAreChanges) {
    page.show();
    QApplication::setActiveWindow(&page);
    QSignalSpy changes(&page, &ConfigNetworkSettings::changesMade);
    auto* input = w<QLineEdit>("nameserverInput");
    auto* list = w<QListWidget>("nameserverList");
    chooseMode(ConfigNetItem::Static);
    changes.clear();

    input->setText("   ");
    w<QPushButton>("addServerBtn")->click();
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(input->hasFocus() || QApplication::focusWidget() == input);

    for (const char* server : {"  10.0.0.2", "10.0.0.3"}) {
        input->setText(server);
        w<QPushButton>("addServerBtn")->click();
    }
    EXPECT_EQ(net(ConfigNetItem::NameServers).toStringList(), (QStringList{"  10.0.0.2", "10.0.0.3"}));
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(input->text().isEmpty());
    EXPECT_EQ(changes.count(), 2);

    changes.clear();
    list->item(0)->setText("10.0.0.9"); // what a double-click edit commits
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(net(ConfigNetItem::NameServers).toStringList(), (QStringList{"10.0.0.9", "10.0.0.3"}));

    changes.clear();
    list->setCurrentRow(-1);
    w<QPushButton>("removeServerBtn")->click();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(list->count(), 2);
    list->setCurrentRow(0);
    w<QPushButton>("removeServerBtn")->click();
    EXPECT_EQ(net(ConfigNetItem::NameServers).toStringList(), QStringList{"10.0.0.3"});
    EXPECT_EQ(list->count(), 1);
}

TEST_F(NetworkPageTest, MethodDecidesTheBandwidthGroupAndRefreshesAreNoChanges) {
    chooseMode(ConfigNetItem::AutoDhcp);
    w<QGroupBox>("fileXferGrpBox")->setChecked(true);
    auto* method = w<QComboBox>("fileXferMethod");
    method->setCurrentIndex(1);
    EXPECT_FALSE(w<QGroupBox>("bandwidthControl")->isEnabled());
    EXPECT_EQ(net(ConfigNetItem::FileTransferMethod).toInt(), 1);
    method->setCurrentIndex(0);
    EXPECT_TRUE(w<QGroupBox>("bandwidthControl")->isEnabled());

    setNet(ConfigNetItem::Mode, ConfigNetItem::Off);
    setNet(ConfigNetItem::FileTransferEnabled, false);
    QSignalSpy changes(&page, &ConfigNetworkSettings::changesMade);
    setNet(ConfigNetItem::FileTransferEnabled, true);
    setNet(ConfigNetItem::MqttEnabled, true);
    setNet(ConfigNetItem::RsyncLimitEnabled, true);
    setNet(ConfigNetItem::RsyncLimit, 300);
    setNet(ConfigNetItem::Mode, ConfigNetItem::Static);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(w<QGroupBox>("fileXferGrpBox")->isChecked());
    EXPECT_TRUE(w<QGroupBox>("mosquittoGrpBox")->isChecked());
    EXPECT_EQ(w<QSpinBox>("rsyncLimit")->value(), 300);
    EXPECT_EQ(w<QComboBox>("modeSelection")->currentIndex(), ConfigNetItem::Static);
}

TEST_F(NetworkPageTest, PasswordsEchoHiddenUntilToggled) {
    for (auto [field, toggle] : {std::pair<const char*, const char*>{"passInput", "viewPass"},
                                 {"mosquittoPass", "viewMosquittoPass"}}) {
        EXPECT_EQ(w<QLineEdit>(field)->echoMode(), QLineEdit::Password) << field;
        w<QPushButton>(toggle)->setChecked(true);
        EXPECT_EQ(w<QLineEdit>(field)->echoMode(), QLineEdit::Normal);
        w<QPushButton>(toggle)->setChecked(false);
        EXPECT_EQ(w<QLineEdit>(field)->echoMode(), QLineEdit::Password);
    }
}

TEST_F(NetworkPageTest, LongKeyFromAFileIsShownWholeAndEditsAreChanges) {
    orvtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const QString path = folder + "/id_receiver";
    QByteArray key(20000, 'k');
    key += QByteArray("\0tail", 5); // nothing after a zero byte belongs to the key
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(key);
    }
    chooseMode(ConfigNetItem::AutoDhcp);
    w<QGroupBox>("fileXferGrpBox")->setChecked(true);
    QSignalSpy changes(&page, &ConfigNetworkSettings::changesMade);
    {
        ModalDriver driver;
        driver.onFileDialog([&](QFileDialog* d) { ModalDriver::typeAndForceAccept(d, path); });
        w<QPushButton>("ssh_key_browse_btn")->click();
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(net(ConfigNetItem::SshKey).toString().size(), 20000);
    EXPECT_EQ(changes.count(), 1);

    setNet(ConfigNetItem::Mode, ConfigNetItem::AutoDhcp); // a refresh
    auto* view = w<QPlainTextEdit>("ssh_key_view");
    EXPECT_EQ(view->toPlainText().size(), 20000);
    changes.clear();
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, "x");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(net(ConfigNetItem::SshKey).toString().size(), 20001);
    EXPECT_TRUE(net(ConfigNetItem::SshKey).toString().endsWith("kx"));

    ErrorBoxes boxes;
    {
        ModalDriver driver;
        driver.onFileDialog([&](QFileDialog* d) { ModalDriver::typeAndForceAccept(d, folder + "/missing"); });
        w<QPushButton>("ssh_key_browse_btn")->click();
    }
    ASSERT_EQ(boxes.titles, QStringList{"Open Error"});
    EXPECT_TRUE(boxes.texts.first().contains("missing"));
    EXPECT_EQ(net(ConfigNetItem::SshKey).toString().size(), 20001);
}

TEST_F(NetworkPageTest, ALongKeyRoundTripsWholeThroughTheConfigurationFileAndTheSettings) {
    orvtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    // 20 KiB of key text in lines of 70, as key files hold it.
    QByteArray key = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
    while (key.size() < 20 * 1024 - 71)
        key += QByteArray(70, char('A' + key.size() % 26)) + '\n';
    key += "-----END OPENSSH PRIVATE KEY-----\n";
    ASSERT_GT(key.size(), 20 * 1024 - 71);
    const auto writeFile = [&folder](const QString& name, const QByteArray& bytes) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    writeFile("id_long", key);
    writeFile("too_big", QByteArray(64 * 1024 + 1, 'k'));

    model.setData(model.getMetaIndex(ConfigMetaItem::SurveyTechnique), 1);
    model.setData(model.getReceiverIndex(ReceiverPanelItem::ReceiverType), RECEIVER_KVR4M);
    chooseMode(ConfigNetItem::AutoDhcp);
    w<QGroupBox>("fileXferGrpBox")->setChecked(true);
    setNet(ConfigNetItem::FileTransferMethod, 1);
    setNet(ConfigNetItem::ServerUrl, "files.example.org");
    setNet(ConfigNetItem::UserName, "crew");
    setNet(ConfigNetItem::KeepSshKey, true);

    QStringList answers = {folder + "/id_long", folder + "/config.json", folder + "/too_big"};
    VtFileDialog::setAnswerer([&answers](const VtFileDialog::Request&) { return QStringList{answers.takeFirst()}; });
    ErrorBoxes boxes;
    w<QPushButton>("ssh_key_browse_btn")->click();
    EXPECT_EQ(net(ConfigNetItem::SshKey).toString().toLatin1(), key);
    ASSERT_TRUE(ConfigJsonFileIO(&model).writeToJSON());

    // The receiver's file and the settings copy both decipher to the whole key.
    QFile config(folder + "/config.json");
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QJsonObject sftp =
        QJsonDocument::fromJson(config.readAll()).object().value("network").toObject().value("sftp").toObject();
    EXPECT_EQ(VeltropUtil::orv_vt_decrypt(sftp.value("identity").toString()).toLatin1(), key);
    ConfigTreeModel fresh;
    fresh.saveOnDestroy = false;
    ConfigNetworkSettings freshPage;
    freshPage.setModel(&fresh);
    freshPage.loadNetworkConfig();
    EXPECT_EQ(fresh.data(fresh.getNetworkIndex(ConfigNetItem::SshKey)).toString().toLatin1(), key);

    // A file above the limit is refused and the key stays.
    w<QPushButton>("ssh_key_browse_btn")->click();
    VtFileDialog::setAnswerer({});
    ASSERT_EQ(boxes.titles, QStringList{"Open Error"});
    EXPECT_EQ(boxes.texts.first(), "The file " + folder + "/too_big is larger than 64 KiB and cannot be an SSH key.");
    EXPECT_EQ(net(ConfigNetItem::SshKey).toString().toLatin1(), key);
}

TEST_F(NetworkPageTest, GroupWithOnlySubgroupsLoadsNothing) {
    QSettings settings;
    settings.setValue("network/fileTransfer/enabled", true);
    settings.setValue("network/mqtt/enabled", true);
    page.loadNetworkConfig();
    EXPECT_FALSE(net(ConfigNetItem::FileTransferEnabled).toBool());
    EXPECT_FALSE(net(ConfigNetItem::MqttEnabled).toBool());
}

TEST_F(NetworkPageTest, StoredMethodOtherThanRsyncSelectsSftp) {
    struct Case {
        QVariant method;
        int expected;
    };
    for (const Case& c : {Case{"rsync", 0}, Case{"sftp", 1}, Case{"RSYNC", 1}, Case{QVariant(), 1}}) {
        QSettings settings;
        settings.remove("network");
        settings.setValue("network/netMode", 1);
        settings.setValue("network/fileTransfer/enabled", true);
        if (c.method.isValid())
            settings.setValue("network/fileTransfer/method", c.method);
        settings.sync();
        page.loadNetworkConfig();
        EXPECT_EQ(net(ConfigNetItem::FileTransferMethod).toInt(), c.expected) << c.method.toString().toStdString();
    }
}

TEST_F(NetworkPageTest, SavedSettingsComeBackWithNoSecretInClear) {
    const QString dsPass = "dsPass-Q7w", sshKey = "ssh-ed25519 AAAAC3NzaPrivate", mqttPass = "mqtt-Z9y";
    const QMap<int, QVariant> values{
        {ConfigNetItem::Mode, ConfigNetItem::Static},
        {ConfigNetItem::IpAddress, "10.1.2.3"},
        {ConfigNetItem::NetMask, "255.255.0.0"},
        {ConfigNetItem::Gateway, "10.1.0.1"},
        {ConfigNetItem::DataSharePassword, dsPass},
        {ConfigNetItem::KeepDataSharePassword, true},
        {ConfigNetItem::NameServers, QStringList{"10.1.0.2", " 10.1.0.3"}},
        {ConfigNetItem::FileTransferEnabled, true},
        {ConfigNetItem::FileTransferMethod, 0},
        {ConfigNetItem::ServerUrl, "files.example.org"},
        {ConfigNetItem::UserName, "crew"},
        {ConfigNetItem::SshKey, sshKey},
        {ConfigNetItem::KeepSshKey, true},
        {ConfigNetItem::MqttEnabled, true},
        {ConfigNetItem::MqttUrl, "mqtt.example.org"},
        {ConfigNetItem::MqttUserName, "rx7"},
        {ConfigNetItem::MqttPassword, mqttPass},
        {ConfigNetItem::KeepMqttPassword, true},
        {ConfigNetItem::RsyncLimitEnabled, true},
        {ConfigNetItem::RsyncLimit, 420},
    };
    for (auto it = values.begin(); it != values.end(); ++it)
        setNet(it.key(), it.value());
    ConfigJsonFileIO(&model).saveNetworkConfig();

    QFile file(QSettings().fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    for (const QString& secret : {dsPass, sshKey, mqttPass})
        EXPECT_FALSE(stored.contains(secret.toUtf8())) << secret.toStdString();

    ConfigTreeModel fresh;
    fresh.saveOnDestroy = false;
    ConfigNetworkSettings freshPage;
    freshPage.setModel(&fresh);
    freshPage.loadNetworkConfig();
    for (auto it = values.begin(); it != values.end(); ++it)
        EXPECT_EQ(fresh.data(fresh.getNetworkIndex(it.key())).toString(), it.value().toString()) << it.key();
    EXPECT_EQ(fresh.data(fresh.getNetworkIndex(ConfigNetItem::NameServers)).toStringList(),
              values[ConfigNetItem::NameServers].toStringList());

    // A refresh shows them; nothing of them reaches the log.
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    fresh.setData(fresh.getNetworkIndex(ConfigNetItem::Gateway), "10.1.0.1");
    QSettings().setValue("network/password", "not-a-cipher-text-at-all-0123456789");
    freshPage.loadNetworkConfig();
    qInstallMessageHandler(previous);
    EXPECT_EQ(fresh.data(fresh.getNetworkIndex(ConfigNetItem::DataSharePassword)).toString(), "");
    ASSERT_EQ(g_messages.size(), 1);
    for (const QString& secret : {dsPass, sshKey, mqttPass, QString("not-a-cipher")})
        EXPECT_FALSE(g_messages.join('\n').contains(secret));
}

TEST_F(NetworkPageTest, SecretsNotKeptLoadEmpty) {
    setNet(ConfigNetItem::DataSharePassword, "unkept-1");
    setNet(ConfigNetItem::MqttEnabled, true);
    setNet(ConfigNetItem::MqttPassword, "unkept-2");
    ConfigJsonFileIO(&model).saveNetworkConfig();
    ConfigTreeModel fresh;
    fresh.saveOnDestroy = false;
    ConfigNetworkSettings freshPage;
    freshPage.setModel(&fresh);
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    freshPage.loadNetworkConfig();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_messages.isEmpty());
    EXPECT_EQ(fresh.data(fresh.getNetworkIndex(ConfigNetItem::DataSharePassword)).toString(), "");
    EXPECT_EQ(fresh.data(fresh.getNetworkIndex(ConfigNetItem::MqttPassword)).toString(), "");
}

TEST(NetworkPageModeTest, OnlyTheThreeWrittenModeTextsAreKnown) {
    struct Case {
        const char* text;
        int mode;
    };
    for (const Case& c : {Case{"off", 0}, Case{"dhcp", 1}, Case{"static", 2}, Case{"Static", 0},
                          Case{"ds_enabled", 0}, Case{"", 0}})
        EXPECT_EQ(ConfigNetworkSettings::modeToConfigNetItem(c.text), c.mode) << c.text;
}

} // namespace

namespace {

// Pictures to look at (set ORV_SCREENSHOT_DIR and run under a display).
TEST_F(NetworkPageTest, RendersStaticAndDataShareModes) {
    setNet(ConfigNetItem::NameServers, QStringList{"10.0.0.2", "10.0.0.3"});
    for (auto [mode, name] : {std::pair<int, const char*>{ConfigNetItem::Static, "network-static.png"},
                              {ConfigNetItem::DataShare, "network-datashare.png"}}) {
        chooseMode(mode);
        w<QGroupBox>("fileXferGrpBox")->setChecked(true);
        page.resize(page.sizeHint());
        const QImage image = page.grab().toImage();
        EXPECT_FALSE(image.isNull());
        const QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            image.save(dir + "/" + name);
    }
}

} // namespace
