// The processed-site base: tooltips, status, times, saving name and notes, the frequency range
// and the guarded removal of a site folder.
#include "sites/ProcessSite.h"

#include "common/ProcParams.h"
#include "recordings/RecordingDataItem.h"
#include "support/TempDir.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/base/VtException.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

// Lets gtest print QString values in failure messages. It sits at global scope, outside the
// anonymous namespace, so gtest's lookup finds it for QString.
void PrintTo(const QString& s, std::ostream* os) {
    *os << s.toStdString();
}

namespace {
const QString uuid = "{5b6c7d8e-1111-4222-8333-944455556666}";

// Answers only column 0 in the display role, with its ID; every other query returns an empty
// QVariant.
class FakeRecordingRow : public RecordingDataItem {
public:
    explicit FakeRecordingRow(const QString& id) : id(id) {}
    QVariant data(int column, int role) const override {
        return column == 0 && role == Qt::DisplayRole ? QVariant(id) : QVariant();
    }
    QString id;
};

// A project root with a ".project" marker and the site folder. sitePath builds the folder path for
// any UUID, so a test can make other sites' folders.
struct Project {
    Project() {
        QDir().mkpath(sitePath());
        QFile(root() + "/.project").open(QIODevice::WriteOnly);
    }
    QString root() const { return QString::fromStdString(dir.path()); }
    QString sitePath(const QString& id = uuid) const { return root() + "/_process_sites/" + id; }
    orvtest::TempDir dir;
};

// The dipole lengths add to 50.5 m, the figure an electric reference shows in the extra tooltip.
ChannelProcessInfo channel(const QString& tag, ChannelType type, const QString& recording,
                           const QString& sensor = "Unknown", int sensorType = 0) {
    ChannelProcessInfo c;
    c.channelInfo.tag = tag;
    c.channelInfo.channelType = type;
    c.channelInfo.sensorName = sensor;
    c.channelInfo.sensorTypeIndex = sensorType;
    c.channelInfo.dipoleLengthPositive = 25.0;
    c.channelInfo.dipoleLengthNegative = 25.5;
    c.recordingId = recording;
    return c;
}

// A handler as the site loader fills it: channels, their recordings and the recording rows.
ProcmetaHandler handler(const QMap<ProcessingComponents, ChannelProcessInfo>& channels, const QString& notes = {},
                        bool hasRemote = false, int referenceType = 0) {
    ProcmetaHandler h;
    ProcmetaData& d = h.getData();
    d.loadFailed = false;
    d.uuid = uuid;
    d.processedSiteName = "North 7";
    d.notes = notes;
    d.hasRemote = hasRemote;
    d.referenceType = ReferenceType(referenceType);
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        d.channels.insert(it.key(), it.value());
        d.recordingIds.insert(it.key(), it->recordingId);
        // One recording row per distinct recording ID, so channels that share a recording share a
        // row.
        if (!d.recordingItems.contains(it->recordingId))
            d.recordingItems.insert(it->recordingId, new FakeRecordingRow(it->recordingId));
    }
    return h;
}

// E from recording R1 and H from R2, each magnetic channel with its own sensor name.
QMap<ProcessingComponents, ChannelProcessInfo> mtChannels(bool withHz) {
    QMap<ProcessingComponents, ChannelProcessInfo> c{
        {Ex, channel("Ex", CHANNEL_TYPE_ELECTRIC, "R1")},
        {Ey, channel("Ey", CHANNEL_TYPE_ELECTRIC, "R1")},
        {Hx, channel("Hx", CHANNEL_TYPE_MAGNETIC, "R2", "Coil A")},
        {Hy, channel("Hy", CHANNEL_TYPE_MAGNETIC, "R2", "Coil B")},
    };
    if (withHz)
        c.insert(Hz, channel("Hz", CHANNEL_TYPE_MAGNETIC, "R2", "Coil C"));
    return c;
}

// Exposes the protected site type and warning flags so tests can set them.
class TestSite : public ProcessSite {
public:
    using ProcessSite::ProcessSite;
    void setType(PSiteType t) { siteType = t; }
    void setWarningFlag(int bit) { warningFlags |= bit; }
};

// Fixes the site's time zone at UTC+5 so times converted to it can be checked.
class ZonedSite : public ProcessSite {
public:
    using ProcessSite::ProcessSite;
    QTimeZone getTimeZone() const override { return QTimeZone(5 * 3600); }
};
} // namespace

