/*
 * Turns the per-frequency MT results of one workbench into PLT text and saves it. The constructor
 * drops frequencies whose paired results are both missing and then fixes frequencyCount, which
 * both NFREQ entries use. Every value block walks the ascending map from its last key to its
 * first, so values run from the highest frequency down and line up with the frequency block.
 * text() calls the section writers in file order, and getHeader must run before getXYOffsets
 * because it stores the reference coordinates that getXYOffsets prints. Angles held in radians are
 * written in degrees.
 */
#include "exports/PLTUncombinedExporter.h"

#include "common/WriterFile.h"
#include "procmeta/ProcmetaData.h"
#include "writers/PLTHeader.h"
#include "writers/ResultHeaderFields.h"
#include "writers/ValueBlockWriter.h"

#include <QtMath>

#include <cmath>

namespace {
// This is 180/π, so multiplying radians by it gives degrees; for example, 0.5 rad becomes about
// 28.65°.
constexpr double radToDeg = 57.29577951308232;

// Only the case where both values are NaN returns true, so one present value keeps the pair; for
// example, phsXY NaN with phsYX 0.5 returns false.
bool bothMissing(double a, double b) {
    return qIsNaN(a) && qIsNaN(b);
}
} // namespace

PLTUncombinedExporter::PLTUncombinedExporter(std::map<double, MTOutParams> results_, const ProcmetaData& metadata_,
                                             QString infoBlock_, double rotation_)
    : results(std::move(results_)), metadata(metadata_), infoBlock(std::move(infoBlock_)), rotation(rotation_) {
    // erase returns the iterator after the removed entry, so each pass advances either by that or
    // by std::next, never both.
    for (auto it = results.begin(); it != results.end();) {
        const TensorResults& t = it->second.tensor;
        // The diagonal resistivities and phases are not asked for: stored legacy results never
        // carry them, and every one of their frequencies would be dropped.
        const bool drop = bothMissing(t.phsXY, t.phsYX) || bothMissing(t.rhoXY, t.rhoYX) ||
                          bothMissing(t.varZxx, t.varZxy) || bothMissing(t.varZyx, t.varZyy) ||
                          bothMissing(t.varPhsXY, t.varPhsYX) || bothMissing(t.varRhoXY, t.varRhoYX);
        it = drop ? results.erase(it) : std::next(it);
    }
    // The count is taken after the drops, so NFREQ matches the number of values in every block.
    frequencyCount = int(results.size());
}

// Each value is quantity applied to one frequency's result, and reverse iteration over the
// ascending map puts the highest frequency first; for example, keys 0.1, 1 and 10 yield values for
// 10, then 1, then 0.1.
QString PLTUncombinedExporter::block(const QString& label, const Quantity& quantity) const {
    std::vector<double> values;
    values.reserve(results.size());
    for (auto it = results.rbegin(); it != results.rend(); ++it)
        values.push_back(quantity(it->second));
    return ValueBlockWriter::write(label, values, 3);
}

QString PLTUncombinedExporter::getHeader() {
    // Besides returning the header text, this keeps the latitude, longitude and elevation strings
    // that getXYOffsets prints; before the first call they are empty.
    const ResultHeaderFields fields = ResultHeaderFields::from(metadata);
    latitude = fields.latitude;
    longitude = fields.longitude;
    elevation = fields.elevation;
    return PLTHeader::write(fields);
}

QString PLTUncombinedExporter::getDefineMEAS() const {
    return ">=DEFINEMEAS\n\n"
           "    MAXCHAN=7\n"
           "    MAXRUN=999\n"
           "    MAXMEAS=7\n"
           "    UNITS=M\n"
           "    REFTYPE=CART\n\n";
}

QString PLTUncombinedExporter::getXYOffsets() const {
    // The coordinates printed here are the ones stored by getHeader, so this section is only
    // filled once getHeader has run.
    return ">!****THE X,Y OFFSETS ARE RELATIVE TO THIS REFERENCE****!\n"
           "    REFLAT=" +
           latitude + "\n    REFLONG=" + longitude + "\n    REFELEV=" + elevation + "\n\n";
}

