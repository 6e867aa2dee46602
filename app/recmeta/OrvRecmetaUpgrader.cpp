/*
 * The constructor runs every step in a fixed order on the referenced document. Each numbered step
 * gates itself with versionAtMost, which reads the top-level "version" key. No step changes that
 * key before the final insert of 12, so every step sees the original version and all steps from it
 * upward run. fixHistoricalIssues gates on the recorded program version instead, and
 * updateCSAMTLayoutToV3 on the CSAMT layout's own version. A VtException thrown by
 * updateRecmetaJsonToV3 is not caught here, and leaves the edits of earlier steps in the document.
 */
#include "recmeta/OrvRecmetaUpgrader.h"

#include "common/VeltropUtil.h"
#include "common/VtVersion.h"
#include "projectsettings/GridManager.h"
#include "recmeta/OrvRecmetaBuilder.h"
#include "recmeta/RecmetaJson.h"
#include "recmeta/StatsFileReader.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/VtException.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <cmath>

namespace {
const QString kLayout = QStringLiteral("layout");
const QString kChconfig = QStringLiteral("chconfig");
const QString kChans = QStringLiteral("chans");
const QString kCsamt = QStringLiteral("csamt_layout");

// Rewrites every entry of "chconfig"."chans" with `edit`, keeping their order.
template <typename Edit>
void editChannelEntries(QJsonObject& doc, Edit edit) {
    QJsonObject chconfig = doc.value(kChconfig).toObject();
    const QJsonArray chans = chconfig.value(kChans).toArray();
    QJsonArray edited;
    for (const QJsonValue& value : chans) {
        QJsonObject entry = value.toObject();
        edit(entry);
        edited.append(entry);
    }
    chconfig.insert(kChans, edited);
    doc.insert(kChconfig, chconfig);
}

QString tag(const QJsonObject& entry) {
    return RecmetaJson::asString(entry.value(QStringLiteral("tag")));
}

bool isKind(const QJsonObject& entry, const char* kind) {
    return RecmetaJson::asString(entry.value(QStringLiteral("ty"))) == QLatin1String(kind);
}

// Only Ex and Ey are renamed, so a second pass over renamed tags changes nothing.
QString renamedElectricTag(const QString& tag) {
    if (tag == QLatin1String("Ex"))
        return QStringLiteral("E1");
    if (tag == QLatin1String("Ey"))
        return QStringLiteral("E2");
    return tag;
}
} // namespace

OrvRecmetaUpgrader::OrvRecmetaUpgrader(const QString& recordingFolder, QJsonObject& document)
    : m_folder(recordingFolder), m_doc(document) {
    updateRecmetaJsonToV2();
    updateRecmetaJsonToV3();
    updateRecmetaJsonToV4();
    fixHistoricalIssues();
    updateRecmetaJsonToV5();
    updateRecmetaJsonToV6();
    updateRecmetaJsonToV7();
    updateRecmetaJsonToV8();
    updateRecmetaJsonToV9();
    updateRecmetaJsonToV10();
    updateRecmetaJsonToV12();
    updateCSAMTLayoutToV3();
    // There is no step for version 11; a document at 10 or 11 gets only the version 12 step and
    // the CSAMT step.
    m_doc.insert(QStringLiteral("version"), 12);
}

// A document without a version counts as the oldest, so every gated step runs for it.
bool OrvRecmetaUpgrader::versionAtMost(int version) const {
    if (!RecmetaJson::has(m_doc, QStringLiteral("version")))
        return true;
    return RecmetaJson::version(m_doc) <= version;
}

QJsonObject OrvRecmetaUpgrader::layout() const {
    return m_doc.value(kLayout).toObject();
}

void OrvRecmetaUpgrader::updateRecmetaJsonToV2() {
    if (!versionAtMost(1))
        return;
    QJsonObject l = layout();
    // Compass-named electrode keys are dropped. Per-tag keys are written for E channels by the
    // version 7 step.
    for (const char* key : {"Measured_Pot_Resist_N", "Measured_Pot_Resist_S", "Measured_Pot_Resist_W",
                            "Measured_Pot_Resist_E", "Pot_Dist_E", "Pot_Dist_W", "Pot_Dist_N", "Pot_Dist_S"})
        l.remove(QLatin1String(key));
    m_doc.insert(kLayout, l);
    updated = true;
    editChannelEntries(m_doc, [](QJsonObject& entry) {
        // Only E entries that already have a tag are renamed.
        if (isKind(entry, "E") && entry.contains(QStringLiteral("tag")))
            entry.insert(QStringLiteral("tag"), renamedElectricTag(tag(entry)));
    });
}

