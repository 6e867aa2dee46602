#pragma once

#include "receditors/ChanMetaWidget.h"

#include <QSet>

class QPushButton;

// Electric dipoles of a CSAMT recording: station, length and polarity; only the polarity is
// edited here.
class CsamtElecMetaWidget : public ChanMetaWidget {
    Q_OBJECT
public:
    explicit CsamtElecMetaWidget(QWidget* parent = nullptr);

    // True when every enabled dipole has a length above 0.
    bool validateELines() const;

public slots:
    void hideEditStations();

signals:
    void stationDataChanged(QSet<QString> chanTags);
    void stationPolarityChanged(QString tag);
    void openProjectSettingsRequested();

protected:
    QList<Field> fields() const override;
    bool servesRecording(RecordingType type) const override { return type == REC_TYPE_CSAMT; }
    int channelType() const override { return 0; }
    void valueEdited(const QString& tag, const Field& field) override;

private:
    QPushButton* editStationsBtn = nullptr;
};
