#pragma once

#include "plots/LayoutMode.h"

#include <QDialog>
#include <QPersistentModelIndex>

class RecordingProxyModel;

// Details of one recording: receiver, timing and location, read-only.
class DialogRecordingDetails : public QDialog {
    Q_OBJECT
public:
    DialogRecordingDetails(RecordingProxyModel* model, QPersistentModelIndex recording, LayoutMode mode,
                           QWidget* parent = nullptr);
};
