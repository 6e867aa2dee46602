#pragma once

#include "filters/FilterCriterion.h"
#include "plots/FreqRangeStruct.h"

#include <QDialog>
#include <QItemSelection>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringListModel>

namespace Ui {
class MultiChannelSelector;
}
class ChannelProxyModel;
class RecordingFilterLayer;
class RecordingProxyModel;
class Timeline;

// Gathers up to eight channels of several overlapping recordings of a project and opens them
// together in one time-series viewer.
class MultiChannelSelector : public QDialog {
    Q_OBJECT
public:
    static constexpr int MAX_CHANNELS = 8;

    MultiChannelSelector(RecordingProxyModel* model, QWidget* parent = nullptr);
    ~MultiChannelSelector() override;

    Timeline* timeline() const { return m_timeline; }
    ChannelProxyModel* channelProxy() const { return m_channelProxy; }
    RecordingProxyModel* recordingProxy() const { return m_recordingProxy; }
    // The checked channels in the order they were checked: the first decides the viewer.
    QList<QPersistentModelIndex> checkedChannels() const;

public slots:
    void checkedStateChanged(QPersistentModelIndex idx, Qt::CheckState checked);
    void viewChannelData();
    FreqRangeStruct getSignalRange();

private:
    void populateTimeline();
    QString getSelectedChanInfo(const QPersistentModelIndex& idx) const;
    QList<FilterCriterion> kindCriteria(const QModelIndex& channel) const;
    void clearChannelList();
    void showRecording(const QPersistentModelIndex& sourceIdx);
    void showSelectedRecording(const QItemSelection& selected);

    Ui::MultiChannelSelector* ui;
    QStringListModel m_selectedLabels;
    QList<QString> m_recordingIds;
    QList<QPersistentModelIndex> m_selectedChannels; // at the labels' positions
    RecordingProxyModel* m_recordingProxy = nullptr;
    ChannelProxyModel* m_channelProxy = nullptr;
    RecordingFilterLayer* m_layer = nullptr;
    Timeline* m_timeline = nullptr;
};
