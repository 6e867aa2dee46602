#pragma once

#include <QDebug>
#include <QList>
#include <QString>

// A version text such as "v2.56.1.3" or "v1.2.3.4-rc": three or four numbers after
// a lower-case "v"; a "-" suffix is kept only after a fourth number. A malformed text
// gives the empty version, which is less than every parsed one.
class VtVersion {
public:
    VtVersion() = default;
    explicit VtVersion(const QString& text);

    // Appends to what is held: use it on a fresh value.
    void loadFromString(const QString& text);

    bool operator==(const VtVersion& other) const;
    bool operator!=(const VtVersion& other) const { return !(*this == other); }
    // Numbers in order, a shorter prefix first; with equal numbers a suffixed
    // (pre-release) version comes before the plain one, and suffixes by their text.
    bool operator<(const VtVersion& other) const;

    // Without the leading "v": "2.56.1.3-beta".
    QString toString() const;

    const QList<int>& numbers() const { return m_numbers; }
    const QString& suffix() const { return m_suffix; }

private:
    QString m_suffix;
    QList<int> m_numbers;
};

QDebug operator<<(QDebug debug, const VtVersion& version);
