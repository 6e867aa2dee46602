/*
 * Builds the group and filter toolbar: a combo box and three buttons each for groups and filters,
 * plus an optional search field. The buttons are made in the constructor. The combos are made on
 * first use from groupModel and filterModel while widgets are added to a layout, so those models
 * need to be set first. setupBaseConnections wires the buttons and, only for combos already made,
 * their selection signals, so it has to run after the combos exist. Remove and edit are disabled
 * at start and follow the selection.
 */
#include "filters/FilterToolbar.h"

#include "common/VtComboBox.h"
#include "common/VtLineEdit.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

// makeButton reads hideButtons, so the member is set in the initialiser list before the buttons
// are built.
FilterToolbar::FilterToolbar(ToolbarMode mode, bool hideButtons)
    : QToolBar(nullptr), mode(mode), hideButtons(hideButtons) {
    // The add buttons work at once. Remove and edit stay disabled until a selection-changed slot
    // enables them.
    addFilterButton = makeButton(":/icons/fugue/plus-circle.png", tr("Add a set of filters"), true);
    removeFilterButton = makeButton(":/icons/fugue/minus-circle.png", tr("Remove the selected filter"), false);
    editFilterButton = makeButton(":/icons/fugue/pencil.png", tr("Edit the selected filter"), false);
    addGroupButton = makeButton(":/icons/fugue/plus-circle.png", tr("Add an empty group"), true);
    removeGroupButton = makeButton(":/icons/fugue/minus-circle.png", tr("Remove the selected group"), false);
    editGroupButton = makeButton(":/icons/fugue/pencil.png", tr("Edit the selected group"), false);

    // The container carries the margin-free row that the no-argument addGroupAndFilterWidgets
    // fills.
    auto* container = new QWidget(this);
    layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    addWidget(container);
}

QPushButton* FilterToolbar::makeButton(const QString& icon, const QString& toolTip, bool enabled) {
    auto* button = new QPushButton(this);
    button->setIcon(QIcon(icon));
    button->setToolTip(toolTip);
    button->setEnabled(enabled);
    // Hidden buttons still exist and are still connected. addGroupAndFilterWidgets also leaves
    // them out of the layout.
    if (hideButtons)
        button->hide();
    return button;
}

// Both getters give -1 while their combo has not been made.
int FilterToolbar::getCurrentGroupIdx() const { return groupCombo ? groupCombo->currentIndex() : -1; }
int FilterToolbar::getCurrentFilterIdx() const { return filterCombo ? filterCombo->currentIndex() : -1; }

void FilterToolbar::setCurrentGroupIdx(int index) {
    // Negative indexes and missing combos are ignored. Index 0 is always forwarded. Any other
    // index must be below the count: with 3 entries, 3 is ignored.
    if (index >= 0 && groupCombo && (index == 0 || index < groupCombo->count()))
        groupCombo->setCurrentIndex(index);
}

void FilterToolbar::setCurrentFilterIdx(int index) {
    if (index >= 0 && filterCombo && (index == 0 || index < filterCombo->count()))
        filterCombo->setCurrentIndex(index);
}

VtLineEdit* FilterToolbar::setupSearchEdit() {
    auto* edit = new VtLineEdit(this);
    // The placeholder text follows the mode given to the constructor.
    edit->setPlaceholderText(mode == RecordingMode ? tr("Station name") : tr("Site name"));
    edit->setTextTimeout(SEARCH_TIMEOUT_MS);
    edit->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // The search text reaches searchSelectionChanged only through VtLineEdit's timeoutTextChanged
    // signal.
    connect(edit, &VtLineEdit::timeoutTextChanged, this, &FilterToolbar::searchSelectionChanged);
    return edit;
}

VtComboBox* FilterToolbar::makeCombo(QAbstractItemModel* model) {
    auto* combo = new VtComboBox(this);
    if (model)
        combo->setModel(model);
    // Six characters as the minimum width, with right elision, keeps long names from widening the
    // toolbar.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(6);
    combo->setElideMode(Qt::ElideRight);
    return combo;
}

QComboBox* FilterToolbar::setupGroupsCombo() {
    // Made once. Later calls return the same combo, so its model is fixed at first use.
    if (!groupCombo)
        groupCombo = makeCombo(groupModel);
    return groupCombo;
}

QComboBox* FilterToolbar::setupFiltersCombo() {
    if (!filterCombo)
        filterCombo = makeCombo(filterModel);
    return filterCombo;
}

void FilterToolbar::setupBaseConnections() {
    connect(addGroupButton, &QPushButton::clicked, this, &FilterToolbar::addGroup);
    connect(removeGroupButton, &QPushButton::clicked, this, &FilterToolbar::removeGroup);
    connect(editGroupButton, &QPushButton::clicked, this, &FilterToolbar::editGroup);
    connect(addFilterButton, &QPushButton::clicked, this, &FilterToolbar::addFilter);
    connect(removeFilterButton, &QPushButton::clicked, this, &FilterToolbar::removeFilter);
    connect(editFilterButton, &QPushButton::clicked, this, &FilterToolbar::editFilter);
    // The combo signals are connected only for combos already made at this point.
    if (filterCombo)
        connect(filterCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &FilterToolbar::filterSelectionChanged);
    if (groupCombo)
        connect(groupCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &FilterToolbar::groupSelectionChanged);
}

void FilterToolbar::filterSelectionChanged() {
    // Index 0 and the -1 of no selection both count as nothing chosen, keeping edit and remove
    // disabled.
    const bool chosen = getCurrentFilterIdx() > 0;
    editFilterButton->setEnabled(chosen);
    removeFilterButton->setEnabled(chosen);
}

void FilterToolbar::groupSelectionChanged() {
    const bool chosen = getCurrentGroupIdx() > 0;
    removeGroupButton->setEnabled(chosen);
    editGroupButton->setEnabled(chosen);
}

// Puts both rows into the toolbar's own layout. The two-argument form lets a caller split them
// over separate layouts.
void FilterToolbar::addGroupAndFilterWidgets() { addGroupAndFilterWidgets(layout, layout); }

void FilterToolbar::addGroupAndFilterWidgets(QBoxLayout* groups, QBoxLayout* filters) {
    // An empty label leads each row, separating it from what precedes it.
    groups->addWidget(new QLabel(this));
    groups->addWidget(new QLabel(tr("Groups:"), this));
    groups->addWidget(setupGroupsCombo());
    if (!hideButtons) {
        groups->addWidget(addGroupButton);
        groups->addWidget(removeGroupButton);
        groups->addWidget(editGroupButton);
    }
    filters->addWidget(new QLabel(this));
    filters->addWidget(new QLabel(tr("Filters:"), this));
    filters->addWidget(setupFiltersCombo());
    if (!hideButtons) {
        filters->addWidget(addFilterButton);
        filters->addWidget(removeFilterButton);
        filters->addWidget(editFilterButton);
    }
}
