/*
 * Shows, for one recording, the scalar CSAMT apparent resistivity of each enabled electric channel
 * against the first enabled magnetic channel, all computed inside the constructor. Every recording
 * and channel value is read as a sibling of an index in a ProcSetupProxyModel over the recording
 * model. For each electric channel, processCSAMT gathers both channels' parameters through
 * channelParams, runs VuzuriZuduvProc on their stacked files and returns results by frequency; a
 * CSAMTProcessOutput turns these into a plotted graph. channelParams takes its calibration paths
 * from a FieldCalibrationFinder rooted at the recording's folder and collects any it cannot find
 * in m_missingCalibrations, which becomes the note above the plot. The dialog owns the outputs in
 * m_results.
 */
#include "fieldqc/DialogFieldCSAMT.h"

#include "ui_DialogFieldCSAMT.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "common/WaitCursor.h"
#include "csamt/CSAMTProcessOutput.h"
#include "csamt/StackedChannel.h"
#include "fieldqc/FieldCalibrationFinder.h"
#include "plots/VtCustomDblPlot.h"
#include "procmeta/TechniqueComponents.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "setup/ProcSetupProxyModel.h"
#include "setup/RowValue.h"

#include "vtlib/base/VtUtils.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/recording/ChannelMap.h"
#include "vtlib/results/VuzuriZuduvProc.h"

#include <QDebug>
#include <QDir>
#include <QLabel>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