void OrvRecmetaUpgrader::updateRecmetaJsonToV3() {
    if (!versionAtMost(2))
        return;
    QJsonObject l = layout();
    const int layoutVersion = RecmetaJson::asInt(l.value(QStringLiteral("version")));
    const bool hasVersion = RecmetaJson::has(m_doc, QStringLiteral("version"));
    const int version = RecmetaJson::version(m_doc);
    // Together with the version 2 gate above, caseA means version exactly 2, with a layout that is
    // in program format or at layout version 3 or lower.
    const bool caseA = hasVersion && version > 1 &&
                       (RecmetaJson::asBool(l.value(QStringLiteral("isOrvantaFormat"))) || layoutVersion <= 3);
    if (caseA) {
        const QString program = RecmetaJson::asString(m_doc.value(QStringLiteral("orvanta_version")));
        if (program.isEmpty())
            throw VtException("Invalid Data", "OrvRecmetaUpgrader:233", VT_INVALID_DATA);
        const QStringList parts = program.split('.');
        // parts.value returns an empty string for a missing part, so a missing minor reads as 0.
        // Example: "v1.8.3" gives major 1 and minor 8, which counts as oldOffset. "v1.2.0" counts
        // too, but only when the layout version is at most 3.
        const int major = QString(parts.value(0)).remove('v').toInt();
        const int minor = parts.value(1).toInt();
        const bool oldOffset = major == 1 && ((minor >= 7 && minor <= 9) || (minor <= 2 && layoutVersion <= 3));
        // layoutOffsetFixed marks the shift as done, so a second pass does not lower Layout_Type
        // again.
        if (!l.contains(QStringLiteral("layoutOffsetFixed")) && oldOffset) {
            l.insert(QStringLiteral("Layout_Type"), RecmetaJson::asInt(l.value(QStringLiteral("Layout_Type"))) - 1);
            l.insert(QStringLiteral("layoutOffsetFixed"), true);
        }
        l.insert(QStringLiteral("version"), 3);
        updated = true;
    } else if (versionAtMost(1) && layoutVersion < 4) {
        l.insert(QStringLiteral("Layout_Type"), RecmetaJson::asInt(l.value(QStringLiteral("Layout_Type"))) - 1);
        updated = true;
    }
    m_doc.insert(kLayout, l);
}

void OrvRecmetaUpgrader::updateRecmetaJsonToV4() {
    if (!versionAtMost(3))
        return;
    // fixReceiverModel can run again from fixHistoricalIssues; it writes the same value both
    // times.
    fixReceiverModel();
    // The top-level rate is removed whether or not it was copied onto the channels.
    const int rate = RecmetaJson::asInt(m_doc.value(QStringLiteral("samplingRate")));
    m_doc.remove(QStringLiteral("samplingRate"));
    QJsonObject chconfig = m_doc.value(kChconfig).toObject();
    if (RecmetaJson::asInt(chconfig.value(QStringLiteral("version"))) <= 4) {
        editChannelEntries(m_doc, [rate](QJsonObject& entry) {
            entry.insert(QStringLiteral("sampleRate"), rate);
            entry.insert(QStringLiteral("tag"), renamedElectricTag(tag(entry)));
        });
        // editChannelEntries inserted a new chconfig into m_doc, so the copy read earlier is
        // stale. Inserting that copy would undo the channel edits.
        chconfig = m_doc.value(kChconfig).toObject();
        chconfig.insert(QStringLiteral("version"), 5);
        m_doc.insert(kChconfig, chconfig);
    }
    updated = true;
}

void OrvRecmetaUpgrader::fixHistoricalIssues() {
    const VtVersion program(RecmetaJson::asString(m_doc.value(QStringLiteral("orvanta_version"))));
    const auto below = [&program](const char* text) { return program < VtVersion(QLatin1String(text)); };
    // `above` means strictly greater than the given version.
    const auto above = [&program](const char* text) {
        const VtVersion other{QLatin1String(text)};
        return !(program < other) && !(program == other);
    };

    if (above("v1.14.0") && below("v1.21.0"))
        fixV1_14Typo();
    if (below("v1.23.0"))
        fixReceiverModel();
    if (!below("v1.23.0") && below("v1.23.0.2")) {
        QJsonObject l = layout();
        populateClosestCity(l);
        m_doc.insert(kLayout, l);
    }
    if (below("v1.23.0.2")) {
        QJsonObject l = layout();
        l.insert(QStringLiteral("timezone"),
                 VeltropUtil::validateTimeZone(RecmetaJson::asString(l.value(QStringLiteral("timezone")))));
        m_doc.insert(kLayout, l);
    }
    // Strictly above v1.23.0, and only when divider_id is nonzero: the second level's data start
    // becomes start + 1.
    if (above("v1.23.0") && RecmetaJson::has(m_doc, QStringLiteral("decimation"))) {
        QJsonObject decimation = m_doc.value(QStringLiteral("decimation")).toObject();
        if (RecmetaJson::strictInt(decimation.value(QStringLiteral("divider_id"))) != 0) {
            decimation.insert(QStringLiteral("lev2_data_start"),
                              RecmetaJson::asInt(m_doc.value(QStringLiteral("start"))) + 1);
            m_doc.insert(QStringLiteral("decimation"), decimation);
        }
    }
}

