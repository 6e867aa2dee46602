#pragma once

#include "sites/CrossPowerIndexItem_s.h"

#include <QString>

class QReadWriteLock;

// The work item of one frequency in a fill pass of the cross-power cache.
struct CrosspowerArgs {
    int index = -1;          // position in the file's index
    double frequency = 0.0;  // Hz
    QString path;            // the cross-power file
    CrossPowerIndexItem_s entry; // copied: the pass must not depend on the cache's lists
    QReadWriteLock* readLock = nullptr;
    bool notify = false;     // announce crosspowersReady once this frequency is cached
};
