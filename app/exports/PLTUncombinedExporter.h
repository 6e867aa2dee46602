#pragma once

#include "vtlib/engine/MTOutParams.h"

#include <QString>

#include <functional>
#include <map>
#include <vector>

struct ProcmetaData;

// Writes the stored (uncombined) MT results of one workbench as a PLT file: the header, the
// information block, the measurement layout and one value block per quantity, frequencies from
// the highest. Amplitude spectra are not part of this form. Runs on the export worker thread.
class PLTUncombinedExporter {
public:
    // A frequency is dropped when both members of one of these pairs are missing: phases xy/yx,
    // resistivities xy/yx, impedance variances xx/xy and yx/yy, phase errors and resistivity
    // errors xy/yx.
    PLTUncombinedExporter(std::map<double, MTOutParams> results, const ProcmetaData& metadata, QString infoBlock,
                          double rotation);

    // Written under a temporary name, UTF-8, and put in place only once complete. Throws
    // VtException (type 15) when the file cannot be written; an earlier file then stays.
    void save(QString path);
    QString text();

    QString getHeader();
    QString getDefineMEAS() const;
    QString getXYOffsets() const;
    QString getMeasurementsForMTSounding() const;
    QString getMTSect() const;
    QString getDynamicResultsForMeasurements() const;
    QString getFrequencies() const;
    QString getImpedanceRotationAngles() const;
    QString getImpedance() const;
    QString getResistivityRotationAngles() const;
    QString getApparentResistivitiesAndPhases() const;
    QString getAmplitudeSpectraAndSignalNoise() const;
    QString getTipperParameters() const;
    QString getStrikeSkewAndEllipticityParameters() const;

private:
    using Quantity = std::function<double(const MTOutParams&)>;
    // One value block of the quantity, frequencies from the highest.
    QString block(const QString& label, const Quantity& quantity) const;

    std::map<double, MTOutParams> results;
    const ProcmetaData& metadata;
    QString infoBlock;
    double rotation;
    int frequencyCount = 0;
    QString latitude, longitude, elevation;
};
