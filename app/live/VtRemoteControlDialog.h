#pragma once

#include "live/MqttClient.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>

#include <memory>

class QTimer;

namespace Ui {
class VtRemoteControlDialog;
}

// Publishes a receiver configuration file through a message broker, from which the receiver
// takes it. The file must pass the configuration reader before it can be sent; the dialog
// reports success only once the broker has acknowledged the message (QoS 1).
//
// The fields are remembered in the settings; the password only when "Save password" is ticked,
// and then enciphered.
class VtRemoteControlDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr quint16 PLAIN_PORT = 1883;
    static constexpr quint16 TLS_PORT = 8883;
    static constexpr int DEFAULT_ANSWER_LIMIT_MS = 10000;
    static const char* const SETTINGS_GROUP;

    explicit VtRemoteControlDialog(QWidget* parent = nullptr);
    ~VtRemoteControlDialog() override;

    // Reads the file with the configuration reader; a refused file is shown with its reason
    // and cannot be sent. True when accepted.
    bool setConfigFile(const QString& path);
    QString configFile() const { return m_configPath; }
    bool isConfigAccepted() const { return !m_payload.isEmpty(); }
    bool canPublish() const;
    bool isPublishing() const { return !m_client.isNull(); }
    QString statusText() const;
    // How long the broker may take from connecting until its acknowledgement.
    void setAnswerTimeLimit(int ms) { m_answerLimitMs = ms; }
    int answerTimeLimit() const { return m_answerLimitMs; }

    static QString newClientId();
    static QString unencryptedWarning();

public slots:
    void publish();
    void chooseConfigFile();
    void chooseCaFile();

signals:
    // Once per publish attempt, with the text shown to the user.
    void publishFinished(bool ok, const QString& message);

protected:
    void done(int result) override;

private:
    void loadSettings();
    void saveSettings() const;
    void updateState();
    void tlsToggled(bool on);
    void onConnected();
    void onPublished(quint16 msgid);
    void onDisconnected();
    void onError(QMQTT::ClientError error);
    void onTimeout();
    void finish(bool ok, const QString& message);
    QString where() const;

    std::unique_ptr<Ui::VtRemoteControlDialog> ui;
    QString m_configPath;
    QByteArray m_payload;
    QPointer<QMQTT::Client> m_client;
    quint16 m_messageId = 0;
    QTimer* m_answerTimer = nullptr;
    int m_answerLimitMs = DEFAULT_ANSWER_LIMIT_MS;
};
