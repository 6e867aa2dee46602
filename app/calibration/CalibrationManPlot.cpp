/*
 * A widget that turns the curves of one calibration file, already read, into plot graphs.
 * parseCalibrationFile fills three tables (frequency, magnitude and phase), keyed by response band
 * and tag. It then calls refresh to build graphs from them and empties the tables again. setup
 * must run first, because every drawing method returns early while there is no plot. The window's
 * size, position and maximized state are kept in the settings.
 */
#include "calibration/CalibrationManPlot.h"

#include "common/VeltropUtil.h"
#include "plots/VtCalPlot.h"
#include "plots/VtGraphGroup.h"
#include "vtlib/base/RxChanModuleType.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/base/VtException.h"
#include "vtlib/calibration/UniversalCalReader.h"

#include <QSettings>
#include <QVBoxLayout>
#include <exception>

namespace {
const char* const kGroup = "CalibrationManPlot";
}

CalibrationManPlot::CalibrationManPlot(QWidget* parent) : QWidget(parent) {
    setWindowTitle(tr("Sensor Calibration"));
    loadSettings();
}

void CalibrationManPlot::setup(VTPlotDataType amplitudeType, double phaseUpper) {
    m_calPlot = new VtCalPlot(this, FrequencyDescending, amplitudeType, Phase);
    m_calPlot->toggleLegend(false);
    m_calPlot->enableRightLeftShortcutKeys(Ascending);
    m_calPlot->setPhaseUpperValue(phaseUpper);
    auto* box = new QVBoxLayout(this);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_calPlot);
}

QStringList CalibrationManPlot::bandNamesOfModule(int module) {
    switch (module) {
    case RX_MODULE_KBX03:
    case RX_MODULE_KBX03_HIGH:
    case RX_MODULE_KBX06_B:
        // Names are listed in band order, so entry n names response band n. Modules not listed get
        // the last set.
        return {QStringLiteral("17.8 KHz"), QStringLiteral("10 KHz"), QStringLiteral("1 kHz"), QStringLiteral("10 Hz")};
    case RX_MODULE_KBX06_C:
        return {QStringLiteral("23 KHz"), QStringLiteral("10 KHz"), QStringLiteral("1 kHz"), QStringLiteral("10 Hz")};
    case RX_MODULE_KBX06_D:
        return {QStringLiteral("11 KHz"), QStringLiteral("10 KHz"), QStringLiteral("1 kHz"), QStringLiteral("10 Hz")};
    default:
        return {QStringLiteral("10 KHz"), QStringLiteral("1 KHz"), QStringLiteral("100 Hz"), QStringLiteral("10 Hz")};
    }
}

void CalibrationManPlot::clearTables() {
    m_freq.clear();
    m_mag.clear();
    m_phase.clear();
}

void CalibrationManPlot::parseCalibrationFile(UniversalCalReader* reader) {
    if (!reader || !m_calPlot)
        return;
    m_sensorType = reader->sensorType;
    const bool sensor = isSensorCal(reader->calibrationType);
    // Sensor curves are cut to the band the sensor model is specified for.
    const bool limited = sensor && m_sensorType > 0 && m_sensorType < SENSOR_TYPE_COUNT;
    // Sensor type 0, and types at or past the table size, are drawn uncut.
    const double lowLimit = limited ? static_cast<double>(sensorArray[m_sensorType].lowFreqRangeHz) : 0.0;
    const double highLimit = limited ? static_cast<double>(sensorArray[m_sensorType].highFreqRangeHz) : 0.0;

    clearTables();
    try {
        for (const std::string& tagText : reader->axisOrChannelList()) {
            const QString tag = QString::fromStdString(tagText);
            const auto record = reader->tagRecords.find(tagText);
            // A tag with no record has no responses and an empty board model, so it draws nothing
            // but still gets a set of band names.
            const int responses = record == reader->tagRecords.end() ? 0 : record->second.numResponses;
            const std::string board = record == reader->tagRecords.end() ? std::string() : record->second.getBoardModel();
            m_bandNames.insert(tag, bandNamesOfModule(getChanModule(board)));
            for (int r = 0; r < responses; ++r) {
                CalibrationLUT lut = reader->getCalLutByTagByResponse(tagText, r);
                // operator[] creates the band and tag entries, so a response with no points still
                // leaves empty curves.
                QVector<double>& freq = m_freq[r][tag];
                QVector<double>& mag = m_mag[r][tag];
                QVector<double>& phase = m_phase[r][tag];
                const int n = static_cast<int>(lut.records.size());
                for (int i = 0; i < n; ++i) {
                    const CALIBRATION_CALC& point = lut[i];
                    // ph starts as the file's phase. For example, a receiver phase of 170 is
                    // stored as -190, while 60 and below stay as read.
                    double ph = point.phase;
                    if (sensor) {
                        // The band is open at both ends, so a point exactly at either limit is
                        // dropped.
                        if (limited && !(point.freq > lowLimit && point.freq < highLimit))
                            continue;
                    } else if (ph > 60.0) {
                        // Receiver phases are drawn continuous below the top of the phase axis.
                        ph -= 360.0;
                    }
                    freq.append(point.freq);
                    mag.append(point.magnitude);
                    phase.append(ph);
                }
            }
        }
    } catch (const std::exception&) {
        // Empty in every case, so the next file never shows this one's points.
        clearTables();
        if (sensor)
            throw;
        throw VtException("Could not parse calibration, file may be corrupted.",
                          VT_LOCATION("calibration/CalibrationManPlot"), VT_INVALID_DATA);
    }
    // refresh copies what it draws into m_drawn, so the tables can be emptied straight afterwards.
    refresh();
    clearTables();
    m_calPlot->replot();
}

