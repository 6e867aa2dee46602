/*
 * A sort-filter proxy over a tree whose top rows are recordings and whose child rows are their
 * channels. filterAcceptsRow admits recordings that match the active ProcSetupFilter and always
 * admits channels. lessThan orders recordings by unique id in natural order, using the locale
 * collator when it supports numeric mode and naturalCompare otherwise. data rewrites channel cells
 * for the set-up (off channels, resistances, dipole length, warning column) and builds the
 * recording label from the source cells plus an optional custom name. buildParamsFromChannel reads
 * one channel row, through whatever model the index belongs to, into the library's ChanParams.
 */
#include "setup/ProcSetupProxyModel.h"

#include "common/ChannelProcessInfo.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "receiverconfig/ScheduleRecordCount.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "setup/RowValue.h"

#include <QBuffer>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;
using RowValue::enumOf;
using RowValue::schemeOf;

// Greek capital omega, appended to the resistance texts in data.
const QChar ProcSetupProxyModel::OHM_SIGN(0x03A9);

namespace {

// Falls back from path to fallback and then to a 16×16 transparent pixmap, so callers always get a
// non-null pixmap.
QPixmap loadIcon(const QString& path, const QString& fallback) {
    QPixmap p(path);
    if (p.isNull())
        p = QPixmap(fallback);
    if (p.isNull()) {
        p = QPixmap(16, 16);
        p.fill(Qt::transparent);
    }
    return p;
}

// Encodes into an in-memory buffer; if the save fails the returned bytes are empty.
QByteArray toPng(const QPixmap& pixmap) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return bytes;
}

// Severity from warningOf: Red and Plain pick the two exclamation icons, None the transparent one.
enum class Warn { None, Red, Plain };

// Indexes receiverArray by type, so the caller must first check that type is below
// RECEIVER_TYPE_COUNT, as filterAcceptsRow does.
double topRate(ReceiverTypes type) {
    return double(receiverArray[type].baseSamplingRate);
}

// Digit runs compared by value, the rest by character; for collators without a numeric mode
// (the plain C locale has none).
int naturalCompare(const QString& a, const QString& b) {
    // Example: "a9" against "a10" matches 'a', then compares the digit runs "9" and "10"; the
    // shorter run is the smaller number, so the result is -1, where plain string order would put
    // "10" first.
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            int ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            int si = i, sj = j;
            // Leading zeros are skipped but the last digit is kept, so "000" compares as "0", and
            // "007" against "7" compares equal and moves on.
            while (si < ei - 1 && a.at(si) == QLatin1Char('0'))
                ++si;
            while (sj < ej - 1 && b.at(sj) == QLatin1Char('0'))
                ++sj;
            // With the zeros stripped, a longer run is the larger number.
            if (ei - si != ej - sj)
                return (ei - si) < (ej - sj) ? -1 : 1;
            // Runs of equal length compare by character, which for digits is the same as comparing
            // by value.
            const int c = QStringRef(&a, si, ei - si).compare(QStringRef(&b, sj, ej - sj));
            if (c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j) ? -1 : 1;
        ++i;
        ++j;
    }
    // When one string runs out, the one with less left over sorts first ("ab" against "abc" gives
    // 0 - 1 = -1); only the sign is meaningful.
    return (a.size() - i) - (b.size() - j);
}

} // namespace

ProcSetupProxyModel::ProcSetupProxyModel(ProcessType processType, QObject* parent)
    : QSortFilterProxyModel(parent), m_processType(processType), m_collator(QLocale()) {
    // The small glyphs keep rows at text height; the plain ones serve where they are missing.
    m_redWarningIcon = loadIcon(QStringLiteral(":/icons/fugue/exclamation-small-red.png"),
                                QStringLiteral(":/icons/fugue/exclamation-red.png"));
    m_warningIcon = loadIcon(QStringLiteral(":/icons/fugue/exclamation-small.png"),
                             QStringLiteral(":/icons/fugue/exclamation.png"));
    // Sized like the red icon so a warning-free row keeps the same decoration width.
    m_noWarningIcon = QPixmap(m_redWarningIcon.size());
    m_noWarningIcon.fill(Qt::transparent);
    m_redWarningPng = toPng(m_redWarningIcon);
    m_warningPng = toPng(m_warningIcon);
    m_noWarningPng = toPng(m_noWarningIcon);
    m_collator.setNumericMode(true);
    // Probes whether numeric mode took effect: a numeric collator puts "9" before "10", while
    // plain order puts "10" first. When it did not, lessThan uses naturalCompare.
    m_collatorIsNumeric = m_collator.compare(QStringLiteral("9"), QStringLiteral("10")) < 0;
}

