#pragma once

#include "plots/ChannelDataViewMode.h"
#include "plots/FreqRangeStruct.h"

#include <QMap>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <vector>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class StackedTsReader;
class TimerSingleSlider;
class VtTimeSeriesPlot;

// The stacked time series of CSAMT, JEX and TDEM recordings, stack by stack, as time series or
// spectra: all enabled channels of one recording, or channels of several recordings aligned on a
// common first stack. Reads on the GUI thread. Deletes itself when closed, and when a load fails.
class StackedTsViewer : public QWidget {
    Q_OBJECT
public:
    StackedTsViewer(FreqRangeStruct range, ChannelDataViewMode mode, QWidget* parent = nullptr);
    ~StackedTsViewer() override;

    FreqRangeStruct range() const { return m_range; }
    ChannelDataViewMode mode() const;
    QPersistentModelIndex recording() const { return recIndex; }

    // Throw VtException; a failed load deletes the window before the exception goes on.
    void loadRecording(const QPersistentModelIndex& recording);
    void loadRecordings(QList<QPersistentModelIndex> channels);

    QString getStackedTsFilepath(const QPersistentModelIndex& recording, int channel) const;
    QString getElecChanMetadata(int row) const;
    QString getMagChanMetadata(int row) const;
    double getFreqAtIndex(unsigned int stack) const;

    unsigned currentStack() const { return curStack; }
    unsigned stackCount() const { return numStacks; }
    int stackOffset(const QString& key) const { return offsets.value(key, 0); }
    const QMap<QString, std::vector<double>>& shownSamples() const { return lastSamples; }
    const QVector<double>& shownTimeAxis() const { return timeAxis; }

public slots:
    void refresh();

private:
    void doLoadRecording(const QPersistentModelIndex& recording);
    void doLoadRecordings(const QList<QPersistentModelIndex>& channels);
    void checkRecordingsStackDetails();
    void updateUIElements();
    void initConnections();
    void setStackRange();
    void showTooltip();
    QModelIndex channelAt(int row, int column) const;

    VtTimeSeriesPlot* plot = nullptr;
    QPersistentModelIndex recIndex;
    QString limitingChannel;
    unsigned curStack = 1;
    unsigned numStacks = 0;
    QMap<QString, int> offsets;
    QMap<QString, StackedTsReader*> readers;
    TimerSingleSlider* slider = nullptr;
    QTimer coalescingTimer;
    QComboBox* modeBox = nullptr;
    bool refreshPending = false;
    QVector<double> timeAxis;
    bool multiRecording = false;
    QDateTimeEdit* startTimeBox = nullptr;
    QLineEdit* freqBox = nullptr;
    QLabel* countLabel = nullptr;
    QLabel* rateLabel = nullptr;
    QSpinBox* stackBox = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* prevButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QMap<QString, std::vector<double>> lastSamples;
    FreqRangeStruct m_range;
};
