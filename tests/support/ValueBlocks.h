#pragma once

// Reading back the numeric blocks of EDI and PLT files in tests.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace orvtest {

// Values of a numeric block of an EDI or PLT file, by its label (">ZXYR"); empty when absent.
inline std::vector<double> blockValues(const QString& text, const QString& label) {
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(label + " "))
            continue;
        const int n = lines[i].section("//", 1).trimmed().toInt();
        std::vector<double> values;
        for (int j = i + 1; j < lines.size() && int(values.size()) < n; ++j)
            for (const QString& token : lines[j].split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
                values.push_back(token.toDouble());
        return values;
    }
    return {};
}

} // namespace orvtest
