// The processed-site loader: project opening, problem reports, new sites, archive imports.
#include "sitebrowser/ProcessSiteLoader.h"

#include "app/procmeta/RecordingDocs.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "sitebrowser/SiteArchiveImporter.h"
#include "sites/CrossPowerFileHandler.h"
#include "sites/PNTProcessSite.h"
#include "support/SyntheticProcessedSites.h"
#include "support/SyntheticXpBin.h"
#include "vtlib/base/VtException.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// One shown message box: window title, main text and detail text.
struct Box {
    QString title, text, details;
};

// Answers every box and keeps what it showed.
struct Boxes : MessageBoxPresenter {
    // Becomes the exception handler's presenter for as long as this object lives. The destructor
    // unregisters it, so each test creates one before loading.
    Boxes() { VtExceptionHandler::setPresenter(this); }
    ~Boxes() override { VtExceptionHandler::setPresenter(nullptr); }
    // Records the box and answers Ok without showing a window.
    int execBox(QMessageBox& box) override {
        shown.push_back({box.windowTitle(), box.text(), box.detailedText()});
        return QMessageBox::Ok;
    }
    void showError(const QString& title, const QString& text, QMessageBox::Icon) override {
        // Errors shown this way have no detail text.
        shown.push_back({title, text, {}});
    }
    std::vector<Box> shown;
};

// Hashes the name and contents of each file directly in the folder, in name order. Renaming,
// changing, adding or removing a file changes the digest.
QByteArray md5Of(const QString& folder) {
    QCryptographicHash h(QCryptographicHash::Md5);
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(f.absoluteFilePath());
        file.open(QIODevice::ReadOnly);
        h.addData(f.fileName().toUtf8());
        h.addData(file.readAll());
    }
    return h.result();
}

// Reads the JSON object, closes the file, applies the edit, then reopens with Truncate so the new
// text fully replaces the old. An ASSERT failure returns from this helper only.
void editJson(const QString& path, const std::function<void(QJsonObject&)>& edit) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    edit(o);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(o).toJson());
}

// Copies only the files directly inside from, not subfolders, into a created to folder.
void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files))
        QFile::copy(f.absoluteFilePath(), to + "/" + f.fileName());
}

// A loader whose site constructor throws for one folder, as a site does whose file cannot be opened.
class ThrowingLoader : public ProcessSiteLoader {
public:
    using ProcessSiteLoader::ProcessSiteLoader;
    // The loader throws for any site folder whose path ends with this text.
    QString failing;
    // The override cursor's shape as seen while sites were created. It proves the loader shows a
    // wait cursor during the run.
    Qt::CursorShape cursorInside = Qt::ArrowCursor;

protected:
    // Stands in for the site constructor. It records the cursor, throws for the failing folder,
    // and otherwise builds the site normally.
    QSharedPointer<ProcessSite> createSite(const QString& path, const ProcmetaHandler& handler) override {
        if (QApplication::overrideCursor())
            cursorInside = QApplication::overrideCursor()->shape();
        if (path.endsWith(failing))
            throw VtException("Result file not found for the site", "test:1", VT_CANNOT_READ_WRITE);
        return ProcessSiteLoader::createSite(path, handler);
    }
};

class FakeImporter : public SiteArchiveImporter {
public:
    // Unpacks nothing. It records the archives and destination, calls the loader's callback with
    // the preset folders, and keeps what the callback returns.
    void importFromArchive(const QStringList& archives, const QString& destination, QWidget*,
                           const LoadFolders& load) override {
        seen = archives;
        this->destination = destination;
        outcome = load(folders);
    }
    QStringList folders, seen;
    QString destination;
    ImportedSites outcome;
};

} // namespace

TEST(ProcessSiteLoaderTest, EmptyOrMissingSitesFolderGivesNothing) {
    // Runs once with an empty _process_sites folder and once without one.
    for (bool create : {true, false}) {
        orvtest::TempDir dir;
        if (create)
            QDir().mkpath(QString::fromStdString(dir.path()) + "/_process_sites");
        Boxes boxes;
        ProcessSiteLoader loader(QString::fromStdString(dir.path()));
        QList<QSharedPointer<MTProcessSite>> mt;
        QList<QSharedPointer<PNTProcessSite>> pnt;
        loader.loadSitesOnDisk(mt, pnt);
        EXPECT_TRUE(mt.isEmpty());
        EXPECT_TRUE(pnt.isEmpty());
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // An empty archive list is still a success.
        EXPECT_TRUE(loader.addArchivedSites({}, {}));
    }
}

