#pragma once

#include "filters/FilterCriterion.h"

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class SensorProxyModel;
class VtInfoButton;

namespace Ui {
class DialogAdvRecordingLibraryFilter;
}

// Composes one saved filter of the recording library: a name and the criteria of the checked
// rows. Each row's check box enables the controls on its right; unchecked rows give nothing.
class DialogAdvRecordingLibraryFilter : public QDialog {
    Q_OBJECT

public:
    // sensorModel is the project's sensor list; never null.
    DialogAdvRecordingLibraryFilter(SensorProxyModel* sensorModel, QWidget* parent);
    ~DialogAdvRecordingLibraryFilter() override;

    void setSensorModel(SensorProxyModel* model);

    // As typed, blanks included.
    QString getFilterName() const;
    QList<FilterCriterion> getFilterCriterionList() const;
    // Puts a saved filter into the widgets of a freshly built dialog; rows no criterion names
    // keep their initial state, unknown criteria are logged and skipped.
    void loadFilter(const QString& name, const QList<FilterCriterion>& criteria);

    // The check of "Save": a name (blanks count) and text in every checked text row.
    bool validateUserInput();
    void checkSiteStatus();
    void checkRecTypeStatus();

private:
    void makeConnections();
    static void refreshInfoButton(VtInfoButton* button, const QString& text, bool warn, const QString& warning);
    static EvaluatorTypes evaluatorOf(const QComboBox* combo);
    static void selectItemWithData(QComboBox* combo, const QVariant& data);

    Ui::DialogAdvRecordingLibraryFilter* ui;
    SensorProxyModel* m_sensorModel = nullptr;
};
