/*
 * Maps recording and channel column numbers to the string keys of the recording-library filters
 * file, and converts filter layers to and from its JSON. The constructor fills one key table per
 * FilterDataType; lookups in both directions go through these tables and give -1 or "Unknown" for
 * anything not listed. Writing stores each non-placeholder layer as name, use type and criteria.
 * Reading asks the base class for the array and whether it came from the legacy groups file, then
 * builds layers in the matching format, turning group-file entries into GroupFilter layers with
 * one OneOf criterion over recording UniqueID.
 */
#include "filters/RecFilterFileHandler.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "core/VtConstants.h"
#include "filters/RecordingFilterLayer.h"

#include <QDebug>
#include <QDir>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

RecFilterFileHandler::RecFilterFileHandler(const QString& directory, QObject* parent)
    : ModelFilterFileHandler(directory, parent) {
    // These strings are what the file stores, so renaming one stops existing files from loading
    // that criterion; some differ from the column names (RecordingTypeCol is stored as
    // "RecordingType"). A column left out is written as "Unknown" and cannot be read back.
    m_recordingKeys = {
        {RC::UniqueID, "UniqueID"},
        {RC::SurveyTechniqueCol, "SurveyTechniqueCol"},
        {RC::RecordingTypeCol, "RecordingType"},
        {RC::StationName, "StationName"},
        {RC::SurveyName, "SurveyName"},
        {RC::CompanyName, "CompanyName"},
        {RC::Operators, "Operators"},
        {RC::Notes, "Notes"},
        {RC::StartDateTime, "StartDateTime"},
        {RC::StopDateTime, "StopDateTime"},
        {RC::StartTimeSecondsSinceEpoch, "StartTimeSecondsSinceEpoch"},
        {RC::StopTimeSecondsSinceEpoch, "StopTimeSecondsSinceEpoch"},
        {RC::Duration, "Duration"},
        {RC::SiteStatus, "SiteStatus"},
        {RC::RxType, "RxType"},
        {RC::InstrumentID, "InstrumentID"},
        {RC::InstrumentVersion, "InstrumentVersion"},
        {RC::Timezone, "Timezone"},
        {RC::Location, "Location"},
        {RC::LayoutType, "LayoutType"},
        {RC::MissingFrames, "MissingFrames"},
        {RC::IsDecimated, "IsDecimated"},
        {RC::DecimationScheme, "DecimationScheme"},
        {RC::Declination, "Declination"},
        {RC::E1Azimuth, "E1Azimuth"},
        {RC::H1Azimuth, "H1Azimuth"},
        {RC::H4Azimuth, "H4Azimuth"},
        {RC::ElectricFilterType, "ElectricFilterType"},
        {RC::HasE1, "HasE1"},
        {RC::HasE2, "HasE2"},
        {RC::HasE3, "HasE3"},
        {RC::HasE4, "HasE4"},
        {RC::HasE5, "HasE5"},
        {RC::HasH1, "HasH1"},
        {RC::HasH2, "HasH2"},
        {RC::HasH3, "HasH3"},
        {RC::HasH4, "HasH4"},
        {RC::HasH5, "HasH5"},
    };
    // Consulted only for ChannelData criteria, so a channel column may share a number with a
    // recording column without clashing.
    m_channelKeys = {
        {CC::ChanSensorTypeIdx, "SensorTypeIndex"},
        {CC::ChanSensorTypeDetected, "SensorTypeDetected"},
        {CC::ChanSensorSerial, "SensorSerial"},
        {CC::ChanSensorRange, "SensorRangeVolt"},
        {CC::ChanModel, "ChannelModel"},
        {CC::ChanGainCol, "Gain"},
        {CC::ChanPreAmp, "Preamp"},
        {CC::ChanAttenuator, "Attenuator"},
        {CC::ChanDipoleLengthPos, "DipolePos"},
        {CC::ChanDipoleLengthNeg, "DipoleNeg"},
        {CC::ChanSamplingRate, "SamplingRate"},
        {CC::ChanLowPassFilter, "LPF"},
        {CC::ChanSaturatedFrames, "SaturatedFrames"},
        {CC::ChanDroppedFrames, "DroppedFrames"},
        {CC::ChanPolarityInverted, "PolarityInverted"},
        {CC::ChanAzimuth, "Azimuth"},
        {CC::ChanDipoleLength, "DipoleTotal"},
    };
}

