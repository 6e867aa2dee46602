/*
 * Builds the recording-library toolbar over one RecordingFilterModel loaded from the project
 * folder, viewed through two RecordingFilterProxyModels: one for GroupFilter layers, one for
 * UserFilter layers. The combos show the name column, and each selection, edit or search emits a
 * RecordingFilterLayer* read from the layer column, or the toolbar's own search layer. A group is
 * one OneOf criterion over recording unique ids, edited in a ListEditor filled from the recording
 * model; filters are edited in the advanced recording filter dialog. Both proxies share the single
 * source model, so a change made through one reaches the model they both view.
 */
#include "filters/RecLibraryFilterToolbar.h"

#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "common/VtComboBox.h"
#include "common/VtLineEdit.h"
#include "filters/DialogAdvRecordingLibraryFilter.h"
#include "filters/FilterMetaTypes.h"
#include "filters/FilterModel.h"
#include "filters/ListEditor.h"
#include "filters/RecordingFilterLayer.h"
#include "filters/RecordingFilterModel.h"
#include "filters/RecordingFilterProxyModel.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace RC = RecordingDataCol;

RecLibraryFilterToolbar::RecLibraryFilterToolbar(const QString& directory, SensorProxyModel* sensorModel,
                                                 QAbstractItemModel* recordingModel, bool hideButtons)
    : FilterToolbar(RecordingMode, hideButtons), sensorModel(sensorModel), recordingModel(recordingModel) {
    registerFilterMetaTypes();
    // Parented to the toolbar and deleted with it.
    auto* model = new RecordingFilterModel(directory, this);
    layerModel = model;
    auto* groups = new RecordingFilterProxyModel(GroupFilter, this);
    groups->setSourceModel(model);
    groupModel = groups;
    auto* filters = new RecordingFilterProxyModel(UserFilter, this);
    filters->setSourceModel(model);
    filterModel = filters;
    setup();
}

// The search layer belongs to no model, so the toolbar deletes it.
RecLibraryFilterToolbar::~RecLibraryFilterToolbar() { delete searchLayer; }

void RecLibraryFilterToolbar::setup() {
    // Created once and reused: each search replaces its criteria in place, so receivers keep the
    // same pointer.
    searchLayer = new RecordingFilterLayer(QStringLiteral("Station Search"));
    searchLayer->useType = SearchFilter;

    layout->addWidget(setupSearchEdit());
    addGroupAndFilterWidgets();
    // A changed group (renamed, new members) is announced again.
    connect(groupModel, &QAbstractItemModel::dataChanged, this, &RecLibraryFilterToolbar::groupSelectionChanged);
    setupBaseConnections();
}

// The combo shows the name column instead of column 0.
QComboBox* RecLibraryFilterToolbar::setupGroupsCombo() {
    QComboBox* combo = FilterToolbar::setupGroupsCombo();
    combo->setModelColumn(FilterModel::NameColumn);
    return combo;
}

QComboBox* RecLibraryFilterToolbar::setupFiltersCombo() {
    QComboBox* combo = FilterToolbar::setupFiltersCombo();
    combo->setModelColumn(FilterModel::NameColumn);
    return combo;
}

RecordingFilterProxyModel* RecLibraryFilterToolbar::groupProxy() const {
    return static_cast<RecordingFilterProxyModel*>(groupModel);
}
RecordingFilterProxyModel* RecLibraryFilterToolbar::filterProxy() const {
    return static_cast<RecordingFilterProxyModel*>(filterModel);
}
RecordingFilterModel* RecLibraryFilterToolbar::recordingFilterModel() const {
    return static_cast<RecordingFilterModel*>(layerModel);
}

QVariant RecLibraryFilterToolbar::layerAt(QAbstractItemModel* proxy, int row) {
    // Column 1 of the filter model holds the layer as a RecordingFilterLayer*.
    return proxy->index(row, FilterModel::LayerColumn).data(Qt::DisplayRole);
}

// Row 0 (the empty entry) is never removed. Example: with 4 entries and row 3 current, row 2
// becomes current; with row 1 current, row 2 does, and after the removal it sits at row 1.
void RecLibraryFilterToolbar::removeCurrentRow(QComboBox* combo, QAbstractItemModel* proxy) {
    const int row = combo->currentIndex();
    if (row < 1)
        return;
    combo->setCurrentIndex(row + 1 < combo->count() ? row + 1 : row - 1);
    proxy->removeRows(row, 1);
}

// Version 1 criterion: station name contains the typed text.
void RecLibraryFilterToolbar::searchSelectionChanged(QString newSearch) {
    searchLayer->criteria = {FilterCriterion(1, RecordingData, RC::StationName, Contains, newSearch)};
    emit searchDataChanged(QVariant::fromValue(searchLayer));
}

