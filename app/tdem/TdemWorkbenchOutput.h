#pragma once

#include <QVector>

// The results of one stack-rejection workbench of a TDEM site. The per-stack series do not
// depend on the mask, so workbench records share one copy of them (QVector's implicit sharing).
struct TdemWorkbenchOutput {
    QVector<double> rxWaveformTime; // s
    QVector<double> rxWaveform;     // V
    QVector<double> decayTimeMs;    // gate centres
    QVector<double> decay;          // per m^2 of receiver area
    QVector<double> decayStdev;
    QVector<double> resistivity; // ohm m
    QVector<double> resistivityStdev;
    QVector<QVector<double>> stackDecays;    // every stack of the file, per m^2
    QVector<QVector<double>> stackWaveforms; // every stack of the file

    void clear() {
        rxWaveformTime.clear();
        rxWaveform.clear();
        decayTimeMs.clear();
        decay.clear();
        decayStdev.clear();
        resistivity.clear();
        resistivityStdev.clear();
        stackDecays.clear();
        stackWaveforms.clear();
    }
};
