#pragma once

#include "receditors/RecordingDetailsInfos.h"
#include "recmeta/StatsFileReader.h"

#include <QStringList>

#include <vector>

class QLabel;
class QPushButton;
class QSignalMapper;
struct StatsChannelRecord;

namespace Ui {
class RecordingDetailsInfosMT;
}

// The details page of one recording: metadata, decimation or transmitter schedule, channel
// table and status indicators from the recording's "stats" file, which is read once when the
// page is built. Plot requests go to the DialogRecordingDetails that hosts the page.
class RecordingDetailsInfosMT : public RecordingDetailsInfos {
    Q_OBJECT
public:
    // Table columns.
    enum ColumnsHeaders { TagCol = 0, BoardSerialCol, ModelCol, FirmwareCol, SatCol, BadRecordsCol, LevelsCol };

    RecordingDetailsInfosMT(RecordingProxyModel* model, QPersistentModelIndex recording, QWidget* parent = nullptr);
    ~RecordingDetailsInfosMT() override;

    void populateUI() override;
    void loadData() override;
    QString getSelectedTag() const override { return m_selectedTag; }
    VariableStats getStatsForVariable(RecordingDetailsDataTypes type, bool perChannel) const override;
    RecordingDetailsPlotData getVariableForPlotting(RecordingDetailsDataTypes type, bool perChannel) const override;

    void updateChannelDetails();
    bool hasTimeSeriesLevels() const;
    void validateTableData();
    void validateDataOnCol(const QString& message, const ColumnsHeaders& column);

    const StatsFileReader& statsReader() const { return m_stats; }
    const QStringList& constellations() const { return m_constellations; }

public slots:
    void openStatusIndicatorPlotDialog(RecordingDetailsDataTypes plotType);
    void tagButtonClicked(QString tag);

private:
    void updateForNoStatsFile();
    void fillMetadata();
    void fillStackingInfo(int recordingType, int receiverType);
    void showTemperature(const VariableStats& s, bool hasLimit, double limit, double nominalHigh, QLabel* icon,
                         QLabel* help);
    void loadTemperatureStatus();
    void loadCpuTemperatureStatus();
    void loadBatteryStatus();
    void loadGPSData();
    void loadSatelliteStatus();
    void setIndicator(QLabel* icon, const QString& pixmap, const QString& toolTip = QString());
    QPushButton* addTableButton(int row, int column, const QString& text, const QString& tag,
                                RecordingDetailsDataTypes type);

    // The channel records that per-channel or first-channel statistics read, and the number
    // of steps (records with a channel record of the same step).
    const std::vector<StatsChannelRecord>& chosenChannel(bool perChannel, std::size_t& steps) const;
    QVariant recordingValue(int column, int role = Qt::DisplayRole) const;

    Ui::RecordingDetailsInfosMT* ui;
    QSignalMapper* m_tagMapper = nullptr;
    QString m_selectedTag;
    StatsFileReader m_stats;
    QStringList m_constellations;
};