TEST(ProcessSiteLoaderTest, OneBoxListsEveryProblemOfARun) {
    orvtest::ProcessedProject p;
    ASSERT_TRUE(p.writeMTSite("Good", orvtest::siteUuid(1)));
    // Kind 1: the cross-power file is gone.
    ASSERT_TRUE(p.writeMTSite("NoXp", orvtest::siteUuid(2)));
    QFile::remove(p.sitePath(orvtest::siteUuid(2)) + "/xp.bin");
    // Kind 2: metadata that does not parse, and no legacy file.
    QDir().mkpath(p.sitePath("{broken}"));
    QFile bad(p.sitePath("{broken}") + "/procmeta.json");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{ not json");
    bad.close();
    // Kind 8: metadata of a newer version.
    ASSERT_TRUE(p.writeMTSite("Future", orvtest::siteUuid(3)));
    editJson(p.sitePath(orvtest::siteUuid(3)) + "/procmeta.json", [](QJsonObject& o) { o["version"] = 99; });
    // Kind 64: metadata changed after the cross-power file stored its hash.
    ASSERT_TRUE(p.writeMTSite("Edited", orvtest::siteUuid(4)));
    editJson(p.sitePath(orvtest::siteUuid(4)) + "/procmeta.json",
             [](QJsonObject& o) { o["process_type"] = 2; });
    // Kind 16: a mask file whose groups cannot be read (the header counts far more than it holds).
    ASSERT_TRUE(p.writeMTSite("Masked", orvtest::siteUuid(5)));
    {
        QFile mask(p.sitePath(orvtest::siteUuid(5)) + "/mask");
        ASSERT_TRUE(mask.open(QIODevice::ReadWrite));
        mask.seek(252);
        const qint32 groups = 1000;
        mask.write(reinterpret_cast<const char*>(&groups), 4);
    }

    // A parallel-noise site, which is loaded into its own list.
    ASSERT_TRUE(p.writePNTSite("Noise", orvtest::siteUuid(6)));

    Boxes boxes;
    ProcessSiteLoader loader(p.path());
    QList<QSharedPointer<MTProcessSite>> mt;
    QList<QSharedPointer<PNTProcessSite>> pnt;
    // MT and PNT sites come back in separate lists. All problems of the run are gathered before
    // any box is shown.
    loader.loadSitesOnDisk(mt, pnt);
    ASSERT_EQ(pnt.size(), 1);
    EXPECT_EQ(pnt[0]->getName(), "Noise");
    QStringList loaded;
    for (const auto& s : mt)
        loaded << s->getName();
    loaded.sort();
    // Tampered and mask problems still load their sites. Missing cross powers, unreadable metadata
    // and a newer version keep a site out.
    EXPECT_EQ(loaded, (QStringList{"Edited", "Good", "Masked"}));
    // Every problem of the run goes into one box.
    ASSERT_EQ(boxes.shown.size(), 1u);
    const Box& box = boxes.shown[0];
    EXPECT_EQ(box.title, "Loading sites issues");
    // The out-of-date sentence comes from the newer-version site and the repeat-edits sentence
    // from the mask problem. The heading order is fixed.
    EXPECT_EQ(box.text, "There were some issues while loading processed sites.\n\nYour Orvanta version is out of date."
                        "\n\nSome sites will need their edits to be repeated.\n\nSee details for more information.");
    // Sites with readable metadata are listed as "name - uuid". The unparsable and newer-version
    // folders are listed by absolute path.
    const QString expected =
        "The following sites contain corrupted data, and will not be loaded\n\n"
        "   1. NoXp - " + orvtest::siteUuid(2) + "\n\n"
        "The following sites contain corrupted metadata, and will not be loaded\n\n"
        "   1. " + QDir(p.sitePath("{broken}")).absolutePath() + "\n\n"
        "The following sites are incompatible with this version of Orvanta, and will not be loaded. Upgrade to a "
        "newer version of Orvanta.\n\n"
        "   1. " + QDir(p.sitePath(orvtest::siteUuid(3))).absolutePath() + "\n\n"
        "Failed to load masks of following sites. You may need to re-edit them. \n\n"
        "   1. Masked - " + orvtest::siteUuid(5) + "\n\n"
        "The following sites have been tampered with, or been compromised. Use at your own risk\n\n"
        "   1. Edited - " + orvtest::siteUuid(4) + "\n\n";
    EXPECT_EQ(box.details, expected);
}

TEST(ProcessSiteLoaderTest, WithoutANewerSiteTheBoxHasNoOutOfDateSentence) {
    ProcessSiteLoader::Problems problems;
    // Only mask problems, for three sites. The repeat-edits sentence appears once, however many
    // sites are listed.
    problems.insert(ProcessSiteLoader::MasksNotLoaded, QStringList{"a - 1", "b - 2", "c - 3"});
    Boxes boxes;
    ProcessSiteLoader("/nowhere").generateWarningMsg(problems);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(boxes.shown[0].text.contains("out of date"));
    EXPECT_EQ(boxes.shown[0].text.count("edits to be repeated"), 1);
    // Entries are numbered from 1, one per line, followed by a blank line.
    EXPECT_EQ(boxes.shown[0].details, "Failed to load masks of following sites. You may need to re-edit them. \n\n"
                                      "   1. a - 1\n   2. b - 2\n   3. c - 3\n\n");
    // A category with an empty list shows no box, so the count stays at 1.
    ProcessSiteLoader("/nowhere").generateWarningMsg({{ProcessSiteLoader::Tampered, {}}});
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST(ProcessSiteLoaderTest, OneBadSiteDoesNotStopTheOthers) {
    orvtest::ProcessedProject p;
    for (int i : {1, 2, 3})
        ASSERT_TRUE(p.writeMTSite(QString("Site %1").arg(i), orvtest::siteUuid(i)));
    Boxes boxes;
    ThrowingLoader loader(p.path());
    loader.failing = orvtest::siteUuid(2);
    QList<QSharedPointer<MTProcessSite>> mt;
    QList<QSharedPointer<PNTProcessSite>> pnt;
    // The site whose construction throws is reported. The run goes on with the other two.
    loader.loadSitesOnDisk(mt, pnt);
    EXPECT_EQ(mt.size(), 2);
    // Creation ran under a wait cursor, and afterwards no override cursor remains.
    EXPECT_EQ(loader.cursorInside, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].details.contains("corrupted data, and will not be loaded\n\n   1. Site 2 - " +
                                                orvtest::siteUuid(2) + "\n"));
}

// A site's metadata embeds a recording's metadata that its reader cannot take: that folder is
// told, every other site of the project opens.
TEST(ProcessSiteLoaderTest, AFolderWhoseMetadataReaderThrowsCostsOnlyThatSite) {
    orvtest::ProcessedProject p;
    for (int i : {1, 2, 3})
        ASSERT_TRUE(p.writeMTSite(QString("Site %1").arg(i), orvtest::siteUuid(i)));
    const QString damaged = p.sitePath(orvtest::siteUuid(2));
    editJson(damaged + "/procmeta.json", [](QJsonObject& o) {
        QJsonArray channels = o.value("channels").toArray();
        // If the stored site has no channels, one channel is made so a channel can point at the
        // embedded recording.
        QJsonObject first = channels.isEmpty() ? QJsonObject{{"label_id", 0}, {"tag", "E1"}} : channels.at(0).toObject();
        first["rec_id"] = "10128_2020-09-13-122640";
        if (channels.isEmpty())
            channels.append(first);
        else
            channels[0] = first;
        o["channels"] = channels;
        // The recording's metadata is stored under its id as its own key, as the loader expects to
        // find it.
        o["10128_2020-09-13-122640"] = QJsonObject{{"version", 2}, {"layout", QJsonObject{{"version", 3}}}};
    });
    Boxes boxes;
    ProcessSiteLoader loader(p.path());
    QList<QSharedPointer<MTProcessSite>> mt;
    QList<QSharedPointer<PNTProcessSite>> pnt;
    loader.loadSitesOnDisk(mt, pnt);
    QStringList loaded;
    for (const auto& site : mt)
        loaded << site->getUuid();
    loaded.sort();
    // Only the damaged folder is missing. Sites 1 and 3 still load.
    EXPECT_EQ(loaded, (QStringList{orvtest::siteUuid(1), orvtest::siteUuid(3)}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The damaged site appears under the corrupted-data heading by its folder path.
    EXPECT_TRUE(boxes.shown[0].details.contains("corrupted data, and will not be loaded\n\n   1. " + damaged + "\n"))
        << boxes.shown[0].details.toStdString();
}

TEST(ProcessSiteLoaderTest, ACopiedSiteIsRefusedWithItsFilesUntouched) {
    orvtest::ProcessedProject p;
    ASSERT_TRUE(p.writeMTSite("Original", orvtest::siteUuid(1)));
    const QString copy = p.sitePath("{copy-of-original}");
    // The copy keeps the original's uuid under another folder name.
    copyFolder(p.sitePath(orvtest::siteUuid(1)), copy);
    const QByteArray before = md5Of(copy);

    ProcessSiteLoader loader(p.path());
    ProcessSiteLoader::Problems problems;
    // The second argument lists the uuids already loaded. An empty list means nothing conflicts.
    const auto first = loader.addExistingSite(p.sitePath(orvtest::siteUuid(1)), {}, problems);
    ASSERT_TRUE(first);
    // A folder whose uuid is already loaded is refused and named under AlreadyExists by the
    // original's name and uuid.
    EXPECT_FALSE(loader.addExistingSite(copy, {first->getUuid()}, problems));
    EXPECT_EQ(problems.value(ProcessSiteLoader::AlreadyExists), QStringList{"Original - " + orvtest::siteUuid(1)});
    // Refusing the copy writes nothing to its files.
    EXPECT_EQ(md5Of(copy), before);

    // A mask file cut short: loaded, told under the masks heading.
    ASSERT_TRUE(p.writeMTSite("Cut", orvtest::siteUuid(2)));
    // Cuts the mask file to 100 bytes, so it cannot be read in full.
    ASSERT_TRUE(QFile::resize(p.sitePath(orvtest::siteUuid(2)) + "/mask", 100));
    // The site is still returned, and the mask problem is recorded for it.
    EXPECT_TRUE(loader.addExistingSite(p.sitePath(orvtest::siteUuid(2)), {}, problems));
    EXPECT_EQ(problems.value(ProcessSiteLoader::MasksNotLoaded), QStringList{"Cut - " + orvtest::siteUuid(2)});
}

TEST(ProcessSiteLoaderTest, LegacyCrossPowerFilesGainMetadataOrAreRefused) {
    orvtest::ProcessedProject p;
    // Version 3 carries the metadata in a JSON block after the header; version 4 does not.
    const std::string json = QJsonDocument(QJsonObject{{"uuid", orvtest::siteUuid(7)},
                                                       {"processed_site_name", "Legacy"},
                                                       {"version", 3}})
                                 .toJson(QJsonDocument::Compact)
                                 .toStdString();
    // A version 3 file whose JSON block length matches the embedded object.
    orvtest::XpBinLayout v3;
    v3.version = 3;
    v3.jsonLength = int32_t(json.size());
    auto bytes = orvtest::xpBinBytes(orvtest::plainFrequencies(4, 8), v3);
    // Writes the JSON text into the file's bytes, in place.
    std::copy(json.begin(), json.end(), bytes.begin() + 63);
    const QString legacy = p.sitePath(orvtest::siteUuid(7));
    QDir().mkpath(legacy);
    ASSERT_TRUE(orvtest::writeBytes((legacy + "/xp.bin").toStdString(), bytes));
    orvtest::XpBinLayout v4;
    v4.version = 4;
    const QString newer = p.sitePath("{v4}");
    QDir().mkpath(newer);
    // A version 4 file, which has no JSON block, in a folder without procmeta.json.
    ASSERT_TRUE(orvtest::writeXpBin((newer + "/xp.bin").toStdString(), orvtest::plainFrequencies(4, 8), v4));

    ProcessSiteLoader loader(p.path());
    ProcessSiteLoader::Problems problems;
    const auto site = loader.addExistingSite(legacy, {}, problems);
    // Opening the version 3 folder writes procmeta.json from the embedded block, and the site
    // takes the uuid stored there.
    EXPECT_TRUE(QFileInfo::exists(legacy + "/procmeta.json"));
    ASSERT_TRUE(site);
    EXPECT_EQ(site->getUuid(), orvtest::siteUuid(7));
    // The version 4 folder has no metadata anywhere. It is refused under CorruptedMetadata by its
    // path, and no procmeta.json is created.
    EXPECT_FALSE(loader.addExistingSite(newer, {}, problems));
    EXPECT_EQ(problems.value(ProcessSiteLoader::CorruptedMetadata), QStringList{newer});
    EXPECT_FALSE(QFileInfo::exists(newer + "/procmeta.json"));
}

TEST(ProcessSiteLoaderTest, NewSitesAreAnnouncedOnlyWhenSaved) {
    orvtest::ProcessedProject p;
    ProcessSiteLoader loader(p.path());
    QSignalSpy added(&loader, &ProcessSiteLoader::newMTSiteAdded);
    QSignalSpy failed(&loader, &ProcessSiteLoader::mtSiteSavingFailed);
    QSignalSpy pntAdded(&loader, &ProcessSiteLoader::newPNTSiteAdded);
    const auto segments = orvtest::ProcessedProject::segments(4, 8);
    QDir().mkpath(p.sitePath(orvtest::siteUuid(1)));
    // The site is saved into the project and announced only after it is saved.
    loader.addNewMTSite(p.sitePath(orvtest::siteUuid(1)), p.params("New", orvtest::siteUuid(1)),
                        orvtest::ProcessedProject::averages(segments), segments, {});
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).value<QSharedPointer<MTProcessSite>>()->getName(), "New");
    // The saved site's cross-power file now exists on disk.
    EXPECT_TRUE(QFileInfo::exists(p.sitePath(orvtest::siteUuid(1)) + "/xp.bin"));

    // Outside a project nothing can be saved.
    Boxes boxes;
    orvtest::TempDir outside;
    // A folder outside the project cannot be saved. Instead of an announcement, mtSiteSavingFailed
    // carries the site's uuid.
    loader.addNewMTSite(QString::fromStdString(outside.path()) + "/" + orvtest::siteUuid(2),
                        p.params("Lost", orvtest::siteUuid(2)), orvtest::ProcessedProject::averages(segments), segments,
                        {});
    EXPECT_EQ(added.count(), 1);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), orvtest::siteUuid(2));

    ProcParams pp = p.params("Noise", orvtest::siteUuid(3));
    pp.processType = PROCESS_PARALLEL;
    // A new PNT site is announced through its own signal.
    loader.addNewPNTSite(p.sitePath(orvtest::siteUuid(3)), pp);
    ASSERT_EQ(pntAdded.count(), 1);
    EXPECT_FALSE(pntAdded.at(0).at(1).toBool());
}

