/*
 * Builds the dialog, starts an extractor on demand and turns each batch of its records into
 * apparent-resistivity points per receiver, with one slot per distinct frequency. setupConnection
 * creates the extractor, whose connectionUpdated and dataReady signals drive connectionUpdated and
 * update. update fills m_series and then calls updatePlot to redraw. The plot's graphs point into
 * the m_series vectors, so later batches only need the plot to reload.
 */
#include "viewers/RTMTViewer.h"

#include "plots/GraphDataSources.h"
#include "plots/GraphProperties.h"
#include "plots/VtSinglePlot.h"
#include "ui_RTMTViewer.h"

#include <QDebug>
#include <QMessageBox>
#include <QTimer>

#include <cmath>

RTMTViewer::RTMTViewer(QList<int> receivers, bool connectNow, QWidget* parent, quint16 port,
                       const QHostAddress& group, const QHostAddress& expectedSender)
    : QDialog(parent), ui(new Ui::RTMTViewer), m_receivers(std::move(receivers)), m_port(port),
      m_group(group), m_expectedSender(expectedSender) {
    setup(connectNow);
}

RTMTViewer::RTMTViewer(int receiver, bool connectNow, QWidget* parent, quint16 port,
                       const QHostAddress& group, const QHostAddress& expectedSender)
    : RTMTViewer(QList<int>{receiver}, connectNow, parent, port, group, expectedSender) {}

RTMTViewer::~RTMTViewer() {
    if (m_extractor)
        m_extractor->deleteLater();
}

void RTMTViewer::setup(bool connectNow) {
    ui->setupUi(this);
    m_plot = new VtSinglePlot(FrequencyDescending, AmplitudeOhmM, false, false, this);
    ui->plotLayout->addWidget(m_plot);
    if (m_receivers.isEmpty())
        qWarning() << "Real-time MT viewer opened without a receiver: nothing is listened to";
    else
        m_plot->setTitle(QStringLiteral("Live MT Output %1").arg(m_receivers.first()));
    connect(ui->pushButton, &QPushButton::clicked, this, &RTMTViewer::setupConnection);
    ui->statusLabel->setText(tr("Waiting for connection..."));
    // update restarts this timer on every batch, so the out-of-date text appears only after a full
    // interval with no batch, 120 s by default.
    m_stalenessTimer = new QTimer(this);
    connect(m_stalenessTimer, &QTimer::timeout, this,
            [this] { ui->statusLabel->setText(tr("Information out of date. Check connection.")); });
    // With connectNow the button stays hidden and connecting starts at once; otherwise connecting
    // waits for a press.
    ui->pushButton->setVisible(!connectNow);
    if (connectNow)
        setupConnection();
}

QString RTMTViewer::statusText() const {
    return ui->statusLabel->text();
}

QPushButton* RTMTViewer::connectButton() const {
    return ui->pushButton;
}

void RTMTViewer::pushStatus(const QString& text) {
    ui->statusLabel->setText(text);
}

void RTMTViewer::setupConnection() {
    if (m_receivers.isEmpty()) {
        qWarning() << "Real-time MT viewer has no receiver to listen to";
        return;
    }
    // Without an expected sender the extractor would accept datagrams from any sender, so nothing
    // is started.
    if (m_expectedSender.isNull()) {
        qWarning() << "Real-time MT viewer has no receiver address: nothing is listened to";
        ui->statusLabel->setText(tr("No receiver address: nothing is listened to."));
        return;
    }
    ui->statusLabel->setText(tr("Connecting..."));
    // A second press while still joining replaces the pending listener instead of leaking it.
    if (m_extractor)
        m_extractor->deleteLater();
    m_extractor = new RTMTDataExtractor(m_receivers, this, m_port, m_group, m_expectedSender);
    connect(m_extractor, &RTMTDataExtractor::dataReady, this, &RTMTViewer::update);
    connect(m_extractor, &RTMTDataExtractor::connectionUpdated, this, &RTMTViewer::connectionUpdated);
    m_extractor->start();
}

