#pragma once

#include "filters/FilterToolbar.h"
#include "filters/PSiteType.h"

class ListEditor;
class ProcessSiteSource;
class QCheckBox;
class QPushButton;

// The filter toolbar above the site tree of a processed-data tab: select-all, a site-name
// search, the tab's saved groups and filters, and the export button. It keeps no filter state:
// the models hold the groups and filters, and the signals tell the tab what to show
// (searchDataChanged: the text; groupDataChanged: the group's site ids as a QStringList;
// filterDataChanged: the chosen FilterData).
class ProcessSiteFilterToolbar : public FilterToolbar {
    Q_OBJECT

public:
    // groupModel is a ProcessGroupModel, filterModel a ProcessFilterModel; none is owned.
    ProcessSiteFilterToolbar(QAbstractItemModel* groupModel, QAbstractItemModel* filterModel,
                             ProcessSiteSource* dataModel, PSiteType siteType, bool hideButtons);

signals:
    void exportBtnClicked();
    void selectAllDataChanged(bool checkedAll);

public slots:
    void changeState(bool checked);
    void disableExportButton(bool disable);
    // Leaves the box unchecked; emits nothing.
    void disableSelectAllBox(bool state);

protected slots:
    void setupGroupListEditor(ListEditor& groupEditor, bool existingGroup = false);
    void checkBoxToggled(int state);
    void searchSelectionChanged(QString newSearch) override;
    void addFilter() override;
    void removeFilter() override;
    void editFilter() override;
    void filterSelectionChanged() override;
    void addGroup() override;
    void removeGroup() override;
    void editGroup() override;
    void groupSelectionChanged() override;

private:
    QVariant currentGroupSites() const;

    ProcessSiteSource* dataModel;
    const PSiteType siteType;
    QCheckBox* selectAllBox;
    QPushButton* exportButton;
};