QString PLTUncombinedExporter::getMeasurementsForMTSounding() const {
    // The channel map's own entries, without substituting equivalent channels.
    const double hxAzimuth = metadata.channels.value(Hx).azimuth;
    const double rxAzimuth = metadata.channels.value(Rx).azimuth;
    // The azimuth is written with six significant digits; for example, 12.3456789 prints as
    // 12.3457.
    const QString hx = QString::number(hxAzimuth, 'g', 6);
    // Ex and Ey go through getChannelInfo, unlike Hx and Rx, which are read straight from the
    // channel map above.
    const ChannelInfo ex = metadata.getChannelInfo(Ex).channelInfo;
    const ChannelInfo ey = metadata.getChannelInfo(Ey).channelInfo;
    // Lengths get one fixed decimal; for example, a dipole half-length of 50 prints as 50.0.
    const auto len = [](double v) { return QString::number(v, 'f', 1); };

    QString text = ">!****DEFINE MEASUREMENTS FOR MT SOUNDING****!\n";
    text += ">HMEAS ID=1.000 CHTYPE=HX X=1 Y=1 AZM=" + hx + " ACQCHAN=CH3\n";
    // The HY line carries the Hx azimuth.
    text += ">HMEAS ID=2.000 CHTYPE=HY X=-1 Y=1 AZM=" + hx + " ACQCHAN=CH4\n";
    text += ">HMEAS ID=3.000 CHTYPE=HZ X=-1 Y=-1 AZM=0 ACQCHAN=CH5\n";
    text += ">EMEAS ID=4.000 CHTYPE=EX X=" + len(ex.dipoleLengthPositive) + " Y=-0.1 X2=-" +
            len(ex.dipoleLengthNegative) + " Y2=0.1 ACQCHAN=CH1\n";
    text += ">EMEAS ID=5.000 CHTYPE=EY X=-0.1 Y=" + len(ey.dipoleLengthPositive) + " X2=0.1 Y2=-" +
            len(ey.dipoleLengthNegative) + " ACQCHAN=CH2\n";
    // IDs 6 and 7 are the reference channels in both branches and match RX=6 and RY=7 of the
    // dynamic defaults. With a magnetic reference they are H channels at the Rx azimuth; otherwise
    // they are E channels of unit length.
    if (metadata.referenceType == REFERENCE_MAGNETIC) {
        // Format 'g' with precision -1 gives the shortest form, so 1.0 prints as 1 and an azimuth
        // of 90 as 90.
        text += QString(">HMEAS ID=6.000 CHTYPE=HX X=1 Y=%1 AZM=%2 ACQCHAN=CH6\n")
                    .arg(1.0, 0, 'g', -1)
                    .arg(rxAzimuth, 0, 'g', -1);
        text += QString(">HMEAS ID=7.000 CHTYPE=HY X=-1 Y=%1 AZM=%2 ACQCHAN=CH7\n")
                    .arg(1.0, 0, 'g', -1)
                    .arg(rxAzimuth, 0, 'g', -1);
    } else {
        const QString one = len(1.0);
        text += ">EMEAS ID=6.000 CHTYPE=EX X=" + one + " Y=-0.1 X2=-" + one + " Y2=0.1 ACQCHAN=CH1\n";
        text += ">EMEAS ID=7.000 CHTYPE=EY X=-0.1 Y=" + one + " X2=0.1 Y2=-" + one + " ACQCHAN=CH2\n";
    }
    text += "\n";
    return text;
}

QString PLTUncombinedExporter::getMTSect() const {
    // The section ID is the processed site name followed by " PLT", in quotes, and NFREQ is the
    // count left after the constructor's drops.
    return ">=MTSECT\n\nSECTID=\"" + metadata.processedSiteName + " PLT\"\nNFREQ=" + QString::number(frequencyCount) +
           "\n\n";
}

QString PLTUncombinedExporter::getDynamicResultsForMeasurements() const {
    return ">!****SET DYNAMIC DEFAULTS FOR MEASUREMENTS ****!\n"
           "HX=1.000\nHY=2.000\nHZ=3.000\nEX=4.000\nEY=5.000\nRX=6.000\nRY=7.000\n\n";
}

