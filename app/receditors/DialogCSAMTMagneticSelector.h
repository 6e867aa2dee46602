#pragma once

#include <QDialog>
#include <QPersistentModelIndex>

class QComboBox;
class QDialogButtonBox;
class RecordingProxyModel;
class SensorProxyModel;

// Chooses the recording and magnetic channel that give a CSAMT recording its magnetic field.
// OK is enabled only while a channel is chosen.
class DialogCSAMTMagneticSelector : public QDialog {
    Q_OBJECT
public:
    DialogCSAMTMagneticSelector(RecordingProxyModel* model, QPersistentModelIndex recording,
                                SensorProxyModel* sensors, const QString& projectPath, QWidget* parent = nullptr);

    QString getRecSourceId() const;
    // Chooses a recording and channel as the user would.
    void select(const QString& recordingId, const QString& tag);

    QString selectedChannel;

private:
    void fillChannels();

    RecordingProxyModel* model;
    QComboBox* recordings;
    QComboBox* channels;
    QDialogButtonBox* buttons;
};
