#pragma once

#include "common/ProcParams.h"
#include "setup/ProcSetupFilter.h"

#include <QDialog>
#include <QList>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QStringListModel>

class CalibrationModel;
class ChannelProxyModel;
class ProcSetupProxyModel;
class RecordingFilterLayer;
class RecordingModel;
class RecordingProxyModel;
class Timeline;
class QItemSelection;
namespace Ui {
class MultiSitePNT;
}

// Sets up one parallel noise test over channels of several MT recordings made at the same time:
// channels, site name, time frame and whether magnetic channels are calibrated.
class MultiSitePNT : public QDialog {
    Q_OBJECT
public:
    MultiSitePNT(RecordingModel* recordings, CalibrationModel* calibrations, QWidget* parent = nullptr);
    ~MultiSitePNT() override;

    // The result, filled by Process.
    ProcParams params;

    // The label of a checked channel (a channel row of the set-up proxy).
    QString getSelectedChanInfo(const QPersistentModelIndex& channel) const;
    // Fills `params` from the checked channels; throws VtException when a recording's
    // metadata copy cannot be read.
    void collectParams();

    ProcSetupProxyModel* setupProxy() const { return m_setupProxy; }
    ChannelProxyModel* channelProxy() const { return m_channelProxy; }
    Timeline* timeline() const { return m_timeline; }
    Ui::MultiSitePNT* form() const { return ui; }
    const QStringList& selectedRecordingIds() const { return m_selectedRecordingIds; }

public slots:
    void checkedStateChanged(QPersistentModelIndex idx, Qt::CheckState checked);
    void buttonNextClicked();
    void buttonPreviousClicked();
    void processNameChanged(QString newProcName);

private:
    void populateTimeline();
    void showRecording(const QPersistentModelIndex& sourceIdx);
    void clearChannelList();
    void showSelectedRecording(const QItemSelection& selected);
    QModelIndex recordingOf(const QModelIndex& channel) const;

    Ui::MultiSitePNT* ui;
    Timeline* m_timeline = nullptr;
    CalibrationModel* m_calibrations;
    RecordingProxyModel* m_recordingProxy = nullptr;
    RecordingFilterLayer* m_mtLayer = nullptr;
    ProcSetupProxyModel* m_setupProxy = nullptr;
    ChannelProxyModel* m_channelProxy = nullptr;
    // One entry per row of the selected-channel list: the channel and its recording's id.
    QList<QPersistentModelIndex> m_selectedChannels;
    QStringList m_selectedRecordingIds;
    QStringListModel m_selectedChans;
    ProcSetupFilter m_filter;
};
