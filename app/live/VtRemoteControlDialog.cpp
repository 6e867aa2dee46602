/*
 * Publishes a receiver configuration file to a message broker. setConfigFile reads and validates
 * the file into m_payload, publish builds a QMQTT::Client from the form, and onConnected sends the
 * payload with QoS 1. finish clears m_client and cuts the client's signals, and every client slot
 * returns while m_client is null, so each attempt reaches finish once. A single-shot answer timer
 * bounds the whole exchange, and the form is saved to QSettings on publish and when the dialog
 * closes.
 */
#include "live/VtRemoteControlDialog.h"

#include "ui_VtRemoteControlDialog.h"

#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"
#include "receiverconfig/ConfigJsonFileIO.h"
#include "receiverconfig/ConfigTreeModel.h"

#include "vtlib/base/VtException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>

const char* const VtRemoteControlDialog::SETTINGS_GROUP = "VtRemoteControlDialog";

namespace {
const char* const FILE_DIALOG_KEY = "VtRemoteControlDialog";
const char* const CA_DIALOG_KEY = "VtRemoteControlDialogCA";
// A configuration file is a few kilobytes; anything far larger is no configuration.
constexpr qint64 MAX_CONFIG_BYTES = 16 * 1024 * 1024;
// With QoS 1 the client reports published only after the broker's acknowledgement, which is what
// onPublished waits for.
constexpr quint8 QOS_AT_LEAST_ONCE = 1;
} // namespace

VtRemoteControlDialog::VtRemoteControlDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::VtRemoteControlDialog>()) {
    ui->setupUi(this);
    ui->labelWarning->setText(unencryptedWarning());
    ui->spinBoxPort->setValue(PLAIN_PORT);
    m_answerTimer = new QTimer(this);
    m_answerTimer->setSingleShot(true);
    connect(m_answerTimer, &QTimer::timeout, this, &VtRemoteControlDialog::onTimeout);

    // Loaded before the signal connections, so restoring the TLS flag does not let tlsToggled
    // rewrite the restored port; updateState then runs once at the end.
    loadSettings();

    for (QLineEdit* edit : {ui->lineEditHost, ui->lineEditUser, ui->lineEditPassword, ui->lineEditTopic,
                            ui->lineEditClientId, ui->lineEditCaFile})
        connect(edit, &QLineEdit::textChanged, this, &VtRemoteControlDialog::updateState);
    connect(ui->checkBoxTls, &QCheckBox::toggled, this, &VtRemoteControlDialog::tlsToggled);
    connect(ui->pushButtonConfigFile, &QPushButton::clicked, this, &VtRemoteControlDialog::chooseConfigFile);
    connect(ui->pushButtonCaFile, &QPushButton::clicked, this, &VtRemoteControlDialog::chooseCaFile);
    connect(ui->pushButtonPublish, &QPushButton::clicked, this, &VtRemoteControlDialog::publish);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    updateState();
}

VtRemoteControlDialog::~VtRemoteControlDialog() = default;

// Appends the low 48 bits of a random number to a fixed prefix as 12 lower-case hex digits,
// zero-padded, e.g. 0xABC gives the suffix 000000000abc.
QString VtRemoteControlDialog::newClientId() {
    return QStringLiteral("orvanta-%1").arg(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 12, 16, QLatin1Char('0'));
}

QString VtRemoteControlDialog::unencryptedWarning() {
    return tr("The password is sent unencrypted. Use TLS where the broker offers it.");
}

QString VtRemoteControlDialog::statusText() const {
    return ui->labelStatus->text();
}

// Publishing needs a non-blank host and topic, with isConfigAccepted true and isPublishing false.
bool VtRemoteControlDialog::canPublish() const {
    return !ui->lineEditHost->text().trimmed().isEmpty() && !ui->lineEditTopic->text().trimmed().isEmpty()
           && isConfigAccepted() && !isPublishing();
}

