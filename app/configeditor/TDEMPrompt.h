#pragma once

#include "configeditor/TechniquePrompt.h"

class WireModel;

namespace Ui {
class TDEMPrompt;
}

// "TDEM Config": the field set-up of a TDEM survey (transmission frequency, loop, wire and the
// common transmitter values), written as a one-frequency continuous schedule with every
// magnetic channel on the time-domain sensor.
class TDEMPrompt : public TechniquePrompt {
    Q_OBJECT
public:
    TDEMPrompt(int baseSampleRate, QWidget* parent = nullptr);
    ~TDEMPrompt() override;

    void populateConfigModel(ConfigTreeModel* model);
    // The one record written for the chosen transmission frequency.
    txScheduleRecord_t scheduleRecord() const;

public slots:
    // Warns when the transmission frequency does not divide the power-line frequency.
    void accept() override;

private:
    void applySerialRule(int serial);

    Ui::TDEMPrompt* ui;
    WireModel* wireModel = nullptr;
};
