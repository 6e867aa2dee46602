/*
 * Formats a vector of numbers as a labelled block of fixed-width exponent values, seven to a line.
 */
#include "writers/ValueBlockWriter.h"

QString ValueBlockWriter::write(const QString& label, const std::vector<double>& values, int precision) {
    const int width = widthFor(precision);
    QString text = label + QString::number(int(values.size())) + "\n";
    // Reserves the label line, one column width per value, one break per seven values and two
    // spare characters.
    text.reserve(text.size() + int(values.size()) * width + int(values.size()) / 7 + 2);
    int onLine = 0;
    for (double v : values) {
        // QString::number formats in the C locale whatever the default QLocale is.
        text += QString::number(v, 'E', precision).rightJustified(width, ' ', true);
        // With precision 6 the width is 14, so "-1.234560E+05" (13 characters) gets one leading
        // blank.
        if (++onLine == 7) {
            text += "\n";
            onLine = 0;
        }
    }
    text += "\n";
    return text;
}
