#pragma once

#include "filters/FilterToolbar.h"

class ListEditor;
class RecordingFilterLayer;
class RecordingFilterModel;
class RecordingFilterProxyModel;
class SensorProxyModel;

// The filter toolbar above the recording library: a station search, the saved groups and the
// saved user filters of the project folder. Each choice is announced as a RecordingFilterLayer*
// in a QVariant; the layers stay owned by the toolbar (the search layer) or its filter model.
class RecLibraryFilterToolbar : public FilterToolbar {
    Q_OBJECT

public:
    // recordingModel: the recording tree; only the display texts of columns 0 (unique id) and
    // 3 (station name) of its top-level rows are read. Neither model is owned.
    RecLibraryFilterToolbar(const QString& directory, SensorProxyModel* sensorModel,
                            QAbstractItemModel* recordingModel, bool hideButtons);
    ~RecLibraryFilterToolbar() override;

    QComboBox* setupGroupsCombo() override;
    QComboBox* setupFiltersCombo() override;

    // The group proxy, through which other views create groups of selected recordings.
    RecordingFilterProxyModel* groupProxy() const;
    RecordingFilterProxyModel* filterProxy() const;
    RecordingFilterModel* recordingFilterModel() const;

public slots:
    void searchSelectionChanged(QString newSearch) override;
    void addFilter() override;
    void removeFilter() override;
    void editFilter() override;
    void filterSelectionChanged() override;
    void addGroup() override;
    void removeGroup() override;
    void editGroup() override;
    void groupSelectionChanged() override;

public:
    void setupGroupListEditor(ListEditor& editor, bool existingGroup);

private:
    void setup();
    static QVariant layerAt(QAbstractItemModel* proxy, int row);
    // Makes a neighbouring entry current (which installs its layer) before the row and its
    // layer are deleted, so no receiver is left holding the deleted layer.
    static void removeCurrentRow(QComboBox* combo, QAbstractItemModel* proxy);

    SensorProxyModel* sensorModel;
    QAbstractItemModel* recordingModel;
    RecordingFilterLayer* searchLayer = nullptr;
};
