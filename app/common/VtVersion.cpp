/*
 * Parses, compares and prints dotted version texts, each held as a list of numbers plus an
 * optional suffix. Parsing fills the list that comparison and printing read.
 */
#include "common/VtVersion.h"

#include <QStringList>

#include <algorithm>

VtVersion::VtVersion(const QString& text) {
    loadFromString(text);
}

void VtVersion::loadFromString(const QString& text) {
    // Empty parts are kept, so "v1..2" counts three parts. An empty or non-numeric part becomes 0
    // through toInt.
    QStringList parts = text.split('.', Qt::KeepEmptyParts);
    if (parts.size() < 3 || parts.size() > 4 || !parts.first().startsWith('v')) {
        qWarning().noquote().nospace() << "Invalid string passed in OrvantaVer: " << text;
        return;
    }
    // Drops the leading "v" so the first part parses as a number; for example, "v2" gives 2.
    parts.first().remove(0, 1);
    for (int i = 0; i < parts.size(); ++i) {
        const QStringList pieces = parts.at(i).split('-');
        m_numbers.append(pieces.first().toInt(nullptr, 10));
        // Only the fourth number may carry a suffix; elsewhere it is dropped.
        if (i == 3 && pieces.size() > 1)
            m_suffix = pieces.at(1);
    }
}

bool VtVersion::operator==(const VtVersion& other) const {
    return m_suffix == other.m_suffix && m_numbers == other.m_numbers;
}

bool VtVersion::operator<(const VtVersion& other) const {
    const int common = std::min(m_numbers.size(), other.m_numbers.size());
    for (int i = 0; i < common; ++i) {
        if (m_numbers.at(i) != other.m_numbers.at(i))
            return m_numbers.at(i) < other.m_numbers.at(i);
    }
    if (m_numbers.size() != other.m_numbers.size())
        return m_numbers.size() < other.m_numbers.size();
    if (m_suffix.isEmpty() || other.m_suffix.isEmpty())
        return !m_suffix.isEmpty() && other.m_suffix.isEmpty();
    return m_suffix < other.m_suffix;
}

QString VtVersion::toString() const {
    QStringList parts;
    for (int n : m_numbers)
        parts.append(QString::number(n));
    QString text = parts.join('.');
    if (!m_suffix.isEmpty())
        text += '-' + m_suffix;
    return text;
}

QDebug operator<<(QDebug debug, const VtVersion& version) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "OrvantaVer(" << version.toString() << ")";
    return debug;
}
