/*
 * Builds the site toolbar of a processed-data tab and turns its widgets' actions into signals for
 * the tab. The constructor lays out select-all, a search field, the group and filter combos and
 * the export button as blocks of a wrapping row, then wires them through the base class. Additions
 * go to the concrete ProcessGroupModel or ProcessFilterModel through insertNewData; edits and
 * removals use the generic setData and removeRows. Most group or filter actions first emit
 * selectAllDataChanged(false), so the tab drops a select-all that no longer matches what is shown.
 * A group is announced as its site-id list and a filter as the FilterData held in the combo's user
 * role.
 */
#include "filters/ProcessSiteFilterToolbar.h"

#include "common/VeltropUtil.h"
#include "common/VtComboBox.h"
#include "common/VtLineEdit.h"
#include "filters/DialogAdvFilters.h"
#include "filters/FilterMetaTypes.h"
#include "filters/GroupData.h"
#include "filters/ListEditor.h"
#include "filters/ProcessFilterModel.h"
#include "filters/ProcessGroupModel.h"
#include "filters/ProcessSiteSource.h"
#include "filters/WrappingRow.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <utility>

namespace {
// Padded to twelve characters, the same count as "Deselect All", and both uses pass this one
// constant to tr() so they share a translation key.
const char* const SELECT_ALL_TEXT = "Select All  ";
}

ProcessSiteFilterToolbar::ProcessSiteFilterToolbar(QAbstractItemModel* groupModel, QAbstractItemModel* filterModel,
                                                   ProcessSiteSource* dataModel, PSiteType siteType,
                                                   bool hideButtons)
    : FilterToolbar(SiteMode, hideButtons), dataModel(dataModel), siteType(siteType) {
    registerFilterMetaTypes();
    // Both are inherited members; they are set here, before the base helpers below run.
    this->groupModel = groupModel;
    this->filterModel = filterModel;

    selectAllBox = new QCheckBox(tr(SELECT_ALL_TEXT), this);
    selectAllBox->setToolTip(tr("Mark all table items selected / deselected"));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    exportButton = new QPushButton(QIcon(":/icons/fugue/document-stamp.png"), tr("Export Selected"), this);
    exportButton->setToolTip(tr("Export all the checked process sites and/or workbenches to EDI/PLT or to an "
                                "archive compressed file"));
    // Stays off until the tab calls disableExportButton(false).
    exportButton->setEnabled(false);

    // The row wraps in a narrow pane, so the panel beside the tree keeps its width on a laptop.
    auto* row = new WrappingRow(this);
    // Each block is a margin-free widget with its own horizontal layout, so the wrapping row moves
    // it as one unit; the lambda returns the widget and its layout as a pair.
    auto block = [row] {
        auto* widget = new QWidget(row);
        auto* blockLayout = new QHBoxLayout(widget);
        blockLayout->setContentsMargins(0, 0, 0, 0);
        blockLayout->setSpacing(3);
        return std::make_pair(widget, blockLayout);
    };
    const auto selection = block();
    selection.second->addWidget(selectAllBox);
    selection.second->addWidget(line);
    // An empty label, adding only layout space between the separator and the search field.
    selection.second->addWidget(new QLabel(this));
    VtLineEdit* search = setupSearchEdit();
    search->setObjectName(QStringLiteral("siteSearch"));
    search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With an average character width of 7 px, the field never shrinks below 98 px.
    search->setMinimumWidth(14 * search->fontMetrics().averageCharWidth());
    selection.second->addWidget(search);
    const auto groups = block();
    const auto filters = block();
    addGroupAndFilterWidgets(groups.second, filters.second);
    // The cast lets the braced list deduce one element type, QWidget*; the blocks wrap in this
    // order.
    for (QWidget* part : {selection.first, groups.first, filters.first, static_cast<QWidget*>(exportButton)})
        row->addBlock(part);
    layout->addWidget(row);

    connect(selectAllBox, &QCheckBox::stateChanged, this, &ProcessSiteFilterToolbar::checkBoxToggled);
    connect(exportButton, &QPushButton::clicked, this, &ProcessSiteFilterToolbar::exportBtnClicked);
    setupBaseConnections();

    // Only adding filters and choosing one are turned off for these two kinds; groups, search and
    // export stay usable.
    if (siteType == PSITE_CSAMT || siteType == PSITE_TDEM) {
        addFilterButton->setEnabled(false);
        filterCombo->setEnabled(false);
        addFilterButton->setToolTip(siteType == PSITE_CSAMT
                                        ? tr("Current Orvanta does not have support for CSAMT site filtering")
                                        : tr("Current Orvanta does not have support for TDEM site filtering"));
    }
}

// User clicks arrive here; changeState re-applies the state together with the matching label
// before the tab is told.
void ProcessSiteFilterToolbar::checkBoxToggled(int state) {
    changeState(state == Qt::Checked);
    emit selectAllDataChanged(state == Qt::Checked);
}

// Signals are blocked so setChecked does not fire stateChanged and re-enter checkBoxToggled, which
// would emit selectAllDataChanged a second time; the previous blocking state is restored rather
// than forced off. Example: true gives a checked box labelled "Deselect All".
void ProcessSiteFilterToolbar::changeState(bool checked) {
    const bool blocked = selectAllBox->blockSignals(true);
    selectAllBox->setChecked(checked);
    selectAllBox->setText(checked ? tr("Deselect All") : tr(SELECT_ALL_TEXT));
    selectAllBox->blockSignals(blocked);
}