void OrvRecmetaUpgrader::fixV1_14Typo() {
    QJsonObject l = layout();
    // For H1 to H6, the lowercase `_type` key wins over `_Type` when the two differ, and is then
    // removed.
    for (int i = 1; i <= 6; ++i) {
        const QString typo = QStringLiteral("H%1_type").arg(i);
        if (!RecmetaJson::has(l, typo))
            continue;
        const QString key = QStringLiteral("H%1_Type").arg(i);
        if (RecmetaJson::strictInt(l.value(typo)) != RecmetaJson::strictInt(l.value(key)))
            l.insert(key, l.value(typo));
        l.remove(typo);
    }
    m_doc.insert(kLayout, l);
}

void OrvRecmetaUpgrader::fixReceiverModel() {
    const VtVersion firmware(RecmetaJson::asString(m_doc.value(QStringLiteral("sw_version"))));
    // Only firmware below v1.12.0 gets its model replaced from the front panel id.
    if (!(firmware < VtVersion(QStringLiteral("v1.12.0"))))
        return;
    const int panel = RecmetaJson::asInt(m_doc.value(QStringLiteral("panelid")));
    const ReceiverTypes type = findReceiverType(panel);
    if (type >= RECEIVER_TYPE_COUNT) {
        qWarning().noquote() << "Front panel id" << panel
                             << "is not in the receiver table; receiver_model is left as it was";
        return;
    }
    // modelCode is a fixed-size array; qstrnlen keeps the read inside it.
    const char* code = receiverArray[type].modelCode;
    m_doc.insert(QStringLiteral("receiver_model"),
                 QString::fromLatin1(code, static_cast<int>(qstrnlen(code, sizeof receiverArray[type].modelCode))));
}

void OrvRecmetaUpgrader::updateRecmetaJsonToV5() {
    if (!versionAtMost(4))
        return;
    QJsonObject channelMap;
    channelMap.insert(QStringLiteral("mapping"),
                      OrvRecmetaBuilder::mappingFromPanelId(RecmetaJson::asInt(m_doc.value(QStringLiteral("panelid")))));
    channelMap.insert(QStringLiteral("receiver_model"), m_doc.value(QStringLiteral("receiver_model")));
    m_doc.insert(QStringLiteral("channel_map"), channelMap);
    updated = true;
}

void OrvRecmetaUpgrader::updateRecmetaJsonToV6() {
    if (!versionAtMost(5))
        return;
    OrvRecmetaBuilder::storeCommercialName(m_doc);
    updated = true;
}

void OrvRecmetaUpgrader::updateRecmetaJsonToV7() {
    if (!versionAtMost(6))
        return;
    QJsonObject l = layout();
    // Electric layout keys are written from the channel entries. The entries themselves are not
    // changed.
    const QJsonArray chans = m_doc.value(kChconfig).toObject().value(kChans).toArray();
    for (const QJsonValue& value : chans) {
        const QJsonObject entry = value.toObject();
        if (isKind(entry, "E"))
            OrvRecmetaBuilder::writeElectricLayoutKeys(l, tag(entry), entry);
    }
    m_doc.insert(kLayout, l);
    updated = true;
}

void OrvRecmetaUpgrader::updateRecmetaJsonToV8() {
    // Without a folder there is no stats file; the step is skipped and `updated` is left as it
    // was.
    if (!versionAtMost(7) || m_folder.isEmpty())
        return;
    readStatFile(m_folder);
    updated = true;
}

void OrvRecmetaUpgrader::readStatFile(const QString& recordingFolder) {
    StatsFileReader::copyStatsInto(recordingFolder, m_doc);
}

void OrvRecmetaUpgrader::updateRecmetaJsonToV9() {
    if (!versionAtMost(8))
        return;
    QJsonObject l = layout();
    l.insert(QStringLiteral("elecFilterType"), 0);
    m_doc.insert(kLayout, l);
    updated = true;
}