DialogFieldCSAMT::DialogFieldCSAMT(RecordingProxyModel* model, const QPersistentModelIndex& recording,
                                   QWidget* parent)
    : QDialog(parent), ui(new Ui::DialogFieldCSAMT),
      m_setupProxy(new ProcSetupProxyModel(PROCESS_SCALAR_CSAMT, this)) {
    ui->setupUi(this);
    m_setupProxy->setSourceModel(model);
    // m_recording is an index of the proxy, not of the source model; getRecData and every channel
    // lookup read through it, so this mapping has to come after setSourceModel.
    m_recording = m_setupProxy->mapFromSource(recording);

    m_title = QStringLiteral("Receiver ") + getRecData(RC::InstrumentID).toString();
    setWindowTitle(m_title);
    if (parent) {
        const QPoint centre = parent->geometry().center();
        // 575 and 250 are half of the 1150 by 500 size, so the window is centred on the parent.
        setGeometry(centre.x() - 575, centre.y() - 250, 1150, 500);
    } else {
        resize(1150, 500);
    }

    // Said above the plot only when a calibration is missing: the values are then not the project's.
    m_calibrationNote = new QLabel(this);
    m_calibrationNote->setObjectName(QStringLiteral("calibrationNote"));
    m_calibrationNote->setWordWrap(true);
    m_calibrationNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_calibrationNote->setStyleSheet(QStringLiteral("QLabel { color: #a05a00; }"));
    m_calibrationNote->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_calibrationNote->hide();
    ui->plotLayout->addWidget(m_calibrationNote);

    m_plot = new VtCustomDblPlot(this, true, VTPlotDataType(3), VTPlotDataType(0), VTPlotDataType(2));
    ui->plotLayout->addWidget(m_plot, 1);
    m_plot->enableRightLeftShortcutKeys(AxisOrder(1));
    m_plot->focusEffectEnabled = false;
    // The field look saves nothing: Print stays, Save CSV would have no table to write.
    m_plot->setupPredefinedToolbar(true, false, true);
    // The window's width leaves no room for every control on one row: they wrap, none is hidden.
    m_plot->toolbarWraps = true;
    m_plot->setGeoComboVisible(false);

    // Both bounds are converted to UTC before formatting, so the subtitle's times match its GPS
    // label; the duration is their difference in seconds.
    const QDateTime start = getRecData(RC::StartDateTime, Qt::UserRole).toDateTime().toUTC();
    const QDateTime stop = getRecData(RC::StopDateTime, Qt::UserRole).toDateTime().toUTC();
    const QString duration = VeltropUtil::getDurationStr(start.secsTo(stop), false);
    m_plot->setTitle(m_title + QStringLiteral(" (Evaluation)"));
    m_plot->setSubTitle(start.toString(QStringLiteral("MMM dd hh:mm:ss")) + QStringLiteral(" to ") +
                        stop.toString(QStringLiteral("MMM dd hh:mm:ss ")) + QStringLiteral("GPS") +
                        QStringLiteral(" (") + duration + QStringLiteral(")"));

    // A failed computation leaves the constructor: nothing built so far may leak.
    try {
        const WaitCursor wait;
        // Created before any channelParams call, which uses the finder for every calibration path;
        // the recording's FilePath is the folder it searches from.
        m_calibrations = std::make_unique<FieldCalibrationFinder>(getRecData(RC::FilePath).toString());
        const ChannelMap map = getRecData(RC::ChannelMapCol).value<ChannelMap>();
        QList<QModelIndex> electrics;
        QModelIndex magnetic;
        // Channels are taken in the order of the map's tag list; a tag whose row is negative, or a
        // recording index that has become invalid, contributes nothing.
        for (const std::string& tag : map.getChannelTagList()) {
            const int row = map[tag];
            if (row < 0 || !m_recording.isValid())
                continue;
            // Channel rows are children of the recording row in the proxy; column 0 gives the
            // index from which the other columns are read as siblings.
            const QModelIndex channel = m_setupProxy->index(row, 0, m_recording);
            if (!channel.sibling(row, CC::ChanOn).data(Qt::UserRole).toBool())
                continue;
            const int type = channel.sibling(row, CC::ChanTypeCol).data(Qt::UserRole).toInt();
            // Every enabled electric channel is kept, but only the first enabled magnetic channel
            // in tag order; any later magnetic channels are ignored.
            if (type == CHANNEL_TYPE_ELECTRIC)
                electrics << channel;
            else if (type == CHANNEL_TYPE_MAGNETIC && !magnetic.isValid())
                magnetic = channel;
        }
        // Without a magnetic channel there is nothing to divide by: an empty plot, and the reason in the log.
        if (!magnetic.isValid() && !electrics.isEmpty()) {
            qWarning()
                << "No enabled magnetic channel in the recording; nothing computed in DialogFieldCSAMT";
            // With the list empty, the loop below adds no graph; zoomToFullView still runs on the
            // empty plot.
            electrics.clear();
        }
        // Used only in the legend text; it is empty only when there is no magnetic channel, and
        // then no legend is built.
        const QString hTag =
            magnetic.isValid() ? magnetic.sibling(magnetic.row(), CC::ChanTag).data().toString() : QString();
        for (int k = 0; k < electrics.size(); ++k) {
            const QModelIndex& electric = electrics[k];
            // The output is added to m_results before processCSAMT runs, so if the computation
            // throws, the catch below still finds and frees it.
            auto* output = new CSAMTProcessOutput();
            m_results << output;
            output->setVuzuriZuduvResults(processCSAMT(electric, magnetic));
            QCPScatterStyle style(QCPScatterStyle::ssDisc, 6);
            GraphProperties properties(electric.sibling(electric.row(), CC::ChanTag).data().toString() +
                                           QStringLiteral(" : ") + hTag,
                                       GraphType(1), style, true);
            // Colours repeat every five graphs: the sixth electric channel (k = 5) is red again.
            properties.color = graphColour(k);
            m_plot->addDblGraph(output->getGraph(OutputResistivity, PhaseUnit(0)), properties);
        }
        m_plot->zoomToFullView();
        if (!m_missingCalibrations.isEmpty()) {
            // Names are joined as a phrase: {A} gives "A", {A, B} gives "A and the B", {A, B, C}
            // gives "A, B and the C".
            QStringList named = m_missingCalibrations;
            const QString last = named.takeLast();
            const QString all = named.isEmpty() ? last : named.join(QStringLiteral(", ")) + tr(" and the ") + last;
            // The sentence's grammatical number follows the count of missing calibrations, not the
            // count of channels.
            m_calibrationNote->setText(
                m_missingCalibrations.size() == 1
                    ? tr("The values are uncorrected for the %1: it was found neither in the recording's folder "
                         "nor beside it, and the nominal response of its type stands in.")
                          .arg(all)
                    : tr("The values are uncorrected for the %1: they were found neither in the recording's "
                         "folder nor beside it, and the nominal responses of their types stand in.")
                          .arg(all));
            m_calibrationNote->show();
        }
    } catch (...) {
        // The destructor never runs for a constructor that throws, so the raw outputs and ui are
        // freed here before the exception continues; members with destructors of their own are
        // released by the language.
        qDeleteAll(m_results);
        delete ui;
        throw;
    }
}

DialogFieldCSAMT::~DialogFieldCSAMT() {
    qDeleteAll(m_results);
    delete ui;
}

QColor DialogFieldCSAMT::graphColour(int k) {
    // Five colours; k % 5 picks one of them for any non-negative k.
    static const QColor colours[] = {Qt::red, Qt::blue, Qt::green, Qt::magenta, Qt::yellow};
    return colours[k % 5];
}

QVariant DialogFieldCSAMT::getRecData(int column, int role) const {
    return m_recording.sibling(m_recording.row(), column).data(role);
}

