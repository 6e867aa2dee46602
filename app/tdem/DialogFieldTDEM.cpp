/*
 * Shows one TDEM channel processed on the spot, without writing anything. The constructor reads
 * the loop and transmitter values from the recording row, counts the stacks in the channel's first
 * stacked file, and runs TDEMProcessor over that file with every stack enabled. It then copies the
 * output series into member vectors, converting units on the way. The three plots are given
 * pointers into those vectors, so the vectors must stay alive and unreassigned as long as the
 * plots draw them. The static range helpers forward to TDEMProcessSite so this dialog scales its
 * axes the same way the TDEM tab does.
 */
#include "tdem/DialogFieldTDEM.h"

#include "ui_DialogFieldTDEM.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "plots/VtSinglePlot.h"
#include "tdem/TDEMProcessSite.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/recording/StackedTsReader.h"

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {
// Divides or multiplies each value by factor. A factor of 1 only turns the std::vector into a
// QVector; a gate time of 0.002 with factor 1000 becomes 2.
QVector<double> scaled(const std::vector<double>& values, double factor, bool divide) {
    QVector<double> out;
    out.reserve(int(values.size()));
    for (double v : values)
        out.append(divide ? v / factor : v * factor);
    return out;
}
} // namespace

DialogFieldTDEM::DialogFieldTDEM(const QModelIndex& recording, const QModelIndex& channel, QWidget* parent)
    : QDialog(parent), ui(new Ui::DialogFieldTDEM) {
    ui->setupUi(this);
    // Both lambdas read display data from other columns of the same recording or channel row.
    const auto recValue = [&](int column) { return recording.sibling(recording.row(), column).data(Qt::DisplayRole); };
    const auto chanValue = [&](int column) { return channel.sibling(channel.row(), column).data(Qt::DisplayRole); };
    setWindowTitle(tr("TDEM Processed Data - ") + chanValue(CC::ChanTag).toString());

    m_waveformPlot = new VtSinglePlot(LinearX, LinearY, true, false, ui->stackedWaveformTab);
    ui->stackedWaveformTabLayout->addWidget(m_waveformPlot);
    m_decayPlot = new VtSinglePlot(FrequencyAscending, AmplitudeMvNt, true, false, ui->decayTab);
    ui->decayTabLayout->addWidget(m_decayPlot);
    m_rhoPlot = new VtSinglePlot(FrequencyAscending, AmplitudeOhmM, true, false, ui->resistivityTab);
    ui->resistivityTabLayout->addWidget(m_rhoPlot);

    TDEMProcessor::TdemProcessingMeta meta;
    // The ramp time is scaled by 1e-6, so a stored 150 becomes 0.00015.
    meta.rampTime = recValue(RC::TxRampTime).toDouble() * 1e-6;
    meta.manualGateDelay = 0;
    meta.loopLength = recValue(RC::TxLoopLength).toDouble();
    meta.loopWidth = recValue(RC::TxLoopWidth).toDouble();
    meta.loopTurns = recValue(RC::TxLoopTurns).toUInt();
    meta.rxArea = recValue(RC::DecayNormalisation).toDouble();
    meta.txCurrent = recValue(RC::TxCurrent).toDouble();
    meta.delaySamples = 37;
    meta.windowsPerDecade = 10;
    meta.invertPolarity = chanValue(CC::ChanPolarityInverted).toBool();
    meta.computeResistivity = true;
    meta.timeRef = FromRampStart;

    // Only the channel's first stacked file, with the fixed name 00000001.stacked, is processed.
    const std::string path = (chanValue(CC::ChanBasePath).toString() + QStringLiteral("00000001.stacked")).toUtf8().toStdString();
    {
        // The reader is used only to count stacks and is destroyed before processData reads the
        // same path. The all-true mask keeps every stack.
        StackedTsReader reader(path, meta.invertPolarity, VtChannelDataUnits(2));
        meta.stackMask.assign(reader.getNumberOfStacks(), true);
    }
    m_processor.processData(path, meta, false);

    // Every series is taken for index 0.
    const auto series = [this](TDEMProcessor::TDEMDataTypes type) { return m_processor.getData(type, 0); };
    m_waveformTime = scaled(series(TDEMProcessor::WaveformTime), 1, false);
    m_waveformVoltage = scaled(series(TDEMProcessor::Waveform), 1, false);
    m_rho = scaled(series(TDEMProcessor::Resistivity), 1, false);
    m_rhoStdDev = scaled(series(TDEMProcessor::ResistivityStdv), 1, false);
    m_gateTimesMs = scaled(series(TDEMProcessor::GateCentre), 1000, false);
    // Decay and its deviation are divided by the receiver area. A decay of 0.5 with rxArea 100
    // becomes 0.005.
    m_decay = scaled(series(TDEMProcessor::Decay), meta.rxArea, true);
    m_decayStdDev = scaled(series(TDEMProcessor::DecayStdv), meta.rxArea, true);

    GraphDataSources waveform;
    // The plot keeps these pointers, which is why the series live in members and not in locals.
    waveform.keys = &m_waveformTime;
    waveform.values = &m_waveformVoltage;
    m_waveformPlot->addGraph(waveform, GraphProperties(tr("Raw Waveform"), GraphSignalRatio, true), true);
    m_waveformPlot->setTitle(tr("Stacked Waveform"));
    m_waveformPlot->setAxisLabel(XAxis, tr("Time"), tr("s"));
    m_waveformPlot->setAxisLabel(YAxis, tr("Stacked Voltage"), tr("V"));

    GraphDataSources decay;
    decay.keys = &m_gateTimesMs;
    decay.values = &m_decay;
    decay.errors = &m_decayStdDev;
    m_decayPlot->addGraph(decay, GraphProperties(tr("Decay"), GraphSignalRatio, true), true);
    m_decayPlot->setTitle(tr("Decay"));
    m_decayPlot->setAxisLabel(YAxis, tr("Voltage"), tr("V/m%1").arg(QChar(0x00B2)));
    m_decayPlot->setAxisLabel(XAxis, tr("Time"), tr("ms"));

    GraphDataSources rho;
    rho.keys = &m_gateTimesMs;
    rho.values = &m_rho;
    rho.errors = &m_rhoStdDev;
    m_rhoPlot->addGraph(rho, GraphProperties(tr("Resistivity"), GraphSignalRatio, true), true);
    m_rhoPlot->setTitle(tr("Resistivity"));
    m_rhoPlot->setAxisLabel(YAxis, tr("Resistivity"), tr("%1.m").arg(QChar(0x03A9)));
    m_rhoPlot->setAxisLabel(XAxis, tr("Time"), tr("ms"));

    // The waveform axes use linear ranges. The decay and resistivity axes use power-of-ten ranges,
    // passing 2 to TDEMProcessSite.
    m_waveformPlot->setDataRangeLimit(getLinearRanges(m_waveformTime), XAxis);
    m_waveformPlot->setDataRangeLimit(getLinearRanges(m_waveformVoltage), YAxis);
    m_decayPlot->setDataRangeLimit(getPowerOf10Ranges(m_gateTimesMs), XAxis);
    m_decayPlot->setDataRangeLimit(getPowerOf10Ranges(m_decay), YAxis);
    m_rhoPlot->setDataRangeLimit(getPowerOf10Ranges(m_gateTimesMs), XAxis);
    m_rhoPlot->setDataRangeLimit(getPowerOf10Ranges(m_rho), YAxis);

    // The warning starts hidden and is shown only when a loop or transmitter value is zero.
    m_rhoPlot->setNoDataWarningVisible(false);
    const bool noLength = isEqual(meta.loopLength, 0, 0), noWidth = isEqual(meta.loopWidth, 0, 0);
    const bool noTurns = isEqual(double(meta.loopTurns), 0, 0), noCurrent = isEqual(meta.txCurrent, 0, 0);
    if (noLength || noWidth || noTurns || noCurrent) {
        // Each %n is either a line or an empty string. For example, length 50, width 50, turns 1
        // and current 0 list only "-> Tx Current".
        const QString text = tr("The following components are missing\nand must be entered to the TDEM recording:\n%1%2%3%4")
                                 .arg(noLength ? tr("-> Loop length\n") : QString(),
                                      noWidth ? tr("-> Loop width\n") : QString(),
                                      noTurns ? tr("-> Loop turns\n") : QString(),
                                      noCurrent ? tr("-> Tx Current\n") : QString());
        m_rhoPlot->setNoDataWarningText(text);
        // With a value missing, the resistivity computed from it is not drawn.
        m_rhoPlot->clearGraphs();
        m_rhoPlot->setNoDataWarningVisible(true);
    }

    // Gate markers are drawn on the waveform only when drawnTimeGates returns some.
    const std::vector<double> gates = TDEMProcessSite::drawnTimeGates(series(TDEMProcessor::GateEdges));
    if (!gates.empty())
        m_waveformPlot->addTimeGates(gates, &m_waveformTime, &m_waveformVoltage);

    m_waveformPlot->zoomToFullView();
    m_decayPlot->zoomToFullView();
    m_rhoPlot->zoomToFullView();
}

DialogFieldTDEM::~DialogFieldTDEM() = default;

QPair<double, double> DialogFieldTDEM::getLinearRanges(const QVector<double>& values) {
    return TDEMProcessSite::getLinearRanges(values);
}

QPair<double, double> DialogFieldTDEM::getPowerOf10Ranges(const QVector<double>& values) {
    return TDEMProcessSite::getPowerOf10Ranges(values, 2);
}
