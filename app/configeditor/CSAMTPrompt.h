#pragma once

#include "configeditor/TechniquePrompt.h"

class CurrentCurveMan;

namespace Ui {
class CSAMTPrompt;
}

// "Prepare CSAMT": the field set-up of a CSAMT survey. The transmitter schedule is a range of
// the fixed frequency table of the local power line at 2, 4 or 8 frequencies per octave,
// single frequencies switched off in the schedule table; a transmitter that plans its current
// per frequency gets a second page for it.
class CSAMTPrompt : public TechniquePrompt {
    Q_OBJECT
public:
    // At most this many frequencies fit one schedule.
    static constexpr int kMaxFrequencies = 100;
    // The transmitter type whose current is planned per frequency.
    static constexpr int kCurrentPlannedTransmitter = 4;

    CSAMTPrompt(int baseSampleRate, QWidget* parent = nullptr);
    ~CSAMTPrompt() override;

    void populateConfigModel(ConfigTreeModel* model);

    const std::vector<double>& frequencies() const { return freqs; }
    // The records from the lowest to the highest slider, ascending.
    std::vector<txScheduleRecord_t> chosenRecords() const;
    const QVector<bool>& enabledMask() const { return mask; }

    void applyFreqsPerOctave();
    void updateTransmissionCycle();
    void toggleFreqErrorMsgVis(bool visible);

public slots:
    void accept() override;
    void refreshFreqSliders();
    void setMinFreqValue(int index);
    void setMaxFreqValue(int index);
    void updateButtonBar();
    void updateOkButtonStatus();
    void showFreqSchedule();

private:
    int low() const;
    int high() const;
    void rangeChanged();

    Ui::CSAMTPrompt* ui;
    CurrentCurveMan* currentCurve = nullptr;
    std::vector<double> freqs;
    std::vector<txScheduleRecord_t> records;
    QVector<bool> mask;
};