void VtRemoteControlDialog::loadSettings() {
    QSettings s;
    s.beginGroup(QLatin1String(SETTINGS_GROUP));
    ui->lineEditHost->setText(s.value("host").toString());
    const bool tls = s.value("tls", false).toBool();
    ui->checkBoxTls->setChecked(tls);
    // With no stored port, the default follows the stored TLS flag.
    ui->spinBoxPort->setValue(s.value("port", tls ? TLS_PORT : PLAIN_PORT).toInt());
    ui->lineEditCaFile->setText(s.value("caFile").toString());
    ui->lineEditUser->setText(s.value("user").toString());
    const bool savePassword = s.value("savePassword", false).toBool();
    ui->checkBoxSavePassword->setChecked(savePassword);
    // The stored password is read only when saving was chosen, and it goes through orv_vt_decrypt
    // to match the orv_vt_encrypt call in saveSettings.
    if (savePassword && s.contains("password"))
        ui->lineEditPassword->setText(VeltropUtil::orv_vt_decrypt(s.value("password").toString()));
    const QString id = s.value("clientId").toString();
    // An empty stored id is replaced with a fresh random one, so the field starts filled.
    ui->lineEditClientId->setText(id.isEmpty() ? newClientId() : id);
    ui->lineEditTopic->setText(s.value("topic").toString());
    ui->checkBoxRetain->setChecked(s.value("retain", false).toBool());
    s.endGroup();
}

void VtRemoteControlDialog::saveSettings() const {
    QSettings s;
    s.beginGroup(QLatin1String(SETTINGS_GROUP));
    s.setValue("host", ui->lineEditHost->text().trimmed());
    s.setValue("port", ui->spinBoxPort->value());
    s.setValue("tls", ui->checkBoxTls->isChecked());
    s.setValue("caFile", ui->lineEditCaFile->text());
    s.setValue("user", ui->lineEditUser->text());
    s.setValue("clientId", ui->lineEditClientId->text().trimmed());
    s.setValue("topic", ui->lineEditTopic->text().trimmed());
    s.setValue("retain", ui->checkBoxRetain->isChecked());
    // The password is written only when saving is chosen and a password is typed; otherwise any
    // stored one is removed. The checkbox state itself is always kept.
    const bool savePassword = ui->checkBoxSavePassword->isChecked() && !ui->lineEditPassword->text().isEmpty();
    s.setValue("savePassword", ui->checkBoxSavePassword->isChecked());
    if (savePassword)
        s.setValue("password", VeltropUtil::orv_vt_encrypt(ui->lineEditPassword->text().toUtf8()));
    else
        s.remove("password");
    s.endGroup();
}

// A running attempt is dropped without finish: its signals are cut first, so no status text or
// publishFinished follows the close; settings are saved afterwards.
void VtRemoteControlDialog::done(int result) {
    if (m_client) {
        m_answerTimer->stop();
        m_client->disconnect(this);
        m_client->disconnectFromHost();
        m_client->deleteLater();
    }
    saveSettings();
    QDialog::done(result);
}

void VtRemoteControlDialog::updateState() {
    // The unencrypted warning shows only when a user name or password is entered and TLS is off.
    const bool credentials = !ui->lineEditUser->text().isEmpty() || !ui->lineEditPassword->text().isEmpty();
    ui->labelWarning->setVisible(credentials && !ui->checkBoxTls->isChecked());
    ui->lineEditCaFile->setEnabled(ui->checkBoxTls->isChecked());
    ui->pushButtonCaFile->setEnabled(ui->checkBoxTls->isChecked());
    ui->pushButtonPublish->setEnabled(canPublish());
}

void VtRemoteControlDialog::tlsToggled(bool on) {
    // Follow the usual ports unless the user chose another one.
    if (on && ui->spinBoxPort->value() == PLAIN_PORT)
        ui->spinBoxPort->setValue(TLS_PORT);
    else if (!on && ui->spinBoxPort->value() == TLS_PORT)
        ui->spinBoxPort->setValue(PLAIN_PORT);
    updateState();
}

void VtRemoteControlDialog::chooseConfigFile() {
    const QString path = VtFileDialog::getOpenFileName(QLatin1String(FILE_DIALOG_KEY), this, tr("Receiver Configuration"),
                                                       QString(), tr("Configuration (*.json)"));
    if (!path.isEmpty())
        setConfigFile(path);
}

