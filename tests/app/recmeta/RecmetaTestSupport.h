/*
 * Helpers for the recording-metadata tests: converters between nlohmann JSON, std::string and Qt
 * types, plus three scope guards that change process-wide state. Each guard changes that state in
 * its constructor and undoes it in its destructor: the application version, the contents of the
 * GeonamesCity singleton, and the installed Qt message handler. Warnings reaches its instance
 * through one static pointer, so a second Warnings built while one lives takes over collection.
 */
#pragma once

#include "maps/GeonamesCity.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace recmetatest {

// Goes through the serialized text, so a value that is not a JSON object, such as an array or a
// number, yields an empty QJsonObject.
inline QJsonObject toQt(const nlohmann::json& j) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(j.dump())).object();
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// A missing file, unparsable text and a top-level array all give an empty object.
inline QJsonObject readJson(const QString& path) {
    return QJsonDocument::fromJson(fileBytes(path)).object();
}

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The running program's version, as start-up sets it; restored afterwards.
class ProgramVersion {
public:
    // The current version is saved before it is overwritten, so the destructor can put it back.
    explicit ProgramVersion(const QString& version = QStringLiteral("v2.56.1.3"))
        : m_previous(QCoreApplication::applicationVersion()) {
        QCoreApplication::setApplicationVersion(version);
    }
    ~ProgramVersion() { QCoreApplication::setApplicationVersion(m_previous); }

private:
    QString m_previous;
};

struct City {
    std::string name;
    double lat = 0;
    double lon = 0;
    std::string country;
    std::string zone;
};

// Loads a small city file in the list's 19-column format into the process-wide list;
// empties the list again when it goes out of scope.
class LoadedCities {
public:
    // Each city becomes one tab-separated line of 19 fields, unset fields left empty: field 0 is a
    // running id from 1, fields 1 and 2 the name, 4 and 5 latitude and longitude, 8 the country,
    // 17 the zone. std::to_string prints six decimals, so 49.5 is written as 49.500000.
    explicit LoadedCities(const std::vector<City>& cities) {
        std::string text;
        int id = 1;
        for (const City& c : cities) {
            std::vector<std::string> f(19);
            f[0] = std::to_string(id++);
            f[1] = f[2] = c.name;
            f[4] = std::to_string(c.lat);
            f[5] = std::to_string(c.lon);
            f[8] = c.country;
            f[17] = c.zone;
            f[18] = "2024-01-02";
            for (std::size_t i = 0; i < f.size(); ++i)
                text += f[i] + (i + 1 < f.size() ? "\t" : "\n");
        }
        // Clearing first keeps cities loaded by an earlier test from remaining alongside these.
        GeonamesCity::instance()->clear();
        QFile file(QString::fromStdString(m_dir.writeText("cities.txt", text)));
        GeonamesCity::instance()->loadGeonamesCityFile(file);
    }
    ~LoadedCities() { GeonamesCity::instance()->clear(); }

private:
    orvtest::TempDir m_dir{"orv_recmeta_cities"};
};

// Collects the warnings logged while it lives.
class Warnings {
public:
    Warnings() {
        // s_self is set before the handler is installed, so the first warning routed here already
        // has a target.
        s_self = this;
        m_previous = qInstallMessageHandler(&Warnings::handle);
    }
    ~Warnings() {
        // The replaced handler is put back only now, and nothing is forwarded to it while this
        // guard lives.
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
    }
    bool contains(const QString& text) const {
        QMutexLocker lock(&m_mutex);
        // The lines are joined before searching, so a match may span two consecutive warnings.
        return m_lines.join('\n').contains(text);
    }

private:
    // The handler is static because qInstallMessageHandler takes a plain function. It finds the
    // live guard through s_self and ignores every message type except warnings.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg || !s_self)
            return;
        // The lock guards against warnings logged from other threads while contains reads the
        // list.
        QMutexLocker lock(&s_self->m_mutex);
        s_self->m_lines.append(text);
    }
    mutable QMutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
    static inline Warnings* s_self = nullptr;
};

} // namespace recmetatest