TEST(ProcessSiteLoaderTest, ArchivesAnnounceEachMTSiteOnceAndOnlyInsideTheProject) {
    orvtest::ProcessedProject p;
    ASSERT_TRUE(p.writeMTSite("Mt", orvtest::siteUuid(1)));
    // A parallel-noise site among the imported folders is not announced.
    ASSERT_TRUE(p.writePNTSite("Pnt", orvtest::siteUuid(2)));
    // The same site unpacked twice under two names, and one folder outside the project.
    const QString twin = p.sitePath("{twin}");
    copyFolder(p.sitePath(orvtest::siteUuid(1)), twin);
    orvtest::ProcessedProject other;
    ASSERT_TRUE(other.writeMTSite("Outside", orvtest::siteUuid(9)));

    FakeImporter importer;
    // The imported folders are an MT site, a PNT site, a copy of the MT site, a site of another
    // project, and one more path built through ".." from this project's sites folder.
    importer.folders = QStringList{p.sitePath(orvtest::siteUuid(1)), p.sitePath(orvtest::siteUuid(2)), twin,
                        other.sitePath(orvtest::siteUuid(9)), p.sitesPath() + "/../_process_sites/" + orvtest::siteUuid(9)};
    Boxes boxes;
    ProcessSiteLoader loader(p.path());
    loader.setArchiveImporter(&importer);
    QSignalSpy added(&loader, &ProcessSiteLoader::newMTSiteAdded);
    // Each archive path is passed on unchanged, and the project's process-sites folder is the
    // destination.
    EXPECT_TRUE(loader.addArchivedSites({"/a.vtsite", "/b.vtsite"}, {}));
    EXPECT_EQ(importer.seen, (QStringList{"/a.vtsite", "/b.vtsite"}));
    EXPECT_EQ(importer.destination, loader.getProcessSitesPath());
    // Only the MT site is announced: the PNT site, the copy and the outside folders add no MT
    // announcement.
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).value<QSharedPointer<MTProcessSite>>()->getName(), "Mt");
    // The parallel-noise site stays in the project; the twin is named to the importer's report.
    EXPECT_EQ(importer.outcome.added, 2);
    EXPECT_EQ(importer.outcome.refused,
              QStringList{QDir::toNativeSeparators(twin) + " (a copy of a site already in the project)"});
    // The refused copy's folder is deleted from the project, while the other project's site is
    // left alone.
    EXPECT_FALSE(QFileInfo::exists(twin));
    EXPECT_TRUE(QFileInfo::exists(other.sitePath(orvtest::siteUuid(9))));
    // An archive import reports through the importer's outcome and shows no box of its own.
    EXPECT_TRUE(boxes.shown.empty());
}