TEST(ProcessSiteTest, Tooltips) {
    {
        // Magnetic remote reference, notes, no Hz: Hy's line twice.
        auto channels = mtChannels(false);
        channels.insert(Rx, channel("Rx", CHANNEL_TYPE_MAGNETIC, "R9", "Coil R"));
        channels.insert(Ry, channel("Ry", CHANNEL_TYPE_MAGNETIC, "R9", "Coil S"));
        TestSite site("/nowhere/_process_sites/" + uuid, handler(channels, "windy", true, 1));
        // E and H come from different recordings, so the short tooltip labels the H recording
        // "Remote H". The extra tooltip lists the local sensors and then the remote ones.
        EXPECT_EQ(site.getTooltip().toStdString(), "Name: North 7\nNotes: windy\nLocal E: R1\nRemote H: R2\nRemote Reference(M): R9");
        EXPECT_EQ(site.getExtraTooltip().toStdString(),
                  "Name: North 7\nNotes: windy\nLocal E: R1\n Local H: R2\n"
                  "\nLocal sensors: \nHx: Coil A\nHy: Coil B\nHy: Coil B\n"
                  "\nRemote Reference(M): R9\n\nRemote sensors: \nRx: Coil R\nRy: Coil S\n");
    }
    {
        // Electric remote reference: the dipole length of Rx.
        auto channels = mtChannels(true);
        // Rx is electric here, so the electric reference line shows its tag and dipole: 25 + 25.5
        // = 50.5 m.
        channels.insert(Rx, channel("Ex", CHANNEL_TYPE_ELECTRIC, "R9"));
        TestSite site("/nowhere/_process_sites/" + uuid, handler(channels, {}, true, 0));
        EXPECT_EQ(site.getExtraTooltip().toStdString(), "Name: North 7\nLocal E: R1\n Local H: R2\n"
                                          "\nLocal sensors: \nHx: Coil A\nHy: Coil B\nHz: Coil C\n"
                                          "\nRemote Reference(E): R9\nRx = Ex [50.5 m]");
    }
    {
        // E and H from one recording, no notes, no reference.
        QMap<ProcessingComponents, ChannelProcessInfo> channels{
            {ProcessingComponents(9), channel("Ex", CHANNEL_TYPE_ELECTRIC, "R5")},
            {ProcessingComponents(10), channel("Hy", CHANNEL_TYPE_MAGNETIC, "R5")},
            {Ex, channel("Ex", CHANNEL_TYPE_ELECTRIC, "R5")},
            {Hx, channel("Hx", CHANNEL_TYPE_MAGNETIC, "R5")},
        };
        TestSite site("/nowhere/_process_sites/" + uuid, handler(channels));
        // One recording for E and H gives "Local E & H". With no remote, the extra tooltip ends
        // with "Remote Reference (None)".
        site.setType(PSITE_CSAMT);
        EXPECT_EQ(site.getTooltip().toStdString(), "Name: North 7\nLocal E & H: R5");
        EXPECT_TRUE(site.getExtraTooltip().startsWith("Name: North 7\nLocal E & H: R5\n\nLocal sensors: \n"));
        EXPECT_TRUE(site.getExtraTooltip().endsWith("\nRemote Reference (None)"));
        site.setType(PSITE_TDEM);
        // A TDEM site's tooltip is just the name and the UUID.
        EXPECT_EQ(site.getTooltip().toStdString(), ("Name: North 7\n" + uuid).toStdString());
    }
}

