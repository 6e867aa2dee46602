#pragma once

#include <QVector>

// The plot layout of one processed result: one value per frequency in parallel series, all of
// the length of `frequencies` and in its order (component order XX, XY, YX, YY). A value a
// producer does not write stays NaN. The plot framework draws its graphs straight from these
// series, so the record must outlive the graphs made from it.
struct SiteGraphData {
    QVector<double> frequencies;                // Hz
    QVector<double> rhoXX, rhoXY, rhoYX, rhoYY; // apparent resistivity, ohm-metres
    QVector<double> rhoErrXX, rhoErrXY, rhoErrYX, rhoErrYY;
    QVector<double> phaseXX, phaseXY, phaseYX, phaseYY; // in the producer's phase unit
    QVector<double> phaseErrXX, phaseErrXY, phaseErrYX, phaseErrYY;
    QVector<double> impXX, impXY, impYX, impYY; // impedance magnitude
    QVector<double> impErrXX, impErrXY, impErrYX, impErrYY;
    QVector<double> tzxMag, tzxPhase;
    QVector<double> tzyMag, tzyPhase;
    QVector<double> tipperMag, tipperPhase;
    QVector<double> meanEPower, meanHPower; // CSAMT only
    bool tipperBlanked = false;             // the tipper series were replaced by NaN
};