// A site opened with the project shows its times in its recording's zone, daylight saving
// included, whether the run's time frame was chosen in local time or in UTC.
TEST(ProcessSiteLoaderTest, SitesShowTimesInTheZoneOfTheirRecording) {
    orvtest::ProcessedProject p;
    procmetatest::RecordingDoc recording;
    recording.timezone = "Europe/Berlin";
    recording.start = 1593561600u; // 2020-07-01 00:00 UTC: summer time in Berlin
    const struct {
        const char* name;
        int localTime;
        int utcOffset;
    } runs[] = {{"Local", 1, 7200}, {"Utc", 0, 0}};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(p.writeMTSite(runs[i].name, orvtest::siteUuid(i + 1), 4, 8, [&](ProcParams& params) {
            // 600 s after the recording start, that is 00:10 UTC, which is 02:10 in Berlin summer
            // time.
            params.startTime = recording.start + 600;
            params.stopTime = recording.start + 3 * 3600;
            params.localTime = runs[i].localTime;
            params.utcOffset = runs[i].utcOffset;
            // The local run stores the Berlin zone and the UTC run a zero-offset zone. Both still
            // show times in the recording's zone.
            params.timeZone = runs[i].localTime ? QTimeZone("Europe/Berlin") : QTimeZone(0);
            for (const auto& c : {std::make_pair(Ex, "E1"), std::make_pair(Ey, "E2"),
                                  std::make_pair(Hx, "H1"), std::make_pair(Hy, "H2")}) {
                ChanParams channel;
                channel.empty = false;
                channel.recordingId = recording.id().toStdString();
                channel.tag = c.second;
                params.channels.insert(c.first, channel);
            }
            params.recordings.insert(recording.id(), recording.json());
        }));
    }
    Boxes boxes;
    ProcessSiteLoader loader(p.path());
    QList<QSharedPointer<MTProcessSite>> mt;
    QList<QSharedPointer<PNTProcessSite>> pnt;
    loader.loadSitesOnDisk(mt, pnt);
    ASSERT_EQ(mt.size(), 2);
    EXPECT_TRUE(boxes.shown.empty());
    // A December instant, used to check that the site's zone follows daylight saving rather than
    // keeping a fixed +7200.
    const QDateTime winter(QDate(2020, 12, 1), QTime(12, 0), Qt::UTC);
    for (const auto& site : mt) {
        SCOPED_TRACE(site->getName().toStdString());
        EXPECT_EQ(site->getTimeZone().id(), "Europe/Berlin");
        const QDateTime start = site->getStartTime(Qt::TimeZone);
        // The start is shown in the recording's zone: +7200 s in July, giving 02:10.
        EXPECT_EQ(start.offsetFromUtc(), 7200);
        EXPECT_EQ(start.time(), QTime(2, 10));
        EXPECT_EQ(winter.toTimeZone(site->getTimeZone()).offsetFromUtc(), 3600)
            << "no daylight saving in winter";
    }
}