std::map<double, VuzuriZuduvEstResult> DialogFieldCSAMT::processCSAMT(const QModelIndex& electric,
                                                                      const QModelIndex& magnetic) {
    std::map<ProcessingComponents, ChanParams> channels;
    channels[CsamtE] = channelParams(electric);
    channels[CsamtH] = channelParams(magnetic);
    // The system response is built from both channels' parameters. Only its first response set is
    // read below; an empty list leaves both look-up tables default-constructed.
    SystemResponse response(channels, PROCESS_SCALAR_CSAMT, false);
    // A response set without an entry leaves that channel flat.
    CalibrationLUT eResponse;
    CalibrationLUT hResponse;
    const auto sets = response.getSystemResponses();
    if (!sets.empty()) {
        const auto& first = sets.front();
        if (first.count(CsamtE))
            eResponse = first.at(CsamtE);
        if (first.count(CsamtH))
            hResponse = first.at(CsamtH);
    }

    // A zero dipole length falls back to 1.0, with a warning, so the processor never receives a
    // zero length.
    double dipole = electric.sibling(electric.row(), CC::ChanDipoleLength).data(Qt::UserRole).toDouble();
    if (isEqual(dipole, 0.0, 0.0)) {
        qWarning() << "Total Dipole length = 0 in DialogFeildCSAMT::processCSAMT";
        dipole = 1.0;
    }
    // Stacked-file paths are converted to native separators and then to std::string for the
    // processor.
    const std::string eFile = QDir::toNativeSeparators(getChanDataPath(electric)).toStdString();
    const std::string hFile = QDir::toNativeSeparators(getChanDataPath(magnetic)).toStdString();
    const bool eInverted =
        electric.sibling(electric.row(), CC::ChanPolarityInverted).data(Qt::UserRole).toBool();
    const bool hInverted =
        magnetic.sibling(magnetic.row(), CC::ChanPolarityInverted).data(Qt::UserRole).toBool();

    // The processor takes lists for the electric files, polarities, responses and dipoles, and
    // single values for the magnetic side; here each list holds the one electric channel.
    VuzuriZuduvProc processor({eFile}, {eInverted}, hFile, hInverted, {eResponse}, {dipole}, hResponse, {});
    processor.processFiles();
    // The map is keyed by frequency, the form that setVuzuriZuduvResults takes.
    return processor.getProcessingResultsByFreq();
}

// The channel's parameters with the calibration files the project's look-up would give it: the
// receiver's by its instrument ID, the sensor's by its serial number.
ChanParams DialogFieldCSAMT::channelParams(const QModelIndex& channel) {
    const auto receiver = RowValue::enumOf<ReceiverTypes>(getRecData(RC::RxType));
    const QString instrument = getRecData(RC::InstrumentID).toString();
    const int sensorSerial = channel.sibling(channel.row(), CC::ChanSensorSerial).data().toInt();
    // The instrument ID is looked up as an integer, and text that is not a number becomes 0
    // through QString::toInt. Without a finder, both paths stay empty.
    const QString rxCal = m_calibrations ? m_calibrations->receiverCalPath(receiver, instrument.toInt()) : QString();
    // A sensor serial of 0, including one that is not a number, skips the sensor look-up and is
    // never reported as missing.
    const QString sensorCal =
        m_calibrations && sensorSerial != 0 ? m_calibrations->sensorCalPath(receiver, sensorSerial) : QString();
    // Duplicates are dropped. Each electric channel calls this twice, once for itself and once for
    // the magnetic channel, so two electric channels would otherwise name the same missing
    // receiver calibration four times.
    const auto missing = [this](const QString& what) {
        if (!m_missingCalibrations.contains(what))
            m_missingCalibrations << what;
    };
    // Every channel, electric or magnetic, is checked for the receiver calibration, because that
    // path depends only on the recording's receiver.
    if (rxCal.isEmpty())
        missing(tr("receiver calibration of %1").arg(instrument));
    // Only a coil's calibration enters the computation; an electric channel has none to miss.
    const bool magnetic = channel.sibling(channel.row(), CC::ChanTypeCol).data(Qt::UserRole).toInt() ==
                          CHANNEL_TYPE_MAGNETIC;
    if (magnetic && sensorSerial != 0 && sensorCal.isEmpty())
        missing(tr("sensor calibration of %1 (%2)")
                    .arg(sensorSerial)
                    .arg(channel.sibling(channel.row(), CC::ChanTag).data().toString()));
    return ProcSetupProxyModel::buildParamsFromChannel(channel, rxCal, sensorCal);
}

QString DialogFieldCSAMT::getChanDataPath(const QModelIndex& channel) const {
    // The channel's folder is the recording folder followed by its file index; a file index of 3
    // gives FilePath followed by /3.
    const QString folder = getRecData(RC::FilePath).toString() + QDir::separator() +
                           QString::number(channel.sibling(channel.row(), CC::ChanFileIndex).data().toInt());
    // The folder is expected to hold a single stacked file; the text passed is the message for any
    // other count.
    return StackedChannel::singleStackedFile(
        folder, "Unexpected number of files found when finding channel stacked time series in "
                "DialogFeildCSAMT::getChanDataPath");
}