// A true argument disables the box.
void ProcessSiteFilterToolbar::disableSelectAllBox(bool state) {
    selectAllBox->setEnabled(!state);
    changeState(false);
}

void ProcessSiteFilterToolbar::disableExportButton(bool disable) { exportButton->setEnabled(!disable); }

// The tab receives the raw search text.
void ProcessSiteFilterToolbar::searchSelectionChanged(QString newSearch) {
    emit searchDataChanged(QVariant(newSearch));
}

// Base handling runs first; then select-all is cleared and the chosen filter's FilterData is sent.
void ProcessSiteFilterToolbar::filterSelectionChanged() {
    FilterToolbar::filterSelectionChanged();
    emit selectAllDataChanged(false);
    emit filterDataChanged(filterCombo->currentData(Qt::UserRole));
}

// Does nothing if the filter model is not a ProcessFilterModel. After insertion the combo's last
// row is made current.
void ProcessSiteFilterToolbar::addFilter() {
    auto* model = qobject_cast<ProcessFilterModel*>(filterModel);
    if (!model)
        return;
    DialogAdvFilters dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    emit selectAllDataChanged(false);
    model->insertNewData(dialog.getFilter(), true);
    filterCombo->setCurrentIndex(model->rowCount() - 1);
}

// Row 0 ("None") and -1 (no selection) are refused. The announced value is read back from the
// model after setData, so it carries what the model stored rather than the dialog's copy.
void ProcessSiteFilterToolbar::editFilter() {
    const int row = getCurrentFilterIdx();
    if (row < 1)
        return;
    DialogAdvFilters dialog(filterCombo->currentData(Qt::UserRole).value<FilterData>(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    emit selectAllDataChanged(false);
    filterModel->setData(filterModel->index(row, 0), QVariant::fromValue(dialog.getFilter()), Qt::EditRole);
    emit filterDataChanged(filterModel->index(row, 0).data(Qt::UserRole));
}

// Row 0 ("None") cannot be removed; the combo's own reaction to the removed row decides what
// becomes current.
void ProcessSiteFilterToolbar::removeFilter() {
    const int row = getCurrentFilterIdx();
    if (row < 1)
        return;
    emit selectAllDataChanged(false);
    filterModel->removeRows(row, 1);
}

// For row 0 ("None") this is an empty site list.
QVariant ProcessSiteFilterToolbar::currentGroupSites() const {
    return groupCombo->currentData(Qt::UserRole).value<GroupData>().sites;
}

void ProcessSiteFilterToolbar::groupSelectionChanged() {
    FilterToolbar::groupSelectionChanged();
    emit selectAllDataChanged(false);
    emit groupDataChanged(currentGroupSites());
}

// For a new group every site starts on the left. Sites are split by whether their id is in the
// group, so an id the group lists but getSites no longer returns shows in neither list and is
// dropped when the editor is saved. Without a site source both lists are empty.
void ProcessSiteFilterToolbar::setupGroupListEditor(ListEditor& groupEditor, bool existingGroup) {
    const GroupData current =
        existingGroup ? groupCombo->currentData(Qt::UserRole).value<GroupData>() : GroupData();
    groupEditor.setWindowTitle(tr("Processed data group editor"));
    groupEditor.setEditNameLabel(tr("Group name:"));
    groupEditor.setCurrentEditName(current.name);
    groupEditor.setLeftListHeaderText(tr("Available Sites:"));
    groupEditor.setRightListHeaderText(tr("Sites in Group:"));

    QList<ListEditor::ListItem> left;
    QList<ListEditor::ListItem> right;
    if (dataModel) {
        for (const ProcessSiteSource::Site& site : dataModel->getSites(siteType))
            (current.sites.contains(site.id) ? right : left).append({site.name, QVariant(site.id)});
    }
    groupEditor.setListItems(left, right);
}

// The new group is saved but neither selected nor announced here.
void ProcessSiteFilterToolbar::addGroup() {
    auto* model = qobject_cast<ProcessGroupModel*>(groupModel);
    if (!model)
        return;
    ListEditor editor(this);
    setupGroupListEditor(editor, false);
    if (editor.exec() != QDialog::Accepted)
        return;
    model->insertNewData(
        GroupData(editor.getName(), VeltropUtil::getStringListFromVariantList(editor.getDataItemsRight())), true);
}

// The row is taken before the dialog opens and reused after it closes; row 0 ("None") is never
// edited. The sites announced afterwards are read from the combo, so they reflect what the model
// stored.
void ProcessSiteFilterToolbar::editGroup() {
    const int row = getCurrentGroupIdx();
    if (row < 1)
        return;
    ListEditor editor(this);
    setupGroupListEditor(editor, true);
    if (editor.exec() != QDialog::Accepted)
        return;
    const GroupData group(editor.getName(), VeltropUtil::getStringListFromVariantList(editor.getDataItemsRight()));
    groupModel->setData(groupModel->index(row, 0), QVariant::fromValue(group), Qt::EditRole);
    emit selectAllDataChanged(false);
    emit groupDataChanged(currentGroupSites());
}

// Row 0 ("None") and -1 are refused before anything is emitted.
void ProcessSiteFilterToolbar::removeGroup() {
    const int row = getCurrentGroupIdx();
    if (row < 1)
        return;
    emit selectAllDataChanged(false);
    groupModel->removeRows(row, 1);
}
