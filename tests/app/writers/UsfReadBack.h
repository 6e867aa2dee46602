#pragma once

// Reads a written USF file back for the tests: the sounding count and, per sounding, its header
// keys and its rows (index, time, voltage, error).

#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace usftest {

struct Sounding {
    QMap<QString, QString> keys;
    std::vector<std::vector<double>> rows;
    // The i-th comma-separated number of a key's value.
    double number(const QString& key, int i = 0) const { return keys.value(key).section(',', i, i).toDouble(); }
};

struct UsfFile {
    int soundings = -1; // the file header's count
    QList<Sounding> list;
};

inline UsfFile readUsf(const QString& path) {
    UsfFile p;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return p;
    bool inData = false;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("//SOUNDINGS:"))
            p.soundings = line.mid(12).trimmed().toInt();
        if (line.startsWith("//") || line == "/END")
            continue;
        if (line.startsWith("/SOUNDING_NAME:")) {
            p.list.append(Sounding());
            inData = false;
        }
        if (p.list.isEmpty())
            continue;
        if (line.startsWith("/"))
            p.list.last().keys[line.mid(1).section(':', 0, 0)] = line.section(':', 1).trimmed();
        else if (line.startsWith("INDEX"))
            inData = true;
        else if (inData) {
            std::vector<double> row;
            for (const QString& cell : line.split(','))
                row.push_back(cell.trimmed().toDouble());
            p.list.last().rows.push_back(row);
        }
    }
    return p;
}

} // namespace usftest
