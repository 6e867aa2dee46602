/*
 * Sets up a parallel white-noise processing run on one recording. The constructor puts a
 * parallel-mode set-up proxy over the recording model and finds the recording in it. It then wires
 * the checkboxes e1Checkbox to e8Checkbox, disabling each box whose tag the channel map lacks.
 * Ticking keeps the selection that gates the process button, and getProcParams turns that
 * selection and the recording's metadata into one processing record.
 */
#include "fieldqc/ZKJ31APNTSetup.h"

#include "ui_ZKJ31APNTSetup.h"

#include "common/ProcParams.h"
#include "common/RecordingDataCol.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "setup/ProcSetupProxyModel.h"

#include "vtlib/recording/ChannelMap.h"

#include <QCheckBox>
#include <QCoreApplication>

#include <algorithm>

namespace RC = RecordingDataCol;

ZKJ31APNTSetup::ZKJ31APNTSetup(RecordingProxyModel* model, const QPersistentModelIndex& recording, QWidget* parent)
    : QDialog(parent), ui(new Ui::ZKJ31APNTSetup), m_model(model),
      m_setupProxy(new ProcSetupProxyModel(PROCESS_PARALLEL, this)) {
    ui->setupUi(this);
    m_setupProxy->setSourceModel(model);
    m_recording = m_setupProxy->mapFromSource(recording);
    const ChannelMap map = m_recording.sibling(m_recording.row(), RC::ChannelMapCol).data().value<ChannelMap>();
    for (int n = 1; n <= 8; ++n) {
        auto* box = findChild<QCheckBox*>(QStringLiteral("e%1Checkbox").arg(n));
        // Boxes the form does not have are skipped, so it may carry fewer than eight.
        if (!box)
            continue;
        // A tag the recording lacks would reach the parameter builder without a row.
        if (map[box->text().toStdString()] < 0) {
            box->setEnabled(false);
            box->setToolTip(tr("Channel not in this recording"));
        }
        connect(box, &QCheckBox::toggled, this, &ZKJ31APNTSetup::channelCheckstateToggled);
    }
}

ZKJ31APNTSetup::~ZKJ31APNTSetup() { delete ui; }

void ZKJ31APNTSetup::channelCheckstateToggled() {
    if (auto* box = qobject_cast<QCheckBox*>(sender())) {
        // A tick appends the box's text and an untick removes one copy, so the list stays in click
        // order until getProcParams sorts it.
        if (box->isChecked())
            m_selected << box->text();
        else
            m_selected.removeOne(box->text());
    }
    // Example: two ticked boxes enable the button; one or eight disable it.
    ui->processBtn->setEnabled(m_selected.size() >= 2 && m_selected.size() <= 7);
}

ProcParams ZKJ31APNTSetup::getProcParams() {
    // rec reads a column's user-role value from the recording row, and text reads its display
    // value.
    const auto rec = [this](int column) { return m_recording.sibling(m_recording.row(), column).data(Qt::UserRole); };
    const auto text = [this](int column) { return m_recording.sibling(m_recording.row(), column).data(); };
    ProcParams params;
    const RecDataItemIO io(text(RC::FilePath).toString(), false);
    params.recordings.insert(text(RC::UniqueID).toString(), io.json());
    params.programVersion = QCoreApplication::applicationVersion();
    params.siteName = QStringLiteral("ZKJ31-A PNT");
    params.processType = PROCESS_PARALLEL_WHITE_NOISE;
    // Times become UTC seconds since the epoch, narrowed to 32 bits; the record states local time
    // 0 and a zero-offset zone to match.
    params.startTime = static_cast<quint32>(rec(RC::StartDateTime).toDateTime().toUTC().toSecsSinceEpoch());
    params.stopTime = static_cast<quint32>(rec(RC::StopDateTime).toDateTime().toUTC().toSecsSinceEpoch());
    params.localTime = 0;
    params.timeZone = QTimeZone(0);
    params.decimationScheme = rec(RC::DecimationScheme).value<decimationScheme>(); // 0 when it does not convert
    params.decimated = text(RC::IsDecimated).toBool();

    // A string sort puts single-digit tags in numeric order, and each tag's position becomes its
    // component: ticking E5 and then E2 makes E2 component 0 and E5 component 1.
    std::sort(m_selected.begin(), m_selected.end());
    const ChannelMap map = text(RC::ChannelMapCol).value<ChannelMap>();
    for (int i = 0; i < m_selected.size(); ++i) {
        const int row = map[m_selected[i].toStdString()];
        if (row < 0)
            continue;
        params.channels.insert(static_cast<ProcessingComponents>(i), ProcSetupProxyModel::buildParamsFromChannel(
                                                                         m_setupProxy->index(row, 0, m_recording), {}, {}));
    }
    return params;
}