void ProcSetupProxyModel::setFilter(const ProcSetupFilter& filter) {
    m_filter = filter;
    // Re-runs filterAcceptsRow for every row; the sort is left as it is.
    invalidateFilter();
}

void ProcSetupProxyModel::setCustomStationName(const QString& label, int row) {
    // Keyed by proxy row, the same key getCustomStationName looks up with recIndex.row();
    // invalidate makes the proxy re-filter and re-sort, so views re-read the labels.
    customStationNames.insert(row, label);
    invalidate();
}

void ProcSetupProxyModel::setCustomStationNames(const QMap<int, QString>& labels) {
    customStationNames = labels;
    invalidate();
}

void ProcSetupProxyModel::clearCustomStationNames() {
    customStationNames.clear();
    invalidate();
}

// Expects a channel row of the model that holds the sensor and sample columns, and a non-null
// text, which is written only when the result is not None. A channel that is off never warns. A
// detected "not present" sensor is Red. A configured type equal to the detected one warns only
// when min > max (saturation). Any other difference is a mismatch.
static Warn warningOf(const QModelIndex& index, QString* text) {
    if (!index.sibling(index.row(), CC::ChanOn).data(Qt::UserRole).toBool())
        return Warn::None;
    const QString configured = index.sibling(index.row(), CC::ChanSensorTypeName).data().toString();
    const QString detected = index.sibling(index.row(), CC::ChanSensorTypeDetected).data().toString();
    if (detected == QLatin1String(VeltropUtil::NOT_PRESENT_TEXT)) {
        *text = ProcSetupProxyModel::tr("Check sensor connection");
        return Warn::Red;
    }
    if (configured == detected) {
        const int minValue = index.sibling(index.row(), CC::ChanMinSampleValue).data().toInt();
        const int maxValue = index.sibling(index.row(), CC::ChanMaxSampleValue).data().toInt();
        if (minValue > maxValue) {
            *text = ProcSetupProxyModel::tr("Saturation on channel. Reduce gain.");
            return Warn::Plain;
        }
        return Warn::None;
    }
    *text = ProcSetupProxyModel::tr("Sensor mismatch");
    return Warn::Plain;
}

QVariant ProcSetupProxyModel::getWarning(const QModelIndex& chanIndex, WarningFormat format) const {
    QString text;
    // Read the source rows directly: views ask for this cell three times on every paint.
    const Warn w = warningOf(chanIndex.model() == this ? mapToSource(chanIndex) : chanIndex, &text);
    if (format == WarningText)
        return w == Warn::None ? QVariant() : QVariant(text);
    return w == Warn::Red ? m_redWarningIcon : w == Warn::Plain ? m_warningIcon : m_noWarningIcon;
}

QVariant ProcSetupProxyModel::data(const QModelIndex& index, int role) const {
    // Rows with a valid parent are channels; rows without one are recordings.
    const bool channelRow = index.parent().isValid();
    const bool text = role == Qt::DisplayRole || role == Qt::EditRole;
    const int column = index.column();
    if (channelRow) {
        if (text) {
            const QModelIndex src = mapToSource(index);
            // A switched-off channel shows "N/A" in every text column, including the warning
            // column.
            if (!src.sibling(src.row(), CC::ChanOn).data(role).toBool())
                return QStringLiteral("N/A");
            if (column == CC::ChanPositiveResistance || column == CC::ChanNegativeResistance) {
                const double v = QSortFilterProxyModel::data(index, role).toDouble();
                // Negative values show as 0, with 3 significant digits: 845.2 gives "845 Ω", and
                // 1234.5 gives "1.23e+03 Ω".
                return QString::number(std::max(0.0, v), 'g', 3) + QLatin1Char(' ') + OHM_SIGN;
            }
            if (column == WARNING_COLUMN)
                return getWarning(index, WarningText);
            if (column == CC::ChanDipoleLength) {
                // White-noise set-ups always show 100 m, whatever the source holds.
                const double v = m_processType == PROCESS_WHITE_NOISE
                                     ? 100.0
                                     : QSortFilterProxyModel::data(index, role).toDouble();
                return QString::number(v, 'g', 6) + QStringLiteral(" m");
            }
        } else if (column == WARNING_COLUMN && role == Qt::DecorationRole) {
            QString unused;
            const Warn w = warningOf(mapToSource(index), &unused);
            // The decoration is the cached PNG bytes, not the pixmap.
            return w == Warn::Red ? m_redWarningPng : w == Warn::Plain ? m_warningPng : m_noWarningPng;
        } else if (column == WARNING_COLUMN && role == Qt::ToolTipRole) {
            return getWarning(index, WarningText);
        } else if (column == CC::ChanDipoleLength && role == Qt::UserRole && m_processType == PROCESS_WHITE_NOISE) {
            // The same 100 as the display text, in the role that chanData and
            // buildParamsFromChannel read, so a white-noise set-up's parameters carry a dipole
            // length of 100.
            return 100.0f;
        }
        return QSortFilterProxyModel::data(index, role);
    }
    if (text && column == LABEL_COLUMN)
        return getCustomStationName(index);
    if (role == Qt::ToolTipRole) {
        if (!index.model())
            return QVariant();
        // Reads the display text of TOOLTIP_COLUMN in the same row through this proxy.
        return index.sibling(index.row(), TOOLTIP_COLUMN).data(Qt::DisplayRole);
    }
    return QSortFilterProxyModel::data(index, role);
}

