#pragma once

#include "writers/USFSounding.h"

#include <QList>
#include <QString>

class TDEMProcessSite;

// Reads one workbench of a processed TDEM site as the USF writer needs it: the decay as the site
// computed it and the loop, current, ramp and receiver area that computation used.
class TDEMSiteSounding {
public:
    TDEMSiteSounding() = delete;

    // The ids of the site's workbench rows (not 0..n-1 once a workbench was removed).
    static QList<unsigned> workbenchIds(TDEMProcessSite& site);
    static QString workbenchName(TDEMProcessSite& site, unsigned id);
    // The workbench as last computed; the caller recalculates it first.
    static USFSounding sounding(TDEMProcessSite& site, unsigned id);
};