void OrvRecmetaUpgrader::updateRecmetaJsonToV10() {
    if (!versionAtMost(9))
        return;
    // A copy of the layout taken before this step; the lambda only reads it.
    const QJsonObject l = layout();
    editChannelEntries(m_doc, [&l](QJsonObject& entry) {
        const QString t = tag(entry);
        const QString polInv = QStringLiteral("%1_PolInv").arg(t);
        // "<tag>_PolInv" from the layout; an absent key gives false.
        entry.insert(QStringLiteral("polInv"), RecmetaJson::has(l, polInv) && RecmetaJson::asBool(l.value(polInv)));
        if (isKind(entry, "E")) {
            const QString pos = QStringLiteral("Pot_Dist_%1_Pos").arg(t);
            const QString neg = QStringLiteral("Pot_Dist_%1_Neg").arg(t);
            if (RecmetaJson::has(l, pos))
                entry.insert(QStringLiteral("length1"), RecmetaJson::asDouble(l.value(pos)));
            if (RecmetaJson::has(l, neg))
                entry.insert(QStringLiteral("length2"), RecmetaJson::asDouble(l.value(neg)));
        } else if (isKind(entry, "M")) {
            // Saves the entry's own type before the layout's values override it. A missing type is
            // stored as null.
            entry.insert(QStringLiteral("type_configured"), entry.value(QStringLiteral("type")).isUndefined()
                                                                ? QJsonValue(QJsonValue::Null)
                                                                : entry.value(QStringLiteral("type")));
            const QString type = QStringLiteral("%1_Type").arg(t);
            const QString typeName = QStringLiteral("%1_Type_Name").arg(t);
            const QString serial = QStringLiteral("%1_Serial").arg(t);
            if (RecmetaJson::has(l, type))
                entry.insert(QStringLiteral("type"), RecmetaJson::asInt(l.value(type)));
            if (RecmetaJson::has(l, typeName))
                entry.insert(QStringLiteral("type_name"), RecmetaJson::asString(l.value(typeName)));
            if (RecmetaJson::has(l, serial))
                entry.insert(QStringLiteral("serial"), RecmetaJson::asInt(l.value(serial)));
        }
    });
    updated = true;
}

void OrvRecmetaUpgrader::updateRecmetaJsonToV12() {
    if (!versionAtMost(11))
        return;
    int technique = RecmetaJson::asInt(m_doc.value(QStringLiteral("surveyTechnique")));
    // Turns a single-bit flag into its 1-based bit position: 1→1, 2→2, 4→3, 8→4. A value with
    // several bits takes the highest, for example 6 → floor(log2 6) + 1 = 3. Zero and negatives
    // are kept as they are.
    if (technique > 0)
        technique = 1 + static_cast<int>(std::floor(std::log2(technique)));
    m_doc.insert(QStringLiteral("surveyTechnique"), technique);
    updated = true;
}

void OrvRecmetaUpgrader::updateCSAMTLayoutToV3() {
    QJsonObject l = layout();
    // A layout without a CSAMT part has nothing to convert, yet still counts as updated.
    if (!RecmetaJson::has(l, kCsamt)) {
        updated = true;
        return;
    }
    QJsonObject csamt = l.value(kCsamt).toObject();
    // Version 3 or later is already converted; nothing is changed.
    if (RecmetaJson::asInt(csamt.value(QStringLiteral("version"))) > 2)
        return;
    const QString refKey = QStringLiteral("dipole_loc_ref");
    int reference = 0;
    // A missing reference is stored as 0, which keeps the receiver as origin.
    if (csamt.contains(refKey))
        reference = RecmetaJson::strictInt(csamt.value(refKey));
    else
        csamt.insert(refKey, 0);
    // Only the grid-origin reference (2) gets a grid id; every other reference gets an empty
    // string.
    csamt.insert(QStringLiteral("grid_id"), reference == 2 ? firstProjectGridId() : QString());
    csamt.insert(QStringLiteral("version"), 3);
    l.insert(kCsamt, csamt);
    m_doc.insert(kLayout, l);
    updated = true;
}

QString OrvRecmetaUpgrader::firstProjectGridId() const {
    // A recording outside a project (a card being imported, a field check) has no grids:
    // never read a settings file that belongs to something else.
    if (m_folder.isEmpty() || !VeltropUtil::isRecInOrvProject(m_folder))
        return QString();
    QDir project(m_folder);
    // The project folder is the parent of the recording folder.
    project.cdUp();
    // Read-only, in the grid store's own file format: an upgrade never writes or asks.
    QFile file(project.absoluteFilePath(QLatin1String(GridManager::FileName)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // A grid file newer than the known format is not interpreted.
    if (RecmetaJson::asInt(root.value(QStringLiteral("version"))) > GridManager::CurrentVersion)
        return QString();
    const QJsonArray grids = root.value(QStringLiteral("grids")).toArray();
    // The id of the first grid, or an empty string when the file lists none.
    return grids.isEmpty() ? QString() : grids.first().toObject().value(QStringLiteral("id")).toString();
}

void OrvRecmetaUpgrader::populateClosestCity(QJsonObject& layout) {
    OrvRecmetaBuilder::applyNearestCity(layout);
}