// Builds a label such as "Station - Instrument - Mar 05 14:02:11 - Mar 05 18:30:00 - custom". The
// station part is dropped when the station is empty, and the custom part is added only when a name
// is stored for this proxy row. Cells are read from the source model, so proxy overrides do not
// apply.
QString ProcSetupProxyModel::getCustomStationName(const QModelIndex& recIndex) const {
    const QModelIndex src = mapToSource(recIndex);
    const QAbstractItemModel* m = sourceModel();
    if (!src.isValid() || !m)
        return QString();
    const int r = src.row();
    const auto cell = [m, r](int column) { return m->index(r, column).data(Qt::DisplayRole); };
    QString label;
    const QString station = cell(RC::StationName).toString();
    if (!station.isEmpty())
        label += station + QStringLiteral(" - ");
    label += cell(RC::InstrumentID).toString() + QStringLiteral(" - ");
    const QString format = QStringLiteral("MMM dd hh:mm:ss");
    // English month names whatever the desktop's language, like the recording library's own texts.
    const QLocale c(QLocale::C);
    label += c.toString(cell(RC::StartDateTime).toDateTime(), format) + QStringLiteral(" - ");
    label += c.toString(cell(RC::StopDateTime).toDateTime(), format);
    const auto custom = customStationNames.constFind(recIndex.row());
    if (custom != customStationNames.constEnd())
        label += QStringLiteral(" - ") + custom.value();
    return label;
}

QVariant ProcSetupProxyModel::chanData(const QModelIndex& recIndex, const QString& tag,
                                       ChannelDataCols::Column column) const {
    // Normalises to column 0 of the recording row, so any cell of that row may be passed.
    const QModelIndex rec = index(recIndex.row(), 0, recIndex.parent());
    const ChannelMap map = rec.sibling(rec.row(), RC::ChannelMapCol).data().value<ChannelMap>();
    const int row = map[tag.toStdString()];
    // A negative row in the channel map means the recording has no channel with this tag.
    if (row < 0)
        return QVariant();
    // Reads the channel cell through this proxy in UserRole, so the white-noise dipole override
    // applies.
    return index(row, column, rec).data(Qt::UserRole);
}

bool ProcSetupProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // Channel rows always pass, so the filter decides only which recordings appear.
    if (!m_filter.isActive() || sourceParent.isValid())
        return true;
    const QAbstractItemModel* m = sourceModel();
    const auto cell = [m, sourceRow](int column, int role) { return m->index(sourceRow, column).data(role); };
    if (!m_filter.recordingIds.isEmpty())
        return m_filter.recordingIds.contains(cell(RC::UniqueID, Qt::DisplayRole).toString());

    const QDateTime start = cell(RC::StartDateTime, Qt::UserRole).toDateTime();
    const QDateTime stop = cell(RC::StopDateTime, Qt::UserRole).toDateTime();
    // A recording is rejected only when its span is disjoint from the filter span; spans that
    // touch at one endpoint pass.
    if (m_filter.stop < start || stop < m_filter.start)
        return false;

    // An unidentified receiver has no top rate to compare (and no row in the table).
    const ReceiverTypes rx = enumOf<ReceiverTypes>(cell(RC::RxType, Qt::DisplayRole));
    if (uint32_t(rx) >= uint32_t(RECEIVER_TYPE_COUNT) || uint32_t(m_filter.receiverType) >= uint32_t(RECEIVER_TYPE_COUNT))
        return false;
    // Receivers are compared by top sampling rate, not by type, so two different receiver types
    // with the same base rate pass.
    if (topRate(rx) != topRate(m_filter.receiverType))
        return false;

    const uint32_t mask = 0x00FFFFF0u;
    const decimationScheme scheme = schemeOf(cell(RC::DecimationScheme, Qt::UserRole));
    // Only the bits kept by the mask must match; scheme bits outside it may differ.
    if ((uint32_t(scheme) & mask) != (uint32_t(m_filter.decimationScheme) & mask))
        return false;

    // Only scalar CSAMT set-ups check the schedule, and only when a nonzero count was given.
    if (m_processType == PROCESS_SCALAR_CSAMT && m_filter.scheduleCount != 0 &&
        m_filter.scheduleCount != scheduleRecordCount(cell(RC::TxScheduleHeader, Qt::UserRole)))
        return false;
    return true;
}

