#pragma once

#include <QMetaType>
#include <QString>

// One workbench of one processed site; ordered by site id, then workbench.
struct SiteFingerprint {
    QString siteId;
    quint32 workbenchId = 0;

    bool operator==(const SiteFingerprint& o) const { return siteId == o.siteId && workbenchId == o.workbenchId; }
    bool operator!=(const SiteFingerprint& o) const { return !(*this == o); }
    bool operator<(const SiteFingerprint& o) const {
        return siteId < o.siteId || (siteId == o.siteId && workbenchId < o.workbenchId);
    }
};
Q_DECLARE_METATYPE(SiteFingerprint)
