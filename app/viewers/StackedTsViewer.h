#pragma once

#include "plots/ChannelDataViewMode.h"
#include "plots/FreqRangeStruct.h"

#include <QPersistentModelIndex>
#include <QWidget>

class QLabel;

// Viewer of a recording's stacked time series, in time-series or spectra mode. Deletes itself when closed.
class StackedTsViewer : public QWidget {
    Q_OBJECT
public:
    StackedTsViewer(FreqRangeStruct range, ChannelDataViewMode mode, QWidget* parent = nullptr);

    // Loads the recording, titles the window and shows it maximised.
    void loadRecording(const QPersistentModelIndex& recording);

    FreqRangeStruct range() const { return m_range; }
    ChannelDataViewMode mode() const { return m_mode; }
    QPersistentModelIndex recording() const { return m_recording; }

private:
    FreqRangeStruct m_range;
    ChannelDataViewMode m_mode;
    QPersistentModelIndex m_recording;
    QLabel* m_label = nullptr;
};
