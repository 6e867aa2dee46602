#pragma once

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/recording/DecimationLevel.h"
#include "vtlib/recording/decimationScheme.h"

#include <QJsonObject>
#include <QString>

#include <vector>

// One decimation scheme read from the "decimation" object of a configuration, a recording's
// metadata or a receiver's status, or from the 32-bit scheme word. The members are read
// directly and never change after construction.
class DecimationInterpreter {
public:
    DecimationInterpreter(ReceiverTypes receiverType, const QJsonObject& decimation);
    DecimationInterpreter(ReceiverTypes receiverType, const decimationScheme& scheme);

    void populateDecLevelsInfo();
    // One rate without a break: full rate, or a single level filling its 60-s period.
    bool getIsContinuousMode() const;
    // No decimated level at all.
    bool getIsFullRateMode() const;
    // "Recorded ..." / "Sampled ..."; ongoing gives "Recording ..." / "Sampling ...".
    QString getDecimationText(bool ongoing) const;

    decimationScheme scheme;
    int interleave96k = 0;  // tenths of a second at 96000 samples/s per period
    int interleave24k = 0;  // seconds at 24000 samples/s per period
    int interleave2400 = 0; // seconds at 2400 samples/s per period
    int interleave150 = 0;  // 1: 150 samples/s without a break
    int interleave30 = 0;   // 1: 30 samples/s without a break
    int period = 0;         // seconds; 0 for a period code without a table entry
    std::vector<DecimationLevel> decLevelsInfo;
    ReceiverTypes receiverType = RECEIVER_UNKNOWN;

private:
    bool hasLevels() const;
    bool isFastReceiver() const;
};
