#include "fieldqc/DialogFieldCSAMT.h"

#include "ui_DialogFieldCSAMT.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "common/WaitCursor.h"
#include "csamt/CSAMTProcessOutput.h"
#include "csamt/StackedChannel.h"
#include "plots/VtCustomDblPlot.h"
#include "procmeta/TechniqueComponents.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "setup/ProcSetupProxyModel.h"

#include "vtlib/base/VtUtils.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/recording/ChannelMap.h"
#include "vtlib/results/VuzuriZuduvProc.h"

#include <QDebug>
#include <QDir>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

DialogFieldCSAMT::DialogFieldCSAMT(RecordingProxyModel* model, const QPersistentModelIndex& recording,
                                   QWidget* parent)
    : QDialog(parent), ui(new Ui::DialogFieldCSAMT),
      m_setupProxy(new ProcSetupProxyModel(PROCESS_SCALAR_CSAMT, this)) {
    ui->setupUi(this);
    m_setupProxy->setSourceModel(model);
    m_recording = m_setupProxy->mapFromSource(recording);

    m_title = QStringLiteral("Receiver ") + getRecData(RC::InstrumentID).toString();
    setWindowTitle(m_title);
    if (parent) {
        const QPoint centre = parent->geometry().center();
        setGeometry(centre.x() - 575, centre.y() - 250, 1150, 500);
    } else {
        resize(1150, 500);
    }

    m_plot = new VtCustomDblPlot(this, true, VTPlotDataType(3), VTPlotDataType(0), VTPlotDataType(2));
    ui->plotLayout->addWidget(m_plot);
    m_plot->enableRightLeftShortcutKeys(AxisOrder(1));
    m_plot->focusEffectEnabled = false;
    // The field look saves nothing: Print stays, Save CSV would have no table to write.
    m_plot->setupPredefinedToolbar(true, false, true);
    m_plot->setGeoComboVisible(false);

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
        const ChannelMap map = getRecData(RC::ChannelMapCol).value<ChannelMap>();
        QList<QModelIndex> electrics;
        QModelIndex magnetic;
        for (const std::string& tag : map.getChannelTagList()) {
            const int row = map[tag];
            if (row < 0 || !m_recording.isValid())
                continue;
            const QModelIndex channel = m_setupProxy->index(row, 0, m_recording);
            if (!channel.sibling(row, CC::ChanOn).data(Qt::UserRole).toBool())
                continue;
            const int type = channel.sibling(row, CC::ChanTypeCol).data(Qt::UserRole).toInt();
            if (type == CHANNEL_TYPE_ELECTRIC)
                electrics << channel;
            else if (type == CHANNEL_TYPE_MAGNETIC && !magnetic.isValid())
                magnetic = channel;
        }
        // Without a magnetic channel there is nothing to divide by: an empty plot, and the reason in the log.
        if (!magnetic.isValid() && !electrics.isEmpty()) {
            qWarning()
                << "No enabled magnetic channel in the recording; nothing computed in DialogFieldCSAMT";
            electrics.clear();
        }
        const QString hTag =
            magnetic.isValid() ? magnetic.sibling(magnetic.row(), CC::ChanTag).data().toString() : QString();
        for (int k = 0; k < electrics.size(); ++k) {
            const QModelIndex& electric = electrics[k];
            auto* output = new CSAMTProcessOutput();
            m_results << output;
            output->setVuzuriZuduvResults(processCSAMT(electric, magnetic));
            QCPScatterStyle style(QCPScatterStyle::ssDisc, 6);
            GraphProperties properties(electric.sibling(electric.row(), CC::ChanTag).data().toString() +
                                           QStringLiteral(" : ") + hTag,
                                       GraphType(1), style, true);
            properties.color = graphColour(k);
            m_plot->addDblGraph(output->getGraph(OutputResistivity, PhaseUnit(0)), properties);
        }
        m_plot->zoomToFullView();
    } catch (...) {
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
    static const QColor colours[] = {Qt::red, Qt::blue, Qt::green, Qt::magenta, Qt::yellow};
    return colours[k % 5];
}

QVariant DialogFieldCSAMT::getRecData(int column, int role) const {
    return m_recording.sibling(m_recording.row(), column).data(role);
}

std::map<double, VuzuriZuduvEstResult> DialogFieldCSAMT::processCSAMT(const QModelIndex& electric,
                                                                      const QModelIndex& magnetic) {
    std::map<ProcessingComponents, ChanParams> channels;
    channels[CsamtE] = ProcSetupProxyModel::buildParamsFromChannel(electric, QString(), QString());
    channels[CsamtH] = ProcSetupProxyModel::buildParamsFromChannel(magnetic, QString(), QString());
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

    double dipole = electric.sibling(electric.row(), CC::ChanDipoleLength).data(Qt::UserRole).toDouble();
    if (isEqual(dipole, 0.0, 0.0)) {
        qWarning() << "Total Dipole length = 0 in DialogFeildCSAMT::processCSAMT";
        dipole = 1.0;
    }
    const std::string eFile = QDir::toNativeSeparators(getChanDataPath(electric)).toStdString();
    const std::string hFile = QDir::toNativeSeparators(getChanDataPath(magnetic)).toStdString();
    const bool eInverted =
        electric.sibling(electric.row(), CC::ChanPolarityInverted).data(Qt::UserRole).toBool();
    const bool hInverted =
        magnetic.sibling(magnetic.row(), CC::ChanPolarityInverted).data(Qt::UserRole).toBool();

    VuzuriZuduvProc processor({eFile}, {eInverted}, hFile, hInverted, {eResponse}, {dipole}, hResponse, {});
    processor.processFiles();
    return processor.getProcessingResultsByFreq();
}

QString DialogFieldCSAMT::getChanDataPath(const QModelIndex& channel) const {
    const QString folder = getRecData(RC::FilePath).toString() + QDir::separator() +
                           QString::number(channel.sibling(channel.row(), CC::ChanFileIndex).data().toInt());
    return StackedChannel::singleStackedFile(
        folder, "Unexpected number of files found when finding channel stacked time series in "
                "DialogFeildCSAMT::getChanDataPath");
}
