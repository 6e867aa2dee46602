/*
 * Builds the recording library's list of layers and keeps the filters file in step with it. The
 * constructor adds the placeholders first and then the layers read from the file. Edits that
 * change data and all removals rewrite the file through the file handler; createFilterLayer writes
 * only when asked to.
 */
#include "filters/RecordingFilterModel.h"

#include "filters/RecFilterFileHandler.h"
#include "filters/RecordingFilterLayer.h"

RecordingFilterModel::RecordingFilterModel(const QString& directory, QObject* parent)
    : FilterModel(parent), m_fileHandler(new RecFilterFileHandler(directory, this)) {
    // The order matters: the placeholders must take rows 0 to 3 before the loaded layers are
    // appended.
    addPlaceholderLayers();
    loadFiltersFromFile();
}

bool RecordingFilterModel::addPlaceholderLayers() {
    const int first = m_layers.size();
    // One insertion notice covers all four rows, first through first + 3, so the count must match
    // the four use types in the loop.
    beginInsertRows(QModelIndex(), first, first + 3);
    for (FilterUseType type : {SearchFilter, GroupFilter, UserFilter, RecordingTypeFilter}) {
        auto* layer = new RecordingFilterLayer(QStringLiteral("None"));
        layer->placeholder = true;
        layer->useType = type;
        m_layers.append(layer);
    }
    endInsertRows();
    return true;
}

bool RecordingFilterModel::loadFiltersFromFile() {
    // Loaded layers go through the same addFilterLayer path as new ones, and loading never
    // rewrites the file.
    for (RecordingFilterLayer* layer : m_fileHandler->readFiltersFromFile())
        addFilterLayer(layer);
    return true;
}

bool RecordingFilterModel::saveFiltersToFile() {
    // The whole list goes to the handler, placeholders included; the placeholder flag is what
    // tells them apart.
    m_fileHandler->writeFiltersToFile(m_layers);
    return true;
}

bool RecordingFilterModel::createFilterLayer(const QString& name, const QList<FilterCriterion>& criteria,
                                             FilterUseType useType, bool save) {
    auto* layer = new RecordingFilterLayer(name);
    layer->criteria = criteria;
    layer->useType = useType;
    addFilterLayer(layer);
    // Passing save = false lets a caller add several layers and write the file once afterwards.
    if (save)
        saveFiltersToFile();
    return true;
}

QVariant RecordingFilterModel::data(const QModelIndex& index, int role) const {
    // Only the display and user roles answer, and an invalid row gives an empty variant.
    if (!isValidRow(index) || (role != Qt::DisplayRole && role != Qt::UserRole))
        return QVariant();
    // The cast holds because every layer this class adds is a RecordingFilterLayer.
    auto* layer = static_cast<RecordingFilterLayer*>(m_layers.at(index.row()));
    switch (index.column()) {
    case LayerColumn:
        return QVariant::fromValue(layer);
    case UseTypeColumn:
        return QVariant::fromValue(layer->useType);
    case PlaceholderColumn:
        return layer->placeholder;
    default:
        return FilterModel::data(index, role);
    }
}

bool RecordingFilterModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // An edit that changes nothing leaves the file untouched.
    const bool changed = FilterModel::setData(index, value, role);
    if (changed)
        saveFiltersToFile();
    return changed;
}

bool RecordingFilterModel::removeRows(int row, int count, const QModelIndex& parent) {
    // The file is rewritten whatever the base removal reports, and true is returned in every case.
    FilterModel::removeRows(row, count, parent);
    saveFiltersToFile();
    return true;
}