TEST(ProcessSiteTest, StatusWarningsTimesAndPaths) {
    const struct {
        QString text;
        ItemStatus status;
    } statuses[] = {{"approved", ITEM_APPROVED}, {"rejected", ITEM_REJECTED}, {"Unapproved", ITEM_UNAPPROVED},
                    {"", ITEM_UNAPPROVED},       {"Approved", ITEM_APPROVED}, {"REJECTED", ITEM_REJECTED}};
    for (const auto& c : statuses) {
        ProcmetaHandler h = handler(mtChannels(true));
        h.getData().status = c.text;
        TestSite site("/nowhere/_process_sites/" + uuid, h);
        // Status text is matched without regard to case. Empty or unrecognised text counts as
        // unapproved.
        EXPECT_EQ(site.getStatus(), c.status) << c.text.toStdString();
    }

    TestSite site("/nowhere/_process_sites/" + uuid, handler(mtChannels(true)));
    EXPECT_EQ(site.getWarningFlags(), 0);
    EXPECT_EQ(site.getSiteWarningInfo(0).flags, 0);
    // BoardMismatch is bit 1; its one message comes back numbered "1.".
    site.setWarningFlag(ProcessSite::BoardMismatch);
    const WarningInfo info = site.getSiteWarningInfo(3);
    EXPECT_EQ(info.flags, 1);
    EXPECT_EQ(info.messages, QStringList{"1. Unsupported channel board combination. Contact customer support."});
    // An empty name gives the folder itself, and any other name is joined with the native
    // separator.
    EXPECT_EQ(site.getPath(""), "/nowhere/_process_sites/" + uuid);
    EXPECT_EQ(site.getPath("xp.bin"), "/nowhere/_process_sites/" + uuid + QDir::separator() + "xp.bin");
    // The project directory is two levels above the site folder: "/nowhere/_process_sites/<uuid>"
    // gives "/nowhere".
    EXPECT_EQ(site.getPrjDir().path().toStdString(), "/nowhere");
    EXPECT_EQ(site.kind, 1);

    // A metadata file that cannot be read: flag 0x02.
    Project p;
    // A directory at the metadata path makes it unreadable for the constructor that takes a
    // metadata file path.
    QDir().mkpath(p.sitePath() + "/procmeta.json");
    TestSite broken(p.sitePath(), p.sitePath() + "/procmeta.json");
    EXPECT_TRUE(broken.getWarningFlags() & ProcessSite::ProcmetaFailed);

    ProcmetaHandler h = handler(mtChannels(true));
    h.getData().processStart = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    ZonedSite zoned("/nowhere/_process_sites/" + uuid, h);
    // 12:00 UTC in the UTC+5 zone reads 17:00 with a +5 h offset; asked for UTC, the time is
    // unchanged.
    const QDateTime local = zoned.getStartTime(Qt::TimeZone);
    EXPECT_EQ(local.time(), QTime(17, 0));
    EXPECT_EQ(local.offsetFromUtc(), 5 * 3600);
    EXPECT_EQ(zoned.getStartTime(Qt::UTC).time(), QTime(12, 0));
}

