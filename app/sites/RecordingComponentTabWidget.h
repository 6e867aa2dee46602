#pragma once

#include "common/ChannelProcessInfo.h"
#include "filters/PSiteType.h"
#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/base/UniversalCalibrationType.h"

#include <QMap>
#include <QWidget>

class RecordingDataItem;
class ViewCalButton;
namespace Ui {
class RecordingComponentTabWidget;
}

// One tab of the metadata viewer: a row per component above panels showing the recording of
// the selected row.
class RecordingComponentTabWidget : public QWidget {
    Q_OBJECT
public:
    RecordingComponentTabWidget(QMap<ProcessingComponents, RecordingDataItem*> recordings,
                                const QMap<ProcessingComponents, ChannelProcessInfo>& channels, PSiteType siteType,
                                int exScalSerial, int eyScalSerial, QWidget* parent = nullptr);
    ~RecordingComponentTabWidget() override;

    void populateTable();
    void addChannel(ProcessingComponents component);
    ViewCalButton* createViewCalBtn(const QString& calibrationFile, int serial, ProcessingComponents component);
    void setRecordingFromSelection(ProcessingComponents component);

    // Names from the library's tables; "Unknown" for a value without a row.
    static QString receiverName(int receiverType);
    static QString filterName(int filterType);

signals:
    void viewCalibrationRequest(int serial, UniversalCalibrationType calType);

private:
    int receiverTypeOf(ProcessingComponents component) const;

    QMap<ProcessingComponents, RecordingDataItem*> m_recordings;
    QMap<ProcessingComponents, ChannelProcessInfo> m_channels;
    PSiteType m_siteType;
    int m_exScalSerial;
    int m_eyScalSerial;
    Ui::RecordingComponentTabWidget* ui;
};
