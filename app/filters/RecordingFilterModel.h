#pragma once

#include "filters/FilterCriterion.h"
#include "filters/FilterModel.h"
#include "filters/FilterUseType.h"

class RecFilterFileHandler;

// The saved groups and user filters of the recording library: four "None" placeholders (use
// types 0 to 3), then the layers of the filters file, then new ones. Every change rewrites the
// file (placeholders excluded); a failed write throws VtException (type 15) after the change in
// memory, so the views stay consistent and only the file misses it.
class RecordingFilterModel : public FilterModel {
    Q_OBJECT

public:
    RecordingFilterModel(const QString& directory, QObject* parent);

    bool addPlaceholderLayers();
    bool loadFiltersFromFile();
    bool saveFiltersToFile();
    bool createFilterLayer(const QString& name, const QList<FilterCriterion>& criteria, FilterUseType useType,
                           bool save);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    RecFilterFileHandler* fileHandler() const { return m_fileHandler; }

private:
    RecFilterFileHandler* m_fileHandler;
};