QString RecFilterFileHandler::getFilterFileName() const { return REC_FILTERS_FILE; }

// Joined with the platform's native separator.
QString RecFilterFileHandler::getFilterFilePath() const {
    return directory + QDir::separator() + getFilterFileName();
}

QString RecFilterFileHandler::getGroupFilePath() const {
    return directory + QDir::separator() + GROUPS_FILE;
}

// QMap::key searches the values and returns -1 when none matches; for example "SensorRangeVolt"
// with ChannelData gives CC::ChanSensorRange, while the same key with RecordingData gives -1.
int RecFilterFileHandler::getModelColumnFromKey(FilterDataType type, const QString& key) const {
    const QMap<int, QString>* table = nullptr;
    if (type == RecordingData)
        table = &m_recordingKeys;
    else if (type == ChannelData)
        table = &m_channelKeys;
    if (!table) {
        qWarning() << "Could not parse unknown model filter type" << static_cast<int>(type);
        return -1;
    }
    return table->key(key, -1);
}

// Example: RecordingData with a column absent from the table logs a warning and yields "Unknown".
QString RecFilterFileHandler::getKeyFromModelColumn(FilterDataType type, int column) const {
    if (type == RecordingData || type == ChannelData) {
        const QMap<int, QString>& table = type == RecordingData ? m_recordingKeys : m_channelKeys;
        const auto found = table.constFind(column);
        if (found != table.constEnd())
            return found.value();
        qWarning() << (type == RecordingData ? "The recording column" : "The channel column") << column
                   << "does not have an associated string key for filter file";
        return QStringLiteral("Unknown");
    }
    qWarning() << "Could not parse unknown model filter type" << static_cast<int>(type);
    return QStringLiteral("Unknown");
}

// The cast serves only to spot recording placeholders; other layer types are written without that
// check, and null entries are skipped. filterID holds the use type as an integer.
void RecFilterFileHandler::writeFiltersToFile(const QList<ModelFilterLayer*>& layers) {
    QJsonArray array;
    for (const ModelFilterLayer* layer : layers) {
        const auto* recordingLayer = dynamic_cast<const RecordingFilterLayer*>(layer);
        if (!layer || (recordingLayer && recordingLayer->placeholder))
            continue;
        QJsonObject object;
        object.insert("filterName", layer->name);
        object.insert("filterID", static_cast<int>(layer->useType));
        object.insert("criteria", buildCriteriaListJson(layer->criteria));
        array.append(object);
    }
    writeJsonToFile(array);
}

// readFilterSaveFile sets fromGroupFile when the data came from the legacy groups file. Each
// element gets a new layer; a layer whose use type falls outside SearchFilter..RecordingTypeFilter
// is logged, deleted and skipped.
QList<RecordingFilterLayer*> RecFilterFileHandler::readFiltersFromFile() {
    bool fromGroupFile = false;
    const QJsonArray array = readFilterSaveFile(fromGroupFile);
    QList<RecordingFilterLayer*> layers;
    for (const QJsonValue& element : array) {
        auto* layer = new RecordingFilterLayer(QString());
        populateFilterLayerFromJson(layer, element.toObject(), fromGroupFile);
        if (layer->useType < SearchFilter || layer->useType > RecordingTypeFilter) {
            qWarning() << "Could not load the filter layer" << layer->name << "from JSON.";
            delete layer;
            continue;
        }
        layers.append(layer);
    }
    return layers;
}

// Current-format entries go to the base parser; group-file entries take their name from
// "group_name" and always become one-criterion GroupFilter layers.
void RecFilterFileHandler::populateFilterLayerFromJson(RecordingFilterLayer* layer, const QJsonObject& object,
                                                       bool fromGroupFile) const {
    if (!fromGroupFile) {
        ModelFilterFileHandler::populateFilterLayerFromJson(layer, object);
        return;
    }
    layer->name = object.value("group_name").toVariant().toString();
    layer->useType = GroupFilter;
    layer->criteria = {getCriterionFromJson(object, true)};
}

// Group-file sites become a version 0 OneOf criterion on recording UniqueID, the "sites" array
// converted to a variant list.
FilterCriterion RecFilterFileHandler::getCriterionFromJson(const QJsonObject& object, bool fromGroupFile) const {
    if (!fromGroupFile)
        return ModelFilterFileHandler::getCriterionFromJson(object);
    return FilterCriterion(0, RecordingData, RC::UniqueID, OneOf, object.value("sites").toArray().toVariantList());
}
