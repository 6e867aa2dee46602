#pragma once

#include <QString>

#include <vector>

// The numeric blocks of EDI and PLT files: a label line ending in the value count, then the
// values in exponent form right-justified to a fixed width, seven to a line.
class ValueBlockWriter {
public:
    ValueBlockWriter() = delete;

    // Column width for a precision: one blank, sign, digit, point, the decimals and "E+nn".
    static int widthFor(int precision) { return precision + 8; }
    // Label, the count, a line end; the values (C locale, longer texts cut to the width); a line
    // end after every seventh value and one after the last.
    static QString write(const QString& label, const std::vector<double>& values, int precision);
};
