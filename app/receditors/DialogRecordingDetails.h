#pragma once

#include "plots/LayoutMode.h"
#include "recordings/RecordingDetailsDataTypes.h"

#include <QDialog>
#include <QPersistentModelIndex>
#include <QStringList>

class RecordingDetailsInfos;
class RecordingProxyModel;

namespace Ui {
class DialogRecordingDetails;
}

// Details and statistics of one recording, read-only, on a scrollable page; opens the plot of
// a statistic when the page asks. Remembers its size and position.
class DialogRecordingDetails : public QDialog {
    Q_OBJECT
public:
    DialogRecordingDetails(RecordingProxyModel* model, QPersistentModelIndex recording, LayoutMode mode,
                           QWidget* parent = nullptr);
    ~DialogRecordingDetails() override;

    void openStatusIndicatorPlotDialog(RecordingDetailsDataTypes type, QStringList constellations);
    RecordingDetailsInfos* page() const { return m_page; }

private:
    void setup();
    void createInfosWidget();
    void loadSettings();
    void saveSettings();

    Ui::DialogRecordingDetails* ui;
    RecordingProxyModel* m_model;
    QPersistentModelIndex m_recording;
    RecordingDetailsInfos* m_page = nullptr;
    LayoutMode m_mode;
};
