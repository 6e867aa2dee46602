/*
 * Shows the coherence between two chosen channels of one workbench's MT results. The constructor
 * sets up a single plot, two channel selectors and the saved window geometry. Each change of
 * either selector rebuilds the curve from the output's result handler. The curve's data live in
 * the dialog's own vectors, which the plot's graph points at, so those vectors are replaced only
 * after the graphs are cleared. Geometry is restored on construction and saved on close.
 */
#include "pnt/DialogChanCoherences.h"

#include "common/VeltropUtil.h"
#include "plots/MTProcessOutput.h"
#include "plots/VtSinglePlot.h"
#include "sites/MTProcessSite.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

#include <cmath>

DialogChanCoherences::DialogChanCoherences(QSharedPointer<MTProcessSite> site, int workbench, QWidget* parent)
    : QDialog(parent) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_output = &site->getOutputByID(unsigned(workbench));

    m_plot = new VtSinglePlot(FrequencyDescending, SignalRatio, true, false, this);
    m_plot->setAxisLabel(YAxis, tr("Coherence"), QString());
    m_plot->setTitle(site->getSiteName());
    m_plot->setSubTitle(subtitleOf(*site));
    m_plot->titleEditable = false;
    m_plot->enableRightLeftShortcutKeys(AxisOrder(1));
    m_plot->minLayoutSize = QSize(10, 10);

    auto* selectors = new QHBoxLayout;
    selectors->setSizeConstraint(QLayout::SetFixedSize);
    populateComboBoxes(selectors);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(selectors, 0);
    layout->addWidget(m_plot, 1);

    setWindowTitle(tr("Coherence viewer"));
    loadSettings();
    // addItems ran before the connects, so this is the first index change the slot sees: it draws
    // the first curve, Ex against Ey, while the wait cursor is still shown.
    m_channel2->setCurrentIndex(1);
    QGuiApplication::restoreOverrideCursor();
}

DialogChanCoherences::~DialogChanCoherences() {
    // The graph points at the curve's vectors; it goes first.
    m_plot->clearGraphs();
}

QString DialogChanCoherences::subtitleOf(const MTProcessSite& site) {
    const ProcmetaData& meta = site.procmetaHandler().getData();
    const QDateTime start = site.getStartTime(Qt::UTC).addSecs(meta.timeZoneOffset);
    const QDateTime stop = site.getStopTime(Qt::UTC).addSecs(meta.timeZoneOffset);
    // The metadata keeps the time reference as "UTC" (receiver GPS time) or "local_time".
    const QString reference = meta.jsonObj.value(QStringLiteral("time_zone")).toString();
    // Any other reference gives an empty label, so the stop time's trailing space is followed
    // directly by " (" and the duration.
    const QString label = reference == QLatin1String("UTC")          ? QStringLiteral("GPS")
                          : reference == QLatin1String("local_time") ? QStringLiteral("Local Time")
                                                                     : QString();
    return start.toString(QStringLiteral("MMM dd hh:mm:ss")) + tr(" to ") +
           stop.toString(QStringLiteral("MMM dd hh:mm:ss ")) + label + " (" +
           VeltropUtil::getDurationStr(start.secsTo(stop), false) + ")";
}

void DialogChanCoherences::populateComboBoxes(QHBoxLayout* layout) {
    auto* label1 = new QLabel(tr("Channel 1: "), this);
    auto* label2 = new QLabel("\t" + tr("Channel 2: "), this);
    m_channel1 = new QComboBox(this);
    m_channel2 = new QComboBox(this);
    // The order of these names fixes the indices that chanCombinationChanged uses to address the 7
    // × 7 coherence table.
    const QStringList names{"Ex", "Ey", "Hx", "Hy", "Hz", "Rx", "Ry"};
    m_channel1->addItems(names);
    m_channel2->addItems(names);
    layout->addStretch(1);
    layout->addSpacing(2);
    layout->addWidget(label1);
    layout->addWidget(m_channel1);
    layout->addWidget(label2);
    layout->addWidget(m_channel2);
    layout->addStretch(1);
    connect(m_channel1, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DialogChanCoherences::chanCombinationChanged);
    connect(m_channel2, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DialogChanCoherences::chanCombinationChanged);
}

void DialogChanCoherences::chanCombinationChanged() {
    // The selected frequency is kept so that it can be selected again on the new curve; an
    // infinite value is taken as no selection.
    const double selectedX = m_plot->getSelectedX();
    QVector<double> frequencies, coherences;
    const int i = m_channel1->currentIndex(), j = m_channel2->currentIndex();
    const MTResultFileHandler& handler = m_output->resultHandler;
    // One point for each result frequency that has signal content, in the handler's order.
    for (const auto& entry : handler.getMTResults()) {
        const SignalOut signal = handler.getSignalResult(entry.first);
        // Legacy result files keep no signal content: such frequencies have no coherence.
        if (signal.amplitudes.empty())
            continue;
        frequencies << entry.first;
        // The coherences form a flat table addressed as i + 7·j; e.g. channel 1 Hx (2) with
        // channel 2 Ey (1) reads element 9.
        coherences << signal.coherences[size_t(i + 7 * j)];
    }
    // The old graph still points at m_frequencies and m_coherences, so it is removed before they
    // are replaced; the moves keep the members' addresses, which the new graph then uses.
    m_plot->clearGraphs();
    m_frequencies = std::move(frequencies);
    m_coherences = std::move(coherences);
    m_plot->addGraph({&m_frequencies, &m_coherences}, GraphProperties(tr("Coherence"), GraphCoherence, true), true);
    m_plot->zoomToFullView();
    if (std::isinf(selectedX))
        m_plot->replot();
    else
        m_plot->selectPointOnX(selectedX);
}

void DialogChanCoherences::loadSettings() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("DialogChanCoherences"));
    // The dialog opens at 800 × 400 when no size has been saved.
    resize(settings.value(QStringLiteral("size"), QSize(800, 400)).toSize());
    if (settings.contains(QStringLiteral("position"))) {
        const QPoint position = settings.value(QStringLiteral("position")).toPoint();
        // A saved position is used only if it lies on a current screen, so the dialog does not
        // open off-screen after a display change.
        if (VeltropUtil::pointExistsInScreenGeometry(position))
            move(position);
    }
}

void DialogChanCoherences::saveSettings() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("DialogChanCoherences"));
    settings.setValue(QStringLiteral("position"), pos());
    settings.setValue(QStringLiteral("size"), size());
}

void DialogChanCoherences::closeEvent(QCloseEvent* event) {
    // Geometry is stored when the dialog closes, for loadSettings to restore next time.
    saveSettings();
    event->accept();
}
