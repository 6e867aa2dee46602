#pragma once

#include "filters/ToolbarMode.h"

#include <QToolBar>
#include <QVariant>

class QAbstractItemModel;
class QBoxLayout;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class VtComboBox;
class VtLineEdit;

// The common base of the filter toolbars: a search line, a group and a filter combo, buttons to
// add, remove and edit groups and filters, and the signals that announce a new search, group or
// filter. Subclasses decide what these are and place the widgets in `layout`.
class FilterToolbar : public QToolBar {
    Q_OBJECT

public:
    FilterToolbar(ToolbarMode mode, bool hideButtons);

    int getCurrentGroupIdx() const;
    int getCurrentFilterIdx() const;
    // A negative index, or one past the combo's entries, changes nothing.
    void setCurrentGroupIdx(int index);
    void setCurrentFilterIdx(int index);

    VtLineEdit* setupSearchEdit();
    // Call once, after both combos exist.
    void setupBaseConnections();

    static constexpr int SEARCH_TIMEOUT_MS = 700;

public slots:
    virtual void addFilter() = 0;
    virtual void removeFilter() = 0;
    virtual void editFilter() = 0;
    virtual void addGroup() = 0;
    virtual void removeGroup() = 0;
    virtual void editGroup() = 0;
    virtual void searchSelectionChanged(QString newSearch) = 0;
    // Edit and remove are off for the first entry (no filter) and when there is none.
    virtual void filterSelectionChanged();
    virtual void groupSelectionChanged();

public:
    // Made once with the group (filter) model; asking again gives the same combo.
    virtual QComboBox* setupGroupsCombo();
    virtual QComboBox* setupFiltersCombo();

signals:
    void searchDataChanged(QVariant searchData);
    void groupDataChanged(QVariant groupData);
    void filterDataChanged(QVariant userFilterData);

protected:
    // Adds, left to right: a spacer label, "Groups:", the group combo and its buttons, a spacer
    // label, "Filters:", the filter combo and its buttons (no buttons when they are hidden).
    void addGroupAndFilterWidgets();
    // The same, the group part into `groups` and the filter part into `filters`.
    void addGroupAndFilterWidgets(QBoxLayout* groups, QBoxLayout* filters);

    QAbstractItemModel* groupModel = nullptr;
    QAbstractItemModel* filterModel = nullptr;
    QAbstractItemModel* layerModel = nullptr;

    QPushButton* addFilterButton;
    QPushButton* removeFilterButton;
    QPushButton* editFilterButton;
    QPushButton* addGroupButton;
    QPushButton* removeGroupButton;
    QPushButton* editGroupButton;

    VtComboBox* filterCombo = nullptr;
    VtComboBox* groupCombo = nullptr;
    QHBoxLayout* layout;

    const ToolbarMode mode;
    const bool hideButtons;

private:
    QPushButton* makeButton(const QString& icon, const QString& toolTip, bool enabled);
    VtComboBox* makeCombo(QAbstractItemModel* model);
};
