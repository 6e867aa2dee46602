#pragma once

#include "viewers/RTMTDataExtractor.h"
#include "viewers/RTMT_DATA.h"
#include "viewers/RTMT_PLOT_DATA.h"

#include <QDialog>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>

#include <map>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class VtSinglePlot;

namespace Ui {
class RTMTViewer;
}

// Shows the real-time MT estimates of a recording receiver as XY and YX apparent-resistivity
// curves over frequency, growing while the receiver records, and warns when nothing has arrived
// for a while.
class RTMTViewer : public QDialog {
    Q_OBJECT

public:
    static constexpr int STALENESS_INTERVAL_MS = 120000;
    // Distinct frequencies kept per receiver. A receiver's real-time estimates come at fixed
    // frequencies of its three bands (9 at 24 kHz, 10 at 2400 Hz, two per octave at 150 Hz down
    // to the recording's lowest): well under this. Past it a sender is not a receiver's estimator,
    // and its further new frequencies are dropped instead of growing the viewer without end.
    static constexpr int MAX_FREQUENCIES = 128;

    // `port`, `group` and `expectedSender` are handed to the extractor (see there). The viewer
    // listens only once it knows the receiver's address: every opener passes it as the expected
    // sender, so another machine on the network cannot feed the curves.
    RTMTViewer(QList<int> receivers, bool connectNow, QWidget* parent = nullptr,
               quint16 port = RTMTDataExtractor::DEFAULT_PORT,
               const QHostAddress& group = QHostAddress(QString::fromLatin1(RTMTDataExtractor::DEFAULT_GROUP)),
               const QHostAddress& expectedSender = QHostAddress());
    RTMTViewer(int receiver, bool connectNow, QWidget* parent = nullptr,
               quint16 port = RTMTDataExtractor::DEFAULT_PORT,
               const QHostAddress& group = QHostAddress(QString::fromLatin1(RTMTDataExtractor::DEFAULT_GROUP)),
               const QHostAddress& expectedSender = QHostAddress());
    ~RTMTViewer() override;

    void updatePlot();
    void pushStatus(const QString& text);
    void setStalenessInterval(int ms) { m_stalenessIntervalMs = ms; }

    // Read-only views for the opener and tests.
    QString statusText() const;
    QPushButton* connectButton() const;
    VtSinglePlot* plot() const { return m_plot; }
    RTMTDataExtractor* extractor() const { return m_extractor; }
    const std::map<int, RTMT_PLOT_DATA>& series() const { return m_series; }
    const QList<int>& receivers() const { return m_receivers; }
    QHostAddress expectedSender() const { return m_expectedSender; }

    // Apparent resistivity in Ohm.m of an impedance magnitude z in (mV/km)/nT at f Hz:
    // rho = mu0 / (2 pi f) |E/B|^2, which is 0.2 / f |z|^2 in these field units.
    static double apparentResistivity(double f, double z) { return 0.2 / f * z * z; }

public slots:
    void update(QMap<int, QList<RTMT_DATA>> dataList);
    void connectionUpdated(bool connected);
    void setupConnection();

private:
    void setup(bool connectNow);

    std::unique_ptr<Ui::RTMTViewer> ui;
    QPointer<RTMTDataExtractor> m_extractor;
    VtSinglePlot* m_plot = nullptr;
    QList<int> m_receivers;
    // Node-based and never copied: the graphs hold pointers into the vectors.
    std::map<int, RTMT_PLOT_DATA> m_series;
    // Receivers whose new frequencies are being dropped (warned once).
    QSet<int> m_overflowing;
    QTimer* m_stalenessTimer = nullptr;
    int m_stalenessIntervalMs = STALENESS_INTERVAL_MS;
    quint16 m_port;
    QHostAddress m_group;
    QHostAddress m_expectedSender;
};
