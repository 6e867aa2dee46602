#pragma once

#include <QDialog>
#include <QPersistentModelIndex>

class RecordingProxyModel;
class VtEventFilter;

// Advanced TDEM processing settings of one recording.
class DialogAdvTDEMProcSettings : public QDialog {
    Q_OBJECT
public:
    DialogAdvTDEMProcSettings(RecordingProxyModel* model, QPersistentModelIndex recording, QWidget* parent = nullptr);

    void setEventFilter(VtEventFilter* filter) { eventFilter = filter; }

private:
    VtEventFilter* eventFilter = nullptr;
};
