#pragma once

#include <QDialog>
#include <QPersistentModelIndex>

#include <memory>

namespace Ui {
class DialogCSAMTMagneticSelector;
}
class MapTimelineController;
class ProcSetupProxyModel;
class RecordingFilterLayer;
class RecordingProxyModel;
class SensorProxyModel;
class Timeline;

// Chooses the recording and magnetic channel whose field a CSAMT recording is processed with:
// the recording itself or a CSAMT recording made at the same time with a compatible receiver,
// shown on a timeline and a map. Save is enabled only while a channel is chosen.
class DialogCSAMTMagneticSelector : public QDialog {
    Q_OBJECT
public:
    DialogCSAMTMagneticSelector(RecordingProxyModel* library, QPersistentModelIndex csamtRecording,
                                SensorProxyModel* sensors, const QString& projectFolder, QWidget* parent = nullptr);
    ~DialogCSAMTMagneticSelector() override;

    // Unique id of the chosen source recording; empty when none is current.
    QString getRecSourceId() const;
    QString getSelectedChanTag() const { return selectedChannel; }
    // Restricts the list to compatible recordings and fills the schedule warning.
    void findIntersectedRecs();

    Timeline* timeline() const { return timelineView; }

    // The chosen channel's tag, empty while none is chosen.
    QString selectedChannel;

public slots:
    void sourceRecChanged(int row);
    void mapSelectionChanged(QPersistentModelIndex source_idx);
    void selectedChanChanged(QString chanTag);

private:
    void firstMapUpdate();
    void setTimeFrame(int scheduleCount);

    std::unique_ptr<Ui::DialogCSAMTMagneticSelector> ui;
    std::unique_ptr<RecordingProxyModel> recordings;
    ProcSetupProxyModel* candidates = nullptr;
    MapTimelineController* controller = nullptr;
    QPersistentModelIndex csamtRecording;
    QPersistentModelIndex sourceRecording;
    bool mapInitialised = false;
    std::unique_ptr<RecordingFilterLayer> csamtLayer;
    Timeline* timelineView = nullptr;
};
