#pragma once

#include "live/SocketWorker.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QHostAddress;
class QHostInfo;
class QPlainTextEdit;
class RTMTViewer;

namespace Ui {
class DialogLiveInstMonitoring;
}

// The live status of a receiver on the network: connects to its status service and shows each
// line it sends, as text, in a bounded read-only view. A lost connection is retried while the
// dialog is open; Connect reconnects at once. For the instrument id the user gives, it opens the
// real-time MT viewer, which takes the estimates of this receiver's address only and shows the
// monitor's connection news while it is open.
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
    // The instrument id typed in, or 0 while none is given.
    int instrumentId() const;
    const QPlainTextEdit* statusView() const;

    // Intervals of the connection, for callers that need them shorter than the defaults.
    void setConnectTimeLimit(int ms) { m_worker->setConnectTimeLimit(ms); }
    void setNoDataLimit(int ms) { m_worker->setNoDataLimit(ms); }
    void setRetryInterval(int ms) { m_worker->setRetryInterval(ms); }

public slots:
    void connectToReceiver();
    void disconnectFromReceiver();
    void openRealTimeMt();

private:
    void showState();
    void appendLines(const QStringList& lines);
    void updateButtons();
    void hostLookedUp(const QHostInfo& info);
    void showRealTimeMt(int id, const QString& hostText, const QHostAddress& sender);

    std::unique_ptr<Ui::DialogLiveInstMonitoring> ui;
    SocketWorker* m_worker = nullptr;
    QPointer<RTMTViewer> m_rtmtViewer;
    int m_lookupId = -1;
    QString m_lookupHost;
    int m_lookupInstrumentId = 0;
};
