#pragma once

#include <QVariant>
#include <QVector>

// Reference noise levels of a parallel noise test, by channel class and board, and the rule that
// picks the pair drawn beside a measured channel pair. The tables are constants of the program.
namespace PntReferenceLevels {

extern const QVector<double> PNT_REF_FREQUENCIES; // Hz, descending
extern const QVector<double> PNT_REF_ELEC_NOMINAL;
extern const QVector<double> PNT_REF_ELEC_ACCEPTABLE;
extern const QVector<double> PNT_REF_ELEC_KBX06_NOMINAL;
extern const QVector<double> PNT_REF_ELEC_KBX06_ACCEPTABLE;
extern const QVector<double> PNT_REF_MAG_NOMINAL;
extern const QVector<double> PNT_REF_MAG_ACCEPTABLE;
extern const QVector<double> PNT_REF_MAG_KBX06_NOMINAL;
extern const QVector<double> PNT_REF_MAG_KBX06_ACCEPTABLE;
extern const QVector<double> PNT_REF_KCR1_NOMINAL;
extern const QVector<double> PNT_REF_KCR1_ACCEPTABLE;
extern const QVector<double> PNT_REF_KCR1_KBX06_NOMINAL;
extern const QVector<double> PNT_REF_KCR1_KBX06_ACCEPTABLE;

// What the rule reads of one channel of the plotted pair (display values of its library row and
// the two fields of its processing record).
struct ChannelValues {
    QVariant channelType;
    QVariant sensorTypeName;
    QVariant gain;
    QVariant preAmp;
    QVariant lowPassFilter;
    QVariant boardModule; // RxChanModuleType
    QString sensorCalFile;
    double dipoleLength = 0.0; // metres
};

struct Pair {
    const QVector<double>* nominal = nullptr;
    const QVector<double>* acceptable = nullptr;
    bool isValid() const { return nominal && acceptable; }
};

// The pair for the channels, or an invalid pair when none applies or the guides are off.
Pair choose(bool guidesChecked, const ChannelValues& channel1, const ChannelValues& channel2);

} // namespace PntReferenceLevels