const QVector<double>* CalibrationManPlot::keep(const QVector<double>& values) {
    // std::list keeps every element at its address while more are added, so pointers handed out
    // earlier stay valid.
    m_drawn.push_back(values);
    return &m_drawn.back();
}

void CalibrationManPlot::refresh() {
    if (!m_calPlot)
        return;
    m_calPlot->setTitle(plotTitle);
    m_calPlot->setSubTitle(tr("Date (GPS) ") + plotDate);
    // Graphs are cleared before m_drawn, so no graph is left pointing at freed points.
    m_calPlot->clearGraphs();
    // Groups of the previous drawing name graphs that no longer exist.
    qDeleteAll(m_calPlot->groups);
    m_calPlot->groups.clear();
    m_drawn.clear();

    QMap<QString, int> groupOfTag;
    int counter = 0;
    const int colours = m_calPlot->palette.size();
    for (auto band = m_freq.cbegin(); band != m_freq.cend(); ++band) {
        // A band with a single tag draws that tag on its own, even when another tag is selected.
        const bool manyTags = band.value().size() > 1;
        int tagIndex = 0;
        // QMap walks the bands in ascending order and the tags alphabetically, so colours follow
        // that order within each band.
        for (auto it = band.value().cbegin(); it != band.value().cend(); ++it, ++tagIndex) {
            const QString& tag = it.key();
            DblGraphDataSources sources;
            sources.topSources.keys = keep(it.value());
            sources.topSources.values = keep(m_mag.value(band.key()).value(tag));
            sources.bottomSources.keys = sources.topSources.keys;
            sources.bottomSources.values = keep(m_phase.value(band.key()).value(tag));
            // Past the fourteenth tag the colours start again.
            const QColor colour = colours > 0 ? m_calPlot->palette.at(tagIndex % colours) : QColor(Qt::red);
            if (tag == selectedTag || !manyTags) {
                const QStringList names = m_bandNames.value(tag);
                // counter counts the graphs drawn so far across all bands, so the nth drawn curve
                // takes the nth band name. Past the end of the list the name falls back to the
                // band key plus one, for example Band 5 for key 4.
                const QString name = counter < names.size() ? names.at(counter) : tr("Band %1").arg(band.key() + 1);
                GraphProperties props(name, GraphCalibration, manyTags);
                props.color = colour;
                m_calPlot->addGraph(sources, props);
                ++counter;
            } else if (selectedTag.isEmpty()) {
                // With no tag selected and several tags in the band, each tag's curves from every
                // band go into one legend group, made on first use. With a tag selected, the other
                // tags are not drawn.
                if (!groupOfTag.contains(tag))
                    groupOfTag.insert(tag, m_calPlot->addGroup(tag, QCPScatterStyle(QCPScatterStyle::ssDisc, 6), 1.0));
                GraphProperties props(tag, GraphCalibration, true);
                props.color = colour;
                m_calPlot->addGraphToGroup(groupOfTag.value(tag), sources, props);
            }
        }
    }
    m_calPlot->zoomToFullView();
}

// Leaves the curve tables alone, since they are already empty after each parse.
void CalibrationManPlot::clearPlot() {
    if (!m_calPlot)
        return;
    m_calPlot->setTitle(QString());
    m_calPlot->setSubTitle(QString());
    m_calPlot->clearGraphs();
    qDeleteAll(m_calPlot->groups);
    m_calPlot->groups.clear();
    m_drawn.clear();
    m_calPlot->replot();
}

void CalibrationManPlot::loadSettings() {
    QSettings settings;
    settings.beginGroup(kGroup);
    // On first run, or with no saved size, a default size is used and no saved position or
    // maximized state is applied.
    if (!settings.contains(QStringLiteral("size"))) {
        resize(800, 600);
        return;
    }
    resize(settings.value(QStringLiteral("size")).toSize());
    const QPoint position = settings.value(QStringLiteral("position")).toPoint();
    // A saved position that lies off every current screen is ignored.
    if (settings.contains(QStringLiteral("position")) && VeltropUtil::pointExistsInScreenGeometry(position))
        move(position);
    if (settings.value(QStringLiteral("maximized"), false).toBool())
        showMaximized();
}

void CalibrationManPlot::saveSettings() {
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(QStringLiteral("maximized"), isMaximized());
    settings.setValue(QStringLiteral("position"), pos());
    settings.setValue(QStringLiteral("size"), size());
}

void CalibrationManPlot::resizeEvent(QResizeEvent* event) {
    // Geometry is saved on every resize and on close, so the last geometry survives even without a
    // clean close.
    QWidget::resizeEvent(event);
    saveSettings();
}

void CalibrationManPlot::closeEvent(QCloseEvent* event) {
    saveSettings();
    QWidget::closeEvent(event);
}