void RTMTViewer::connectionUpdated(bool connected) {
    // A result from a listener that was replaced in the meantime is stale.
    if (sender() && sender() != m_extractor)
        return;
    if (connected) {
        // The button is disabled only here, after a successful join.
        ui->pushButton->setEnabled(false);
        ui->statusLabel->setText(tr("Connected. Waiting for reply..."));
        return;
    }
    // The failed extractor is dropped, so the next press starts a fresh one.
    if (m_extractor) {
        m_extractor->quit();
        m_extractor->deleteLater();
        m_extractor = nullptr;
    }
    ui->statusLabel->setText(tr("Idle"));
    QMessageBox::warning(this, tr("Connection failed"), tr("Unable to join the multicast group address."),
                         QMessageBox::Ok);
}

void RTMTViewer::update(QMap<int, QList<RTMT_DATA>> dataList) {
    for (auto it = dataList.cbegin(); it != dataList.cend(); ++it) {
        // Only the receivers this viewer was opened for are kept.
        if (!m_receivers.contains(it.key()))
            continue;
        RTMT_PLOT_DATA* series = nullptr;
        for (const RTMT_DATA& record : it.value()) {
            const double f = record.f_Hz;
            const double xy = apparentResistivity(f, record.Zxy);
            const double yx = apparentResistivity(f, record.Zyx);
            // One bad datagram must not spoil the curve and the axis ranges.
            if (!(f > 0.0) || !std::isfinite(f) || !std::isfinite(xy) || !std::isfinite(yx)) {
                qDebug() << "Real-time MT record dropped, receiver" << it.key() << "f_Hz" << f << "Zxy"
                         << record.Zxy << "Zyx" << record.Zyx;
                continue;
            }
            // The series is created on the first valid record, so a receiver whose records are all
            // dropped gets no entry and no graph.
            if (!series) {
                series = &m_series[it.key()];
                series->receiverId = it.key();
            }
            // Frequencies match by exact double equality; a repeated frequency overwrites its
            // earlier values.
            const int index = series->frequencies.indexOf(f);
            // Past the limit only new frequencies are dropped; known ones are still updated by the
            // else branch below.
            if (index < 0 && series->frequencies.size() >= MAX_FREQUENCIES) {
                if (!m_overflowing.contains(it.key()))
                    qWarning() << "Real-time MT receiver" << it.key() << "sent more than" << MAX_FREQUENCIES
                               << "frequencies; new ones are dropped";
                m_overflowing.insert(it.key());
                continue;
            }
            if (index < 0) {
                series->frequencies.append(f);
                series->xyResistivities.append(xy);
                series->yxResistivities.append(yx);
            } else {
                series->xyResistivities[index] = xy;
                series->yxResistivities[index] = yx;
            }
        }
    }
    // Status and timer are refreshed for any batch, even one whose records were all dropped.
    ui->statusLabel->setText(tr("Connected"));
    updatePlot();
    m_stalenessTimer->start(m_stalenessIntervalMs);
}

void RTMTViewer::updatePlot() {
    if (m_series.empty())
        return;
    // Once graphs exist they read the same vectors, so a reload shows both new and changed points.
    if (m_plot->hasData()) {
        m_plot->reloadData(true);
        return;
    }
    // std::map orders by key, so graphs are built only for the receiver with the lowest id that
    // has a series.
    RTMT_PLOT_DATA& series = m_series.begin()->second;
    const QString id = QString::number(series.receiverId);
    const QString xyName = QStringLiteral("XY - ") + id;
    GraphDataSources xy;
    xy.keys = &series.frequencies;
    xy.values = &series.xyResistivities;
    m_plot->addGraph(xy, GraphProperties(xyName, GraphXY, true), true);
    GraphDataSources yx;
    yx.keys = &series.frequencies;
    yx.values = &series.yxResistivities;
    m_plot->addGraph(yx, GraphProperties(QStringLiteral("YX - ") + id, GraphYX, true), true);
    // XY is drawn above YX where the curves overlap, and the axes are then fitted to all points.
    m_plot->raiseGraphToTop(xyName);
    m_plot->zoomToFullView();
}
