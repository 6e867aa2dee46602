#pragma once

#include <QDialog>
#include <QPersistentModelIndex>
#include <QStringList>

#include <memory>

namespace Ui {
class DialogJEXSelector;
}
class MapTimelineController;
class ProcSetupProxyModel;
class RecordingFilterLayer;
class RecordingProxyModel;
class Timeline;

// Assigns to a TDEM recording the JEX (transmitter-current) recording whose transmitter values
// its processing uses: offers the JEX recordings the project found overlapping it in time,
// with them and the TDEM recording on a timeline and a map.
class DialogJEXSelector : public QDialog {
    Q_OBJECT
public:
    DialogJEXSelector(RecordingProxyModel* library, QPersistentModelIndex tdemRecording, const QString& projectFolder,
                      QWidget* parent = nullptr);
    ~DialogJEXSelector() override;

    // Unique id of the chosen recording; empty when none is chosen.
    QString getRecSourceId() const;
    // Restricts the list to the TDEM recording's overlapping JEX recordings; false when it has none.
    bool linkJEXRec();

    Timeline* timeline() const { return timelineView; }

public slots:
    void assignedTxChanged(int row);
    void mapSelectionChanged(QPersistentModelIndex source_idx);

private:
    void firstMapUpdate();
    int candidateRow(const QString& id) const;

    std::unique_ptr<Ui::DialogJEXSelector> ui;
    std::unique_ptr<RecordingProxyModel> recordings;
    ProcSetupProxyModel* candidates = nullptr;
    QPersistentModelIndex tdemRecording;
    QPersistentModelIndex chosenRecording;
    MapTimelineController* controller = nullptr;
    bool mapInitialised = false;
    std::unique_ptr<RecordingFilterLayer> filterLayer;
    QStringList identifiers;
    Timeline* timelineView = nullptr;
};