// The new filter is stored but not selected.
void RecLibraryFilterToolbar::addFilter() {
    DialogAdvRecordingLibraryFilter dialog(sensorModel, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    filterProxy()->createFilterLayer(dialog.getFilterName(), dialog.getFilterCriterionList(), true);
}

// Name and criteria are written by two separate setData calls; the emitted layer is the same row's
// layer, now updated.
void RecLibraryFilterToolbar::editFilter() {
    const int row = getCurrentFilterIdx();
    if (row < 1)
        return;
    DialogAdvRecordingLibraryFilter dialog(sensorModel, this);
    dialog.loadFilter(filterModel->index(row, FilterModel::NameColumn).data().toString(),
                      filterModel->index(row, FilterModel::CriteriaColumn).data().value<QList<FilterCriterion>>());
    if (dialog.exec() != QDialog::Accepted)
        return;
    filterModel->setData(filterModel->index(row, FilterModel::NameColumn), dialog.getFilterName());
    filterModel->setData(filterModel->index(row, FilterModel::CriteriaColumn),
                         QVariant::fromValue(dialog.getFilterCriterionList()));
    emit filterDataChanged(layerAt(filterModel, row));
}

void RecLibraryFilterToolbar::removeFilter() { removeCurrentRow(filterCombo, filterModel); }

void RecLibraryFilterToolbar::filterSelectionChanged() {
    FilterToolbar::filterSelectionChanged();
    emit filterDataChanged(layerAt(filterModel, getCurrentFilterIdx()));
}

// A new group is one version 1 criterion matching the chosen recording ids.
void RecLibraryFilterToolbar::addGroup() {
    ListEditor editor(this);
    setupGroupListEditor(editor, false);
    if (editor.exec() != QDialog::Accepted)
        return;
    const QStringList ids = VeltropUtil::getStringListFromVariantList(editor.getDataItemsRight());
    groupProxy()->createFilterLayer(editor.getName(),
                                    {FilterCriterion(1, RecordingData, RC::UniqueID, OneOf, ids)}, true);
}

// The row is checked before the dialog and read again afterwards. If the first criterion has any
// of type, column or evaluator at -1, a fresh UniqueID OneOf criterion keeping its version
// replaces it, so a damaged group still saves the chosen ids.
void RecLibraryFilterToolbar::editGroup() {
    if (getCurrentGroupIdx() < 1)
        return;
    ListEditor editor(this);
    setupGroupListEditor(editor, true);
    if (editor.exec() != QDialog::Accepted)
        return;
    const int row = getCurrentGroupIdx();
    FilterCriterion c = groupModel->index(row, FilterModel::FirstCriterionColumn).data().value<FilterCriterion>();
    if (c.filterType == -1 || c.column == -1 || c.evaluatorType == -1)
        c = FilterCriterion(c.version, RecordingData, RC::UniqueID, OneOf, QVariant());
    c.primaryEvaluand = VeltropUtil::getStringListFromVariantList(editor.getDataItemsRight());
    groupModel->setData(groupModel->index(row, FilterModel::NameColumn), editor.getName());
    groupModel->setData(groupModel->index(row, FilterModel::FirstCriterionColumn), QVariant::fromValue(c));
    emit groupDataChanged(layerAt(groupModel, row));
}

void RecLibraryFilterToolbar::removeGroup() { removeCurrentRow(groupCombo, groupModel); }

void RecLibraryFilterToolbar::groupSelectionChanged() {
    FilterToolbar::groupSelectionChanged();
    emit groupDataChanged(layerAt(groupModel, getCurrentGroupIdx()));
}

// Only an existing group fills the name and members, both taken from its name and first criterion.
// Each top-level recording becomes an item reading "id - station" with the id as data, so id 7 at
// station X shows as "7 - X". Ids absent from the recording model appear in neither list and are
// dropped on save.
void RecLibraryFilterToolbar::setupGroupListEditor(ListEditor& editor, bool existingGroup) {
    const int row = getCurrentGroupIdx();
    if (existingGroup)
        editor.setCurrentEditName(groupModel->index(row, FilterModel::NameColumn).data().toString());
    editor.setWindowTitle(QStringLiteral("Station group editor"));
    editor.setEditNameLabel(QStringLiteral("Group name:"));
    editor.setLeftListHeaderText(tr("Available Stations:"));
    editor.setRightListHeaderText(tr("Stations in Group:"));

    QStringList members;
    if (existingGroup) {
        const QVariant primary =
            groupModel->index(row, FilterModel::FirstCriterionColumn).data().value<FilterCriterion>().primaryEvaluand;
        members = primary.toStringList();
    }
    QList<ListEditor::ListItem> left;
    QList<ListEditor::ListItem> right;
    if (recordingModel) {
        for (int r = 0; r < recordingModel->rowCount(); ++r) {
            const QString id = recordingModel->index(r, RC::UniqueID).data(Qt::DisplayRole).toString();
            const QString station =
                recordingModel->index(r, RC::StationName).data(Qt::DisplayRole).toString();
            (members.contains(id) ? right : left).append({id + " - " + station, id});
        }
    }
    editor.setListItems(left, right);
}
