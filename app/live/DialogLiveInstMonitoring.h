#pragma once

#include "live/SocketWorker.h"

#include <QDialog>

#include <memory>

class QPlainTextEdit;

namespace Ui {
class DialogLiveInstMonitoring;
}

// The live status of a receiver on the network: connects to its status service and shows each
// line it sends, as text, in a bounded read-only view. A lost connection is retried while the
// dialog is open; Connect reconnects at once.
class DialogLiveInstMonitoring : public QDialog {
    Q_OBJECT
public:
    static constexpr quint16 DEFAULT_PORT = 61206;
    static constexpr int MAX_VIEW_LINES = 2000;
    static const char* const SETTINGS_GROUP;

    explicit DialogLiveInstMonitoring(QWidget* parent = nullptr);
    ~DialogLiveInstMonitoring() override;

    QString host() const;
    quint16 port() const;
    void setHost(const QString& host);
    void setPort(quint16 port);
    QString stateText() const;
    const QPlainTextEdit* statusView() const;

    // Intervals of the connection, for callers that need them shorter than the defaults.
    void setConnectTimeLimit(int ms) { m_worker->setConnectTimeLimit(ms); }
    void setNoDataLimit(int ms) { m_worker->setNoDataLimit(ms); }
    void setRetryInterval(int ms) { m_worker->setRetryInterval(ms); }

public slots:
    void connectToReceiver();
    void disconnectFromReceiver();

private:
    void showState();
    void appendLines(const QStringList& lines);
    void updateButtons();

    std::unique_ptr<Ui::DialogLiveInstMonitoring> ui;
    SocketWorker* m_worker = nullptr;
};
