#pragma once

#include <QDialog>
#include <QPersistentModelIndex>

#include <memory>

namespace Ui {
class DialogAdvTDEMProcSettings;
}
class RecordingProxyModel;
class VtEventFilter;

// The windows per decade of one TDEM recording's processing. Save writes the value into the
// recording model; the caller saves the recording.
class DialogAdvTDEMProcSettings : public QDialog {
    Q_OBJECT
public:
    DialogAdvTDEMProcSettings(RecordingProxyModel* model, QPersistentModelIndex recIdx, QWidget* parent = nullptr);
    ~DialogAdvTDEMProcSettings() override;

    void setEventFilter(VtEventFilter* filter);
    void applyEventFilter();

public slots:
    void accept() override;

private:
    std::unique_ptr<Ui::DialogAdvTDEMProcSettings> ui;
    RecordingProxyModel* model = nullptr;
    VtEventFilter* eventFilter = nullptr;
    QPersistentModelIndex recording;
};
