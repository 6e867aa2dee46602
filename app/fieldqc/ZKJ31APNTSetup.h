#pragma once

#include <QDialog>
#include <QPersistentModelIndex>
#include <QStringList>

class ProcSetupProxyModel;
class RecordingProxyModel;
struct ProcParams;

namespace Ui {
class ZKJ31APNTSetup;
}

// Set-up of a parallel white-noise test of a test-jig recording: two to seven of its electric
// channels E1 to E8 become the components of one processing record.
class ZKJ31APNTSetup : public QDialog {
    Q_OBJECT
public:
    // `recording` is an index of `model`.
    ZKJ31APNTSetup(RecordingProxyModel* model, const QPersistentModelIndex& recording, QWidget* parent = nullptr);
    ~ZKJ31APNTSetup() override;

    // The record of the ticked channels, in tag order; sorts the selection. Reading the recording's
    // metadata may throw VtException.
    ProcParams getProcParams();

    QStringList selection() const { return m_selected; }

public slots:
    void channelCheckstateToggled();

private:
    Ui::ZKJ31APNTSetup* ui;
    RecordingProxyModel* m_model;
    QPersistentModelIndex m_recording;
    ProcSetupProxyModel* m_setupProxy;
    QStringList m_selected;
};