QString PLTUncombinedExporter::getFrequencies() const {
    const QString n = QString::number(frequencyCount);
    QString text = ">!****FREQUENCIES****!\n";
    std::vector<double> values;
    // The order is the same descending order block() uses, so frequency k here lines up with value
    // k in every later block.
    for (auto it = results.rbegin(); it != results.rend(); ++it)
        values.push_back(it->first);
    // NFREQ in the label; the block writer adds the count after "//".
    text += ValueBlockWriter::write(">FREQ NFREQ=" + n + " // ", values, 3);
    return text + "\n";
}

QString PLTUncombinedExporter::getImpedanceRotationAngles() const {
    // The rotation is copied into the lambda, so each frequency gets the same value in the ZROT
    // block.
    const double r = rotation;
    return ">!****IMPEDANCE ROTATION ANGLES****!\n" + block(">ZROT // ", [r](const MTOutParams&) { return r; }) + "\n";
}

QString PLTUncombinedExporter::getImpedance() const {
    QString text = ">!****IMPEDANCES****!\n";
    // Pointers to members let one loop cover all four elements. Each element gets three blocks:
    // real part, imaginary part and variance, for example ZXYR, ZXYI and ZXY.VAR.
    const struct {
        const char* name;
        std::complex<double> TensorResults::*z;
        double TensorResults::*var;
    } elements[] = {{"ZXX", &TensorResults::zxx, &TensorResults::varZxx},
                    {"ZXY", &TensorResults::zxy, &TensorResults::varZxy},
                    {"ZYX", &TensorResults::zyx, &TensorResults::varZyx},
                    {"ZYY", &TensorResults::zyy, &TensorResults::varZyy}};
    for (const auto& e : elements) {
        const auto z = e.z;
        const auto var = e.var;
        const QString name = e.name;
        text += block(">" + name + "R ROT=ZROT // ", [z](const MTOutParams& p) { return (p.tensor.*z).real(); });
        text += block(">" + name + "I ROT=ZROT // ", [z](const MTOutParams& p) { return (p.tensor.*z).imag(); });
        text += block(">" + name + ".VAR ROT=ZROT // ", [var](const MTOutParams& p) { return p.tensor.*var; });
    }
    return text + "\n";
}

QString PLTUncombinedExporter::getResistivityRotationAngles() const {
    const double r = rotation;
    return ">!****RESISTIVITY ROTATION ANGLES****!\n" + block(">RHOROT // ", [r](const MTOutParams&) { return r; });
}

QString PLTUncombinedExporter::getApparentResistivitiesAndPhases() const {
    // The resistivity error is the log10 of the standard deviation; for example, a variance of 100
    // gives a root of 10 and an error of 1.
    const auto rhoErr = [](double e) { return std::log10(std::sqrt(e)); };
    // A phase variance is held in square radians; the file's error is its root, in degrees.
    const auto phsErr = [](double e) { return std::sqrt(e) * radToDeg; };
    // Each entry pairs a label with the quantity, and the loop below writes them in table order.
    // As a phase example, a variance of 0.0001 rad² gives 0.01 rad, written as about 0.573°.
    const struct {
        const char* label;
        Quantity value;
    } blocks[] = {
        {"RHOXY", [](const MTOutParams& p) { return p.tensor.rhoXY; }},
        {"RHOXY.ERR", [rhoErr](const MTOutParams& p) { return rhoErr(p.tensor.varRhoXY); }},
        {"RHOYX", [](const MTOutParams& p) { return p.tensor.rhoYX; }},
        {"RHOYX.ERR", [rhoErr](const MTOutParams& p) { return rhoErr(p.tensor.varRhoYX); }},
        {"RHOXX", [](const MTOutParams& p) { return p.tensor.rhoXX; }},
        {"RHOXX.ERR", [rhoErr](const MTOutParams& p) { return rhoErr(p.varRhoXX); }},
        {"RHOYY", [](const MTOutParams& p) { return p.tensor.rhoYY; }},
        {"RHOYY.ERR", [rhoErr](const MTOutParams& p) { return rhoErr(p.varRhoYY); }},
        {"PHSXY", [](const MTOutParams& p) { return p.tensor.phsXY * radToDeg; }},
        {"PHSXY.ERR", [phsErr](const MTOutParams& p) { return phsErr(p.tensor.varPhsXY); }},
        {"PHSYX", [](const MTOutParams& p) { return p.tensor.phsYX * radToDeg; }},
        {"PHSYX.ERR", [phsErr](const MTOutParams& p) { return phsErr(p.tensor.varPhsYX); }},
        {"PHSXX", [](const MTOutParams& p) { return p.tensor.phsXX * radToDeg; }},
        {"PHSXX.ERR", [phsErr](const MTOutParams& p) { return phsErr(p.varPhsXX); }},
        {"PHSYY", [](const MTOutParams& p) { return p.tensor.phsYY * radToDeg; }},
        {"PHSYY.ERR", [phsErr](const MTOutParams& p) { return phsErr(p.varPhsYY); }},
    };
    QString text;
    for (const auto& b : blocks)
        text += block(">" + QString(b.label) + " ROT=RHOROT // ", b.value);
    return text + "\n";
}

