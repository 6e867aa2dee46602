/*
 * Converts filter criteria and filter layers to JSON and back, leaving the file names and the
 * mapping between model columns and column keys to subclass overrides. Reads the filters file,
 * falling back to the legacy groups file when the filters file is absent. The filters file is read
 * and written through one lazily made JsonListFile, so a damaged file found on reading is backed
 * up on the next write; any other path gets a throwaway JsonListFile per read.
 */
#include "filters/ModelFilterFileHandler.h"

#include "filters/FilterMetaTypes.h"
#include "filters/JsonListFile.h"
#include "filters/ModelFilterLayer.h"

#include <QDebug>
#include <QFile>
#include <QJsonValue>

namespace {
// Reported by a failed write of the filters file.
const char* const WRITE_LOCATION = "RecordingModels/ModelFilterFileHandler:101";
} // namespace

ModelFilterFileHandler::ModelFilterFileHandler(const QString& directory, QObject* parent)
    : QObject(parent), directory(directory) {
    registerFilterMetaTypes();
}

ModelFilterFileHandler::~ModelFilterFileHandler() = default;

QJsonObject ModelFilterFileHandler::buildCriterionJson(const FilterCriterion& criterion) const {
    QJsonObject object;
    object.insert("version", criterion.version);
    object.insert("filterType", static_cast<int>(criterion.filterType));
    // The column is stored as the subclass's key rather than its number, and read back through
    // getModelColumnFromKey.
    object.insert("column", getKeyFromModelColumn(criterion.filterType, criterion.column));
    object.insert("evaluatorType", static_cast<int>(criterion.evaluatorType));
    // An integer evaluand becomes a JSON number here and comes back as a double through
    // evaluandFromJson.
    object.insert("primaryEvaluand", QJsonValue::fromVariant(criterion.primaryEvaluand));
    object.insert("secondaryEvaluand", QJsonValue::fromVariant(criterion.secondaryEvaluand));
    return object;
}

QJsonArray ModelFilterFileHandler::buildCriteriaListJson(const QList<FilterCriterion>& criteria) const {
    QJsonArray array;
    for (const FilterCriterion& criterion : criteria)
        array.append(buildCriterionJson(criterion));
    return array;
}

namespace {
// Numbers read back as doubles, in lists and maps too, whatever integer form the parser keeps.
QVariant evaluandFromJson(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    if (value.isArray()) {
        QVariantList list;
        for (const QJsonValue& element : value.toArray())
            list.append(evaluandFromJson(element));
        return list;
    }
    if (value.isObject()) {
        QVariantMap map;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), evaluandFromJson(it.value()));
        return map;
    }
    // Strings, booleans and null fall through to QJsonValue::toVariant.
    return value.toVariant();
}
} // namespace

FilterCriterion ModelFilterFileHandler::getCriterionFromJson(const QJsonObject& object) const {
    FilterCriterion criterion;
    // Missing or non-numeric fields fall back to 0: version through toInt(0), the filter type and
    // evaluator through the isDouble checks.
    criterion.version = object.value("version").toInt(0);
    const QJsonValue type = object.value("filterType");
    criterion.filterType = static_cast<FilterDataType>(type.isDouble() ? type.toInt() : 0);
    criterion.column = getModelColumnFromKey(criterion.filterType, object.value("column").toString());
    const QJsonValue evaluator = object.value("evaluatorType");
    criterion.evaluatorType = static_cast<EvaluatorTypes>(evaluator.isDouble() ? evaluator.toInt() : 0);
    // An absent evaluand stays a default-constructed, invalid QVariant.
    if (object.contains("primaryEvaluand"))
        criterion.primaryEvaluand = evaluandFromJson(object.value("primaryEvaluand"));
    if (object.contains("secondaryEvaluand"))
        criterion.secondaryEvaluand = evaluandFromJson(object.value("secondaryEvaluand"));
    return criterion;
}

QList<FilterCriterion> ModelFilterFileHandler::getCriteriaListFromJson(const QJsonArray& array) const {
    QList<FilterCriterion> criteria;
    for (const QJsonValue& element : array) {
        const FilterCriterion criterion = getCriterionFromJson(element.toObject());
        // A key the subclass cannot map gives column -1. Such a criterion is logged and skipped,
        // so one unknown key drops one criterion, not the whole layer.
        if (criterion.column == -1) {
            qWarning() << "could not add a criterion; unknown data column" << criterion.column << "of type"
                       << static_cast<int>(criterion.filterType);
            continue;
        }
        criteria.append(criterion);
    }
    return criteria;
}

void ModelFilterFileHandler::populateFilterLayerFromJson(ModelFilterLayer* layer, const QJsonObject& object) const {
    const QJsonValue id = object.value("filterID");
    // A missing or non-numeric filterID reads as 0, the SearchFilter slot.
    const int useType = id.isDouble() ? id.toInt() : 0;
    const QString name = object.value("filterName").toVariant().toString();
    // An out-of-range use type leaves the layer untouched: its name, use type and criteria keep
    // their previous values.
    if (useType < SearchFilter || useType > RecordingTypeFilter) {
        qWarning() << "Invalid filter use type of:" << useType << "for the filter layer" << name;
        return;
    }
    layer->name = name;
    layer->useType = static_cast<FilterUseType>(useType);
    layer->criteria = getCriteriaListFromJson(object.value("criteria").toArray());
}

QJsonArray ModelFilterFileHandler::readFilterSaveFile(bool& fromGroupFile) const {
    fromGroupFile = false;
    // The filters file wins when both exist; fromGroupFile tells the caller which file the array
    // came from.
    if (QFile::exists(getFilterFilePath()))
        return readJsonFile(getFilterFilePath());
    if (QFile::exists(getGroupFilePath())) {
        fromGroupFile = true;
        return readJsonFile(getGroupFilePath());
    }
    return QJsonArray();
}

JsonListFile& ModelFilterFileHandler::filterFile() const {
    // Made on first use, even from const methods, hence the mutable member. The same object then
    // carries the damaged-file flag from a read to the next write.
    if (!m_filterFile)
        m_filterFile = std::make_unique<JsonListFile>(getFilterFilePath(), WRITE_LOCATION);
    return *m_filterFile;
}

QJsonArray ModelFilterFileHandler::readJsonFile(const QString& path) const {
    // The filters file remembers a damaged read, so its next write keeps a copy first.
    JsonListFile other(path, WRITE_LOCATION);
    JsonListFile& file = path == getFilterFilePath() ? filterFile() : other;
    QJsonArray array;
    if (!file.read(array))
        qWarning() << "Unable to open filters file at " << path;
    return array;
}

void ModelFilterFileHandler::writeJsonToFile(const QJsonArray& array) {
    filterFile().write(array);
}
