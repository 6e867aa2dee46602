#pragma once

#include <QByteArray>

// Digests are stored in fixed fields as zero-terminated byte strings (a digest that holds a
// zero byte keeps only the bytes before it), and stored files rely on that: two digests agree
// when they hold the same bytes up to and including the first zero byte of either. Bytes past
// the end of the shorter one count as zero.
inline bool digestsAgree(const QByteArray& a, const QByteArray& b) {
    const int n = qMax(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const char ca = i < a.size() ? a.at(i) : '\0';
        const char cb = i < b.size() ? b.at(i) : '\0';
        if (ca != cb)
            return false;
        if (ca == '\0')
            return true;
    }
    return true;
}
