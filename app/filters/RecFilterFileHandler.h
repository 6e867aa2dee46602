#pragma once

#include "filters/ModelFilterFileHandler.h"

#include <QList>
#include <QMap>

class RecordingFilterLayer;

// The filters file of the recording library ("RecFilters" in the project folder) and its
// column keys; reads the legacy groups file ("groups") when "RecFilters" is missing.
class RecFilterFileHandler : public ModelFilterFileHandler {
public:
    RecFilterFileHandler(const QString& directory, QObject* parent);

    QString getFilterFileName() const override;
    QString getFilterFilePath() const override;
    QString getGroupFilePath() const override;
    int getModelColumnFromKey(FilterDataType type, const QString& key) const override;
    QString getKeyFromModelColumn(FilterDataType type, int column) const override;

    // Placeholders are skipped; throws VtException (type 15) when the file cannot be written.
    void writeFiltersToFile(const QList<ModelFilterLayer*>& layers);
    // New layers, owned by the caller.
    QList<RecordingFilterLayer*> readFiltersFromFile();

    using ModelFilterFileHandler::getCriterionFromJson;
    using ModelFilterFileHandler::populateFilterLayerFromJson;
    void populateFilterLayerFromJson(RecordingFilterLayer* layer, const QJsonObject& object, bool fromGroupFile) const;
    FilterCriterion getCriterionFromJson(const QJsonObject& object, bool fromGroupFile) const;

    const QMap<int, QString>& recordingKeys() const { return m_recordingKeys; }
    const QMap<int, QString>& channelKeys() const { return m_channelKeys; }

private:
    QMap<int, QString> m_recordingKeys;
    QMap<int, QString> m_channelKeys;
};
