#include "filters/UniqueName.h"

QString UniqueName::make(const QString& name, const std::function<bool(const QString&)>& taken) {
    const QString trimmed = name.trimmed();
    QString candidate = trimmed;
    // The candidates are tried in order until one is free; for example, " A " with "A" taken gives
    // "A (1)".
    for (int n = 1; taken(candidate); ++n)
        candidate = QStringLiteral("%1 (%2)").arg(trimmed).arg(n);
    return candidate;
}