void VtRemoteControlDialog::chooseCaFile() {
    const QString path = VtFileDialog::getOpenFileName(QLatin1String(CA_DIALOG_KEY), this, tr("CA Certificate"), QString(),
                                                       tr("Certificates (*.pem *.crt);;All files (*)"));
    if (!path.isEmpty())
        ui->lineEditCaFile->setText(path);
}

// The payload is reset first, so a failed load leaves nothing to send; the return value says
// whether the file was accepted.
bool VtRemoteControlDialog::setConfigFile(const QString& path) {
    m_configPath = path;
    m_payload.clear();
    ui->lineEditConfigFile->setText(QDir::toNativeSeparators(path));
    QString reason;
    // The bytes sent are the bytes checked: read once, then hand the same file to the reader.
    QFile file(path);
    // Size is checked before opening, so an oversized file is rejected without being read.
    if (QFileInfo(path).size() > MAX_CONFIG_BYTES) {
        reason = tr("the file is too large for a receiver configuration");
    } else if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        file.close();
        // The file is parsed into a throwaway model that does not save itself; a VtException from
        // parsing becomes the reason shown. Emptiness is checked only once parsing has succeeded.
        try {
            ConfigTreeModel model;
            model.saveOnDestroy = false;
            ConfigJsonFileIO reader(&model);
            reader.readFromJSON(path);
            if (bytes.isEmpty())
                reason = tr("the file is empty");
            else
                m_payload = bytes;
        } catch (const VtException& e) {
            reason = QString::fromStdString(e.message);
        }
    }
    // An empty m_payload marks failure for every branch, the empty-file case included.
    if (m_payload.isEmpty()) {
        ui->labelConfigStatus->setText(tr("This file cannot be sent: %1").arg(reason));
        ui->labelConfigStatus->setStyleSheet(QStringLiteral("color: #b00000;"));
    } else {
        ui->labelConfigStatus->setText(tr("Configuration accepted (%1 bytes).").arg(m_payload.size()));
        ui->labelConfigStatus->setStyleSheet(QString());
    }
    updateState();
    return !m_payload.isEmpty();
}

QString VtRemoteControlDialog::where() const {
    return QStringLiteral("%1:%2").arg(ui->lineEditHost->text().trimmed()).arg(ui->spinBoxPort->value());
}

// Settings are saved before connecting, so they persist even when the attempt fails.
// Auto-reconnect is off, so a dropped connection ends the attempt through onDisconnected instead
// of retrying.
void VtRemoteControlDialog::publish() {
    if (!canPublish())
        return;
    saveSettings();
    if (ui->lineEditClientId->text().trimmed().isEmpty())
        ui->lineEditClientId->setText(newClientId());
    auto* client = new QMQTT::Client(this);
    client->setHost(ui->lineEditHost->text().trimmed());
    client->setPort(static_cast<quint16>(ui->spinBoxPort->value()));
    client->setClientId(ui->lineEditClientId->text().trimmed());
    client->setUsername(ui->lineEditUser->text());
    client->setPassword(ui->lineEditPassword->text().toUtf8());
    client->setTls(ui->checkBoxTls->isChecked(), ui->lineEditCaFile->text().trimmed());
    client->setAutoReconnect(false);
    connect(client, &QMQTT::Client::connected, this, &VtRemoteControlDialog::onConnected);
    connect(client, &QMQTT::Client::published, this,
            [this](const QMQTT::Message&, quint16 msgid) { onPublished(msgid); });
    connect(client, &QMQTT::Client::disconnected, this, &VtRemoteControlDialog::onDisconnected);
    connect(client, &QMQTT::Client::error, this, &VtRemoteControlDialog::onError);
    m_client = client;
    // Reset so that an acknowledgement can match only the id returned by this attempt's publish.
    m_messageId = 0;
    ui->labelStatus->setText(tr("Connecting to %1...").arg(where()));
    updateState();
    // One timer covers connecting, publishing and the acknowledgement together.
    m_answerTimer->start(m_answerLimitMs);
    client->connectToHost();
}