bool ProcSetupProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // Recording rows compare by unique id; channel rows and invalid indexes use the default
    // comparison. Only the left index's parent is checked.
    if (left.isValid() && right.isValid() && left.model() && right.model() && !left.parent().isValid()) {
        const QString a = left.sibling(left.row(), RC::UniqueID).data().toString();
        const QString b = right.sibling(right.row(), RC::UniqueID).data().toString();
        return (m_collatorIsNumeric ? m_collator.compare(a, b) : naturalCompare(a, b)) < 0;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}

ChanParams ProcSetupProxyModel::buildParamsFromChannel(const QModelIndex& chanIndex, const QString& receiverCalPath,
                                                       const QString& sensorCalPath) {
    ChanParams p;
    // Anything that is not a channel row returns a default-constructed ChanParams, with empty left
    // at its default.
    if (!chanIndex.model() || !chanIndex.parent().isValid())
        return p;
    const QModelIndex rec = chanIndex.parent();
    const auto chan = [&chanIndex](int column, int role = Qt::DisplayRole) {
        return chanIndex.sibling(chanIndex.row(), column).data(role);
    };
    const auto recCell = [&rec](int column, int role = Qt::DisplayRole) {
        return rec.sibling(rec.row(), column).data(role);
    };
    p.empty = false;
    p.recordingId = recCell(RC::UniqueID).toString().toStdString();
    p.tag = chan(CC::ChanTag).toString().toStdString();
    p.receiverType = enumOf<ReceiverTypes>(recCell(RC::RxType));
    p.lpf = chan(CC::ChanLowPassFilter).toInt();
    // Multiplies by π/180, converting the azimuth from degrees to radians.
    p.azimuth = chan(CC::ChanAzimuth).toDouble() * 0.017453292519943295;
    p.channelType = enumOf<ChannelType>(chan(CC::ChanTypeCol));
    p.tsPath = chan(CC::ChanBasePath).toString().toStdString();
    p.invert = chan(CC::ChanPolarityInverted).toBool();
    // Read in UserRole through the index's own model, so a white-noise set-up proxy yields 100
    // here.
    p.dipoleLength = chan(CC::ChanDipoleLength, Qt::UserRole).toDouble();
    const QDateTime started = recCell(RC::CorrectedStartDateTime).toDateTime();
    // An invalid corrected start becomes 0; otherwise the epoch seconds are stored as a 32-bit
    // unsigned value.
    p.recStartTime = started.isValid() ? uint32_t(started.toSecsSinceEpoch()) : 0u;
    p.extFilter = enumOf<ExtFilterType>(recCell(RC::ElectricFilterType));
    p.sensorType = enumOf<SensorType>(chan(CC::ChanSensorTypeIdx));
    p.sensorCalFile = sensorCalPath.toStdString();
    p.rxCalFile = receiverCalPath.toStdString();
    p.rxChanModuleType = enumOf<RxChanModuleType>(chan(CC::ChanModuleTypeCol));
    p.posResistance = chan(CC::ChanPositiveResistance, Qt::UserRole).toDouble();
    p.negResistance = chan(CC::ChanNegativeResistance, Qt::UserRole).toDouble();
    // Level time corrections depend on the receiver type, the recording's decimation scheme and
    // the instrument version.
    p.levelTimeCorrections = ChannelProcessInfo::levelTimeCorrections(p.receiverType, schemeOf(recCell(RC::DecimationScheme)),
                                                  recCell(RC::InstrumentVersion).toString());
    return p;
}
