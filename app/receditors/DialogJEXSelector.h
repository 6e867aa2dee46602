#pragma once

#include <QDialog>
#include <QPersistentModelIndex>

class QComboBox;
class RecordingProxyModel;

// Assigns a transmitter (JEX) recording to a TDEM recording.
class DialogJEXSelector : public QDialog {
    Q_OBJECT
public:
    DialogJEXSelector(RecordingProxyModel* model, QPersistentModelIndex recording, const QString& projectPath,
                      QWidget* parent = nullptr);

    // Empty when no transmitter recording is chosen.
    QString getRecSourceId() const;

private:
    QComboBox* recordings;
};
