#pragma once

#include "filters/FilterCriterion.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

class JsonListFile;
class ModelFilterLayer;

// Turns criteria and layers into JSON and back and reads and writes the filters file and the
// legacy groups file; the file names and the column vocabulary come from a subclass.
class ModelFilterFileHandler : public QObject {
public:
    ModelFilterFileHandler(const QString& directory, QObject* parent);
    ~ModelFilterFileHandler() override;

    virtual QString getFilterFileName() const = 0;
    virtual QString getFilterFilePath() const = 0;
    virtual QString getGroupFilePath() const = 0;
    virtual int getModelColumnFromKey(FilterDataType type, const QString& key) const = 0;
    virtual QString getKeyFromModelColumn(FilterDataType type, int column) const = 0;

    QJsonObject buildCriterionJson(const FilterCriterion& criterion) const;
    QJsonArray buildCriteriaListJson(const QList<FilterCriterion>& criteria) const;
    FilterCriterion getCriterionFromJson(const QJsonObject& object) const;
    QList<FilterCriterion> getCriteriaListFromJson(const QJsonArray& array) const;
    void populateFilterLayerFromJson(ModelFilterLayer* layer, const QJsonObject& object) const;

    // The filters file's array, or the legacy groups file's when only that one exists.
    QJsonArray readFilterSaveFile(bool& fromGroupFile) const;
    QJsonArray readJsonFile(const QString& path) const;
    // Replaces the filters file; throws VtException (type 15) and keeps the old file on failure.
    void writeJsonToFile(const QJsonArray& array);

    QString directory;

private:
    JsonListFile& filterFile() const;

    mutable std::unique_ptr<JsonListFile> m_filterFile;
};