void VtRemoteControlDialog::onConnected() {
    if (!m_client)
        return;
    ui->labelStatus->setText(tr("Publishing to %1...").arg(where()));
    const QMQTT::Message message(0, ui->lineEditTopic->text().trimmed(), m_payload, QOS_AT_LEAST_ONCE,
                                 ui->checkBoxRetain->isChecked());
    // A zero id ends the attempt at once instead of waiting for the client's error signal.
    m_messageId = m_client->publish(message);
    if (m_messageId == 0)
        finish(false, tr("The configuration could not be queued for the broker: %1").arg(m_client->lastErrorText()));
}

void VtRemoteControlDialog::onPublished(quint16 msgid) {
    // Acknowledgements for other ids, or ones that arrive after finish, are ignored.
    if (!m_client || msgid != m_messageId || m_messageId == 0)
        return;
    finish(true, tr("Configuration published to %1 on %2").arg(ui->lineEditTopic->text().trimmed(), where()));
}

void VtRemoteControlDialog::onDisconnected() {
    if (!m_client)
        return;
    // Gone before the acknowledgement: the message may or may not have arrived.
    finish(false, tr("The connection to %1 closed before the broker acknowledged the configuration; "
                     "it is not confirmed as sent.")
                      .arg(where()));
}

// Turns each client error into a message that names the host and port. Bad credentials and
// not-authorised share one text, and unlisted errors fall back to the client's lastErrorText.
void VtRemoteControlDialog::onError(QMQTT::ClientError error) {
    if (!m_client)
        return;
    QString text;
    switch (error) {
    case QMQTT::SocketConnectionRefusedError:
        text = tr("Connection refused by %1. Check the host, the port and that the broker is running.").arg(where());
        break;
    case QMQTT::MqttBadUserNameOrPasswordError:
    case QMQTT::MqttNotAuthorizedError: text = tr("The broker refused the user name or password."); break;
    case QMQTT::SslHandshakeError:
        text = tr("The TLS connection to %1 failed: the broker's certificate could not be verified against the CA "
                  "certificates.")
                   .arg(where());
        if (!m_client->lastErrorText().isEmpty())
            text += QLatin1Char('\n') + m_client->lastErrorText();
        break;
    case QMQTT::SocketHostNotFoundError: text = tr("The host %1 was not found.").arg(ui->lineEditHost->text().trimmed()); break;
    case QMQTT::MqttIdentifierRejectedError: text = tr("The broker refused the client id."); break;
    case QMQTT::MqttServerUnavailableError: text = tr("The broker at %1 is unavailable.").arg(where()); break;
    case QMQTT::MqttUnacceptableProtocolVersionError: text = tr("The broker at %1 does not speak this protocol version.").arg(where()); break;
    case QMQTT::SocketRemoteHostClosedError:
        text = tr("The broker at %1 closed the connection before the configuration was acknowledged.").arg(where());
        break;
    default:
        text = tr("Publishing to %1 failed: %2").arg(where(), m_client->lastErrorText());
        break;
    }
    finish(false, text);
}

void VtRemoteControlDialog::onTimeout() {
    if (!m_client)
        return;
    // The limit is shown in seconds, e.g. 15000 ms shows "15 s" and 2500 ms shows "2.5 s".
    finish(false, tr("The broker at %1 did not answer within %2 s.").arg(where(), QString::number(m_answerLimitMs / 1000.0, 'g', 3)));
}

// m_client is cleared before the disconnect and the client's signals are cut, so a disconnected or
// error signal raised during teardown cannot reach finish again. deleteLater defers deletion
// because finish may run inside one of the client's own signals.
void VtRemoteControlDialog::finish(bool ok, const QString& message) {
    m_answerTimer->stop();
    if (QMQTT::Client* client = m_client) {
        m_client = nullptr;
        client->disconnect(this);
        client->disconnectFromHost();
        client->deleteLater();
    }
    ui->labelStatus->setText(message);
    ui->labelStatus->setStyleSheet(ok ? QString() : QStringLiteral("color: #b00000;"));
    updateState();
    emit publishFinished(ok, message);
}
