/*
 * Picks the reference curves drawn beside a measured channel pair. choose first checks the guides
 * switch and that both channels have the same type. It then hands electric pairs to electricPair
 * and magnetic pairs to magneticPair, which check the acquisition settings of both channels. Each
 * returns pointers into the constant tables below, or an empty Pair when any check fails.
 */
#include "pnt/PntReferenceLevels.h"

#include "vtlib/base/RxChanModuleType.h"
#include "vtlib/base/VtUtils.h"

namespace PntReferenceLevels {

// Every table has eight entries aligned by index with these frequencies: at 900 Hz (index 2) the
// electric nominal level is 3.3e-08 and the acceptable one 4.8e-08.
const QVector<double> PNT_REF_FREQUENCIES{10000, 5200, 900, 100, 10, 1, 0.1, 0.01};
const QVector<double> PNT_REF_ELEC_NOMINAL{5e-08, 4e-08, 3.3e-08, 3.2e-08, 5e-08, 1.25e-07, 4.2e-07, 1.5e-06};
const QVector<double> PNT_REF_ELEC_ACCEPTABLE{8e-08, 7e-08, 4.8e-08, 4.5e-08, 7e-08, 1.85e-07, 7e-07, 2.3e-06};
// The KBX06 nominal tables hold the same values as their plain counterparts; only the acceptable
// tables differ by board.
const QVector<double> PNT_REF_ELEC_KBX06_NOMINAL{5e-08, 4e-08, 3.3e-08, 3.2e-08, 5e-08, 1.25e-07, 4.2e-07, 1.5e-06};
const QVector<double> PNT_REF_ELEC_KBX06_ACCEPTABLE{1e-07, 8e-08, 6.6e-08, 6.4e-08, 1e-07, 2.5e-07, 8.4e-07, 3e-06};
const QVector<double> PNT_REF_MAG_NOMINAL{2.9e-07, 2.1e-07, 2.1e-07, 2.15e-07, 3.2e-07, 9.3e-07, 2.9e-06, 1e-05};
const QVector<double> PNT_REF_MAG_ACCEPTABLE{4e-07, 3e-07, 2.9e-07, 2.95e-07, 4.4e-07, 1.3e-06, 4.05e-06, 1.4e-05};
const QVector<double> PNT_REF_MAG_KBX06_NOMINAL{2.9e-07, 2.1e-07, 2.1e-07, 2.15e-07, 3.2e-07, 9.3e-07, 2.9e-06, 1e-05};
const QVector<double> PNT_REF_MAG_KBX06_ACCEPTABLE{5.8e-07, 4.2e-07, 4.2e-07, 4.3e-07, 6.4e-07, 1.86e-06, 5.8e-06, 4e-05};
const QVector<double> PNT_REF_KCR1_NOMINAL{1.5e-07, 1.12e-07, 1.12e-07, 1.15e-07, 1.7e-07, 4.5e-07, 1.45e-06, 4.85e-06};
const QVector<double> PNT_REF_KCR1_ACCEPTABLE{2.1e-07, 1.6e-07, 1.5e-07, 1.45e-07, 2.3e-07, 7e-07, 2.2e-06, 7e-06};
const QVector<double> PNT_REF_KCR1_KBX06_NOMINAL{1.5e-07, 1.12e-07, 1.12e-07, 1.15e-07, 1.7e-07, 4.5e-07, 1.45e-06, 4.85e-06};
const QVector<double> PNT_REF_KCR1_KBX06_ACCEPTABLE{2.9e-07, 2.1e-07, 2.1e-07, 2.15e-07, 3.2e-07, 9.3e-07, 2.9e-06, 1e-05};

namespace {
// True for the three KBX06 module values B, C and D only.
bool isKbx06Board(const QVariant& module) {
    const int m = module.toInt();
    return m == RX_MODULE_KBX06_B || m == RX_MODULE_KBX06_C || m == RX_MODULE_KBX06_D;
}

// A filter value that is missing or not numeric reads as 0 and fails, so both channels must have
// one set; 10000 passes, 9999 does not.
bool bothLowPassAtLeast10k(const ChannelValues& a, const ChannelValues& b) {
    return a.lowPassFilter.toInt() >= 10000 && b.lowPassFilter.toInt() >= 10000;
}

// Every condition must hold for both channels: the same board, gain 1, no pre-amplifier, a
// low-pass of at least 10000 and a dipole length equal to 1.0. The board then picks the KBX06
// tables or the plain ones.
Pair electricPair(const ChannelValues& a, const ChannelValues& b) {
    if (a.boardModule != b.boardModule)
        return {};
    if (a.gain.toInt() != 1 || b.gain.toInt() != 1)
        return {};
    if (a.preAmp.toInt() == 1 || b.preAmp.toInt() == 1)
        return {};
    if (!bothLowPassAtLeast10k(a, b))
        return {};
    if (!isEqual(a.dipoleLength, 1.0) || !isEqual(b.dipoleLength, 1.0))
        return {};
    if (isKbx06Board(a.boardModule))
        return {&PNT_REF_ELEC_KBX06_NOMINAL, &PNT_REF_ELEC_KBX06_ACCEPTABLE};
    return {&PNT_REF_ELEC_NOMINAL, &PNT_REF_ELEC_ACCEPTABLE};
}

Pair magneticPair(const ChannelValues& a, const ChannelValues& b) {
    if (a.gain.toInt() != 4 || b.gain.toInt() != 4)
        return {};
    if (!bothLowPassAtLeast10k(a, b))
        return {};
    if (!a.sensorCalFile.isEmpty() || !b.sensorCalFile.isEmpty())
        return {};
    if (a.sensorTypeName != b.sensorTypeName)
        return {};
    // Only the first five characters are compared, so any sensor type name starting with KCR-1
    // uses the KCR-1 tables.
    const bool kcr1 = a.sensorTypeName.toString().left(5) == QLatin1String("KCR-1");
    // Only the first channel's board decides; the second one's is not looked at.
    const bool kbx06 = isKbx06Board(a.boardModule);
    if (kcr1)
        return kbx06 ? Pair{&PNT_REF_KCR1_KBX06_NOMINAL, &PNT_REF_KCR1_KBX06_ACCEPTABLE}
                     : Pair{&PNT_REF_KCR1_NOMINAL, &PNT_REF_KCR1_ACCEPTABLE};
    return kbx06 ? Pair{&PNT_REF_MAG_KBX06_NOMINAL, &PNT_REF_MAG_KBX06_ACCEPTABLE}
                 : Pair{&PNT_REF_MAG_NOMINAL, &PNT_REF_MAG_ACCEPTABLE};
}
} // namespace

Pair choose(bool guidesChecked, const ChannelValues& channel1, const ChannelValues& channel2) {
    if (!guidesChecked)
        return {};
    if (channel1.channelType != channel2.channelType)
        return {};
    bool ok = false;
    // The type must convert to an int: 0 leads to the electric rule, 1 to the magnetic one, and
    // anything else to an invalid pair.
    const int type = channel1.channelType.toInt(&ok);
    if (!ok)
        return {};
    if (type == 0)
        return electricPair(channel1, channel2);
    if (type == 1)
        return magneticPair(channel1, channel2);
    return {};
}

} // namespace PntReferenceLevels
