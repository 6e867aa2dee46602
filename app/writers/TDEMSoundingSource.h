#pragma once

#include "writers/USFSounding.h"

#include <QList>
#include <QString>

// What the TDEM exporter needs of a processed TDEM site: its name, the ids of its workbenches
// (from its stack-rejection model rows) and, per workbench, its recomputed sounding.
class TDEMSoundingSource {
public:
    virtual ~TDEMSoundingSource() = default;

    virtual QString siteName() const = 0;
    virtual QList<unsigned> workbenchIds() const = 0;
    virtual QString workbenchName(unsigned id) const = 0;
    // Brings the workbench's decay up to date with its stack masks.
    virtual void recalculateOutput(unsigned id) = 0;
    virtual USFSounding sounding(unsigned id) const = 0;
};