TEST(ProcessSiteTest, SavingNameAndNotes) {
    Project p;
    ProcParams params;
    params.uuid = uuid;
    params.siteName = "First";
    TestSite site(p.sitePath(), params);
    EXPECT_EQ(site.getName(), "First");
    // The hash is taken before saving. It is unchanged afterwards, so saving the name and notes
    // does not change it.
    const QByteArray hash = site.procmetaHandler().generateProcMetaJsonHash();
    QSignalSpy changed(&site, &ItemInterface::stateChangedEvent);

    site.saveNameAndNote("Second", "<b>note</b>");
    // Each successful save emits exactly one state-change signal.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(site.procmetaHandler().generateProcMetaJsonHash(), hash);
    QFile file(p.sitePath() + "/procmeta.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(saved.value("processed_site_name").toString(), "Second");
    // Notes are stored verbatim, markup included.
    EXPECT_EQ(saved.value("notes").toString(), "<b>note</b>");
    file.close();

    // save sets the status as well as the name and notes, and emits once more.
    site.save(ITEM_APPROVED, "Third", "");
    EXPECT_EQ(site.getStatus(), ITEM_APPROVED);
    EXPECT_EQ(changed.count(), 2);

    // A directory where the file goes: fails for root too.
    ASSERT_TRUE(QFile::remove(p.sitePath() + "/procmeta.json"));
    ASSERT_TRUE(QDir().mkpath(p.sitePath() + "/procmeta.json"));
    // When procmeta.json cannot be written, saveNameAndNote throws a VtException and emits no
    // signal.
    try {
        site.saveNameAndNote("Fourth", "");
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(int(e.type), 15);
    }
    EXPECT_EQ(changed.count(), 2);
}

TEST(ProcessSiteTest, FrequencyRangeIsCommonToTheMagneticChannels) {
    auto channels = mtChannels(false);
    // Two different sensors, so the range check below has two distinct limits to combine.
    channels[Hx].channelInfo.sensorTypeIndex = SENSOR_KCR40H;
    channels[Hy].channelInfo.sensorTypeIndex = SENSOR_FXG70;
    // A magnetic reference, so Rx and Ry stand for Hx and Hy.
    TestSite site("/nowhere/_process_sites/" + uuid, handler(channels, {}, false, 1));
    // The range stays zero until populateFrequencyRange runs.
    EXPECT_EQ(site.getMinFrequency(), 0.0);
    site.populateFrequencyRange();
    const SensorInfo_S& a = sensorArray[SENSOR_KCR40H];
    const SensorInfo_S& b = sensorArray[SENSOR_FXG70];
    // The common range is the overlap of the sensors: the highest low limit and the lowest high
    // limit.
    EXPECT_DOUBLE_EQ(site.getMinFrequency(), std::max<double>(a.lowFreqRangeHz, b.lowFreqRangeHz));
    EXPECT_DOUBLE_EQ(site.getMaxFrequency(), std::min<double>(a.highFreqRangeHz, b.highFreqRangeHz));
    EXPECT_DOUBLE_EQ(site.getFrequencyRange().upper, site.getMaxFrequency());
    EXPECT_DOUBLE_EQ(site.getFrequencyRange().lower, site.getMinFrequency());
}

TEST(ProcessSiteTest, OnlyTheSiteOwnFolderIsRemoved) {
    Project p;
    const QString cwd = QDir::currentPath();
    // The working directory is the project root so that an empty site path resolves inside the
    // project. It is restored at the end.
    ASSERT_TRUE(QDir::setCurrent(p.root()));
    const QString other = "{00000000-1111-4222-8333-944455556666}";
    QDir().mkpath(p.sitePath(other));
    QDir().mkpath(p.root() + "/rec_0001");
    orvtest::TempDir elsewhere;
    const QString outside = QString::fromStdString(elsewhere.path()) + "/_process_sites/" + uuid;
    QDir().mkpath(outside);
    QFile(QString::fromStdString(elsewhere.path()) + "/.project").open(QIODevice::WriteOnly);
    QFile(outside + "/xp.bin").open(QIODevice::WriteOnly);
    const QString linkProject = p.root() + "/linked";
    QDir().mkpath(linkProject + "/_process_sites");
    QFile(linkProject + "/.project").open(QIODevice::WriteOnly);
    // A symlink from another project's site path to a folder outside, so its name matches the site
    // UUID while its contents lie elsewhere.
    ASSERT_TRUE(QFile::link(outside, linkProject + "/_process_sites/" + uuid));
    QFile(p.sitePath() + "/xp.bin").open(QIODevice::WriteOnly);

    // An empty path, a recording folder, "_process_sites" itself, another site's folder and the
    // linked folder are all refused. Only the site's own folder, named by its UUID inside a marked
    // project, is removed.
    const struct {
        QString path;
        bool removed;
    } cases[] = {
        {"", false},
        {p.root() + "/rec_0001", false},
        {p.root() + "/_process_sites", false},
        {p.sitePath(other), false},
        {linkProject + "/_process_sites/" + uuid, false},
        {p.sitePath(), true},
    };
    for (const auto& c : cases) {
        TestSite site(c.path, handler(mtChannels(true)));
        EXPECT_EQ(site.deleteAllFiles(), c.removed) << c.path.toStdString();
        // An empty path has nothing to check, so the recording folder stands in to show nothing
        // nearby was removed.
        EXPECT_EQ(QFileInfo::exists(c.path.isEmpty() ? p.root() + "/rec_0001" : c.path), !c.removed)
            << c.path.toStdString();
    }
    // After the site's own folder is gone, the marker, the other site and the linked target's file
    // must still exist.
    EXPECT_TRUE(QFileInfo::exists(p.root() + "/.project"));
    EXPECT_TRUE(QFileInfo::exists(p.sitePath(other)));
    EXPECT_TRUE(QFileInfo::exists(outside + "/xp.bin"));
    // Without the project marker nothing is removed.
    QDir().mkpath(p.sitePath());
    QFile::remove(p.root() + "/.project");
    // Without the ".project" marker at the root, removeSiteFolder refuses even the site's own
    // folder.
    EXPECT_FALSE(ProcessSite::removeSiteFolder(p.sitePath(), uuid));
    EXPECT_TRUE(QFileInfo::exists(p.sitePath()));
    QDir::setCurrent(cwd);
}