QString PLTUncombinedExporter::getAmplitudeSpectraAndSignalNoise() const {
    // Only a fixed notice is written here, with no value blocks after it.
    return ">!****AMPLITUDE SPECTRA AND SIGNAL/NOISE****!\n"
           ">!Amplitude Spectra and Signal/Noise is not generated for uncombined cross-power export.!\n";
}

// text() calls this only when the site has an Hz type; the magnitude is written as stored and the
// phase in degrees.
QString PLTUncombinedExporter::getTipperParameters() const {
    return ">!****TIPPER PARAMETERS****!\n" +
           block(">TIPMAG // ", [](const MTOutParams& p) { return p.tipper.magnitude; }) +
           block(">TIPPHS // ", [](const MTOutParams& p) { return p.tipper.phase * radToDeg; }) + "\n";
}

QString PLTUncombinedExporter::getStrikeSkewAndEllipticityParameters() const {
    QString text = ">!****STRIKE, SKEW, AND ELLIPTICITY PARAMETERS****!\n";
    text += block(">ZSTRIKE // ", [](const MTOutParams& p) { return p.zStrike * radToDeg; });
    text += block(">ZSKEW // ", [](const MTOutParams& p) { return p.zSkew; });
    text += block(">ZELLIP // ", [](const MTOutParams& p) { return p.zEllipticity; });
    // Tipper strike, skew and ellipticity are left out when hzType is HZ_NONE, the same condition
    // that skips the tipper section in text().
    if (metadata.hzType != HZ_NONE) {
        text += block(">TSTRIKE // ", [](const MTOutParams& p) { return p.tipper.strike * radToDeg; });
        text += block(">TSKEW // ", [](const MTOutParams& p) { return p.tipper.skew; });
        text += block(">TELLIP // ", [](const MTOutParams& p) { return p.tipper.ellipticity; });
    }
    return text;
}

QString PLTUncombinedExporter::text() {
    // getHeader comes first, both as the file's opening and because it stores the coordinates
    // getXYOffsets reads.
    QString out = getHeader();
    // The information block is inserted as given, between the header and the measurement
    // definitions.
    out += infoBlock;
    out += getDefineMEAS() + getXYOffsets() + getMeasurementsForMTSounding() + getMTSect() +
           getDynamicResultsForMeasurements();
    out += getFrequencies() + getImpedanceRotationAngles() + getImpedance() + getResistivityRotationAngles() +
           getApparentResistivitiesAndPhases();
    out += getAmplitudeSpectraAndSignalNoise();
    if (metadata.hzType != HZ_NONE)
        out += getTipperParameters();
    out += getStrikeSkewAndEllipticityParameters();
    // The file is closed with ">END" after the last section.
    out += ">END\n";
    return out;
}

void PLTUncombinedExporter::save(QString path) {
    // The whole text is built before WriterFile::save is called, so nothing reaches the disk while
    // sections are still being assembled.
    WriterFile::save(path, text().toUtf8(), "exports/PLTUncombinedExporter:save");
}
