#pragma once

#include "plots/ChannelDataViewMode.h"
#include "plots/FreqRangeStruct.h"

#include <QDateTime>
#include <QMap>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class RDK712DecTSReadersContainer;
class TimerSingleSlider;
class VtChannel;
class VtTimeSeriesPlot;

// Recorded time series of MT recordings, one chunk at a time, as time series or spectra: all enabled
// channels of one recording, or channels of several recordings over their common time span.
// Reads on the GUI thread. Deletes itself when closed, and when a load fails.
class VtChannelDataViewer : public QWidget {
    Q_OBJECT
public:
    VtChannelDataViewer(FreqRangeStruct range, ChannelDataViewMode mode, QWidget* parent = nullptr);
    ~VtChannelDataViewer() override;

    FreqRangeStruct range() const { return m_range; }
    ChannelDataViewMode mode() const;
    QPersistentModelIndex recording() const { return recIndex; }
    double getTimeslotLength() const;

    // What the last chunk handed to the plot: samples by channel key and their common time axis.
    const QMap<QString, std::vector<double>>& shownSamples() const { return lastSamples; }
    const QVector<double>& shownTimeAxis() const { return timeAxis; }

    // The power-line filter of one chunk: table A at 150 Hz, table B otherwise; the result is
    // (taps - 1) samples shorter than the input, empty when the input is shorter than the taps.
    static std::vector<double> filterPowerline(const std::vector<double>& samples, int rate);
    static const std::vector<double>& powerlineTaps(int rate);

public slots:
    // Throw VtException; a failed load deletes the window before the exception goes on.
    void loadRecording(const QPersistentModelIndex& index);
    void loadRecordings(QList<QPersistentModelIndex> chanIdxList);
    void refresh();
    void moveTimeslot(bool forward);
    void processTimeSliderRelease();
    void updateDateTime(QDateTime datetime);
    void decComboIndexChanged(int index);
    void disableToolbar(bool entered);
    void updateOnDecLvlIdxChange(int index, bool doRefresh = true);

private:
    enum class Ask { Refresh, Slider, Move };

    void doLoadRecording(const QPersistentModelIndex& index);
    void doLoadRecordings(const QList<QPersistentModelIndex>& chanIdxList);
    void finishLoading();
    void addChannel(const QModelIndex& chan, const QString& key);
    QMap<QString, QString> describe(const QMap<QString, std::shared_ptr<VtChannel>>& channels, bool electric) const;
    uint32_t setupK712Common();
    void setupForRawK712();
    void setupForDecimatedK712();
    // Opens every channel's readers of the decimated levels, reading `seconds` at a time; the
    // file prefix of the last channel opened.
    std::string openDecimatedReaders(unsigned seconds);
    QDateTime toUtc(int64_t secs) const;
    QDateTime verifyDateTime(const QDateTime& dt) const;
    uint32_t segmentedStartTime() const;
    uint32_t findClosestDecimatedK712Timestamp(int64_t t) const;
    void parseRawDataK712();
    void parseDecimatedDataK712();
    void populateData(const QMap<QString, std::vector<double>>& data);
    void fillTimeAxis(int64_t t, const QMap<QString, std::vector<double>>& data, int rate);
    bool isDecimated() const;
    int64_t chunkStart() const;
    int samplingRate() const;
    int64_t step() const;
    bool endTest(int64_t s) const;
    bool askLongChunk(Ask variant);

    const double defaultRawDuration = 14.0;
    const double defaultDecDuration = 60.0;
    double duration = 14.0;
    bool segmented = false;
    bool multiRecording = false;
    uint32_t recStart = 0;
    uint32_t recStop = 0;
    uint32_t dataStart = 0;
    uint32_t endLimit = 0;
    uint32_t shownStart = 0;
    QPersistentModelIndex recIndex;

    QComboBox* modeBox = nullptr;
    QComboBox* dataTypeBox = nullptr;
    QAction* dataTypeLabelAction = nullptr;
    QAction* dataTypeBoxAction = nullptr;
    QLabel* sampleRateLabel = nullptr;
    QDateTimeEdit* startTimeBox = nullptr;
    QLabel* durationLabel = nullptr;
    QDoubleSpinBox* durationBox = nullptr;
    QAction* durationBoxAction = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* prevButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QLabel* stopLabel = nullptr;
    TimerSingleSlider* slider = nullptr;
    QComboBox* powerLineBox = nullptr;
    bool powerLineFilterOn = false;
    bool waitCursorSet = false;

    static constexpr int RecordLengthRole = Qt::UserRole + 1;     // 257
    static constexpr int SampleRateRole = Qt::UserRole + 2;       // 258
    static constexpr int DecimationPeriodRole = Qt::UserRole + 4; // 260
    static constexpr int SegmentedRole = Qt::UserRole + 5;        // 261

    QMap<QString, RDK712DecTSReadersContainer*> containers;
    // The read length the containers were opened with: a container passes a new length to its
    // first continuous level only, so a chunk of another length opens them again.
    unsigned containersReadSeconds = 0;
    QMap<QString, std::shared_ptr<VtChannel>> eChannels;
    QMap<QString, std::shared_ptr<VtChannel>> otherChannels;
    QVector<double> timeAxis;
    QMap<QString, std::vector<double>> lastSamples;
    QTimer toolbarTimer;
    VtTimeSeriesPlot* plot = nullptr;
    FreqRangeStruct m_range;
};
