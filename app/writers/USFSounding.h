#pragma once

#include <QDate>
#include <QString>

#include <vector>

// One TDEM sounding as the USF file holds it: one workbench of one TDEM site.
struct USFSounding {
    QString name; // site and workbench name
    bool offsetLoop = false; // receiver away from the loop centre
    QDate date;              // recording start, UTC
    bool hasLocation = false;
    double longitude = 0.0, latitude = 0.0, elevation = 0.0;
    double loopLength = 0.0, loopWidth = 0.0; // metres
    double coilArea = 0.0;                    // receiver area, square metres
    double loopTurns = 1.0;
    double current = 0.0;   // amperes
    double frequency = 0.0; // transmitter base frequency of the stacked file, Hz
    double rampTime = 0.0;  // seconds
    double timeDelay = 0.0; // seconds
    std::vector<double> times;    // gate centres, seconds
    std::vector<double> voltages; // decay per receiver area, V/m2
    std::vector<double> errors;   // standard deviation of the decay, same unit
};
