/*
 * Drops files and folders onto a recording library map and a processed-site map, then checks which
 * paths each map passes on through its signals and which warning box appears. Each table case
 * creates its entries in a fresh temporary folder and spies on the three signals. It drops the
 * absolute paths through the shared drop helper and compares each signal's first payload with the
 * expected names turned into full paths. WarningBoxes catches the warning text in place of a real
 * dialog.
 */
#include "LibraryMapsTestSupport.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvtest;

namespace {

// The three patterns take %1 for the count, %2 for the plural "s" and %3 for "was" or "were". The
// table expects the folder wording when the drop includes a folder.
const char* const LIBRARY_ONLY_FILES =
    "Only the supported file types *.scal, and *.rxcal may be imported in the Recording Library.\n\n%1 file%2 %3 "
    "not imported into the project";
const char* const LIBRARY_WITH_FOLDERS =
    "Only folders containing valid recordings and/or supported file types may be imported. Supported file types "
    "are .rxcal and .scal\n\n %1 file%2 %3 not imported into the project";
const char* const SITES = "Only the supported file type *.vtzip/*.vtsite may be imported in Processed Data.\n\n%1 "
                          "file%2 %3 not imported into the project";

// Library selects the recording library map. MtSites and TdemSites both use the processed-site
// map, with technique filter 1 or 4.
enum MapKind { Library, MtSites, TdemSites };

// One case: entries to create and drop, relative to the temporary folder, then the expected
// warning and the expected payloads of addRecordings, calibrationFilesDropped and
// addCompressedSites.
struct Drop {
    const char* name;
    MapKind map;
    QStringList dropped; // a trailing "/" makes a folder
    QString warning;     // empty: no box
    QStringList recordings;
    QStringList calibrations;
    QStringList archives;
};

// For n = 1 the pattern gets "1", "" and "was" ("1 file was"). For n = 2 it gets "2", "s" and
// "were" ("2 files were").
QString text(const char* pattern, int n) {
    return QString::fromLatin1(pattern).arg(QString::number(n), n > 1 ? "s" : "", n > 1 ? "were" : "was");
}

} // namespace

TEST(LibraryMapDrop, DroppedPathsAreSortedIntoSignalsAndOneWarning) {
    // The cases fix the matching rules. "x.SCAL" is refused, so suffixes match case-sensitively.
    // "k.rxcal.bak" counts as a calibration, so the last suffix alone does not decide. The TDEM
    // map takes nothing and warns about nothing.
    const Drop drops[] = {
        {"calibrations, a folder and a text file", Library, {"a.scal", "b.rxcal", "c.txt", "rec/"},
         text(LIBRARY_WITH_FOLDERS, 1), {"rec"}, {"a.scal", "b.rxcal"}, {}},
        {"two text files", Library, {"a.txt", "b.txt"}, text(LIBRARY_ONLY_FILES, 2), {}, {}, {}},
        {"a suffix in capitals", Library, {"x.SCAL"}, text(LIBRARY_ONLY_FILES, 1), {}, {}, {}},
        {"a calibration with a longer suffix", Library, {"k.rxcal.bak"}, {}, {}, {"k.rxcal.bak"}, {}},
        {"an archive and a text file on the MT map", MtSites, {"a.vtzip", "b.txt"}, text(SITES, 1), {}, {}, {"a.vtzip"}},
        {"site files only", MtSites, {"s.vtsite", "t.vtzip"}, {}, {}, {}, {"s.vtsite", "t.vtzip"}},
        {"an archive on the TDEM map", TdemSites, {"a.vtzip", "b.txt"}, {}, {}, {}, {}},
    };
    for (const Drop& d : drops) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        const QString root = QString::fromStdString(dir.path());
        // Turns table names into the absolute paths the map signals, dropping a folder's trailing
        // slash so "rec/" compares as root + "/rec".
        auto full = [&](QStringList names) {
            for (QString& n : names)
                n = root + "/" + (n.endsWith('/') ? n.chopped(1) : n);
            return names;
        };
        // Every dropped entry must exist on disk. Opening a file for writing creates it empty, and
        // a trailing slash makes a folder instead.
        for (const QString& n : d.dropped) {
            if (n.endsWith('/')) {
                ASSERT_TRUE(QDir(root).mkdir(n.chopped(1)));
            } else {
                QFile f(root + "/" + n);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
        }
        WarningBoxes boxes;
        TestRecLibraryMap library;
        TestProcSiteMap sites;
        sites.setTechniqueFilter(d.map == TdemSites ? 4 : 1);
        // Only the chosen map gets the drop. The spies on the other map must stay empty, which
        // checks that a drop never reaches the wrong map's signals.
        Map& map = d.map == Library ? static_cast<Map&>(library) : static_cast<Map&>(sites);
        QSignalSpy recordings(&library, &RecLibraryMap::addRecordings);
        QSignalSpy calibrations(&library, &RecLibraryMap::calibrationFilesDropped);
        QSignalSpy archives(&sites, &ProcSiteMap::addCompressedSites);
        // The box comes first, then the recordings, then the calibrations.
        QStringList sequence;
        // Each emission records how many boxes had been shown by then, so the order of box,
        // recordings and calibrations can be checked below.
        QObject::connect(&library, &RecLibraryMap::addRecordings,
                         [&] { sequence << QString("recordings after %1 box").arg(boxes.texts.size()); });
        QObject::connect(&library, &RecLibraryMap::calibrationFilesDropped,
                         [&] { sequence << QString("calibrations after %1 box").arg(boxes.texts.size()); });

        drop(map, full(d.dropped));

        if (d.warning.isEmpty()) {
            EXPECT_TRUE(boxes.texts.isEmpty());
        } else {
            EXPECT_EQ(boxes.titles, QStringList{"Importing data"});
            EXPECT_EQ(boxes.texts, QStringList{d.warning});
        }
        const auto signalled = [](const QSignalSpy& spy) {
            // Gives the first argument of the first emission as a string list, or an empty list
            // when the signal never fired, so it compares with an empty expectation.
            return spy.isEmpty() ? QStringList() : spy.first().first().toStringList();
        };
        EXPECT_LE(recordings.count(), 1);
        EXPECT_LE(calibrations.count(), 1);
        EXPECT_LE(archives.count(), 1);
        EXPECT_EQ(signalled(recordings), full(d.recordings));
        EXPECT_EQ(signalled(calibrations), full(d.calibrations));
        EXPECT_EQ(signalled(archives), full(d.archives));
        // Order is only checked when both library signals are expected to fire.
        if (!d.recordings.isEmpty() && !d.calibrations.isEmpty()) {
            EXPECT_EQ(sequence, (QStringList{"recordings after 1 box", "calibrations after 1 box"}));
        }
    }
}

TEST(LibraryMapDrop, WatermarksTellWhatMayBeDroppedAndDimAfterADrop) {
    TestRecLibraryMap library;
    TestProcSiteMap sites;
    EXPECT_EQ(library.watermark->m_text, "Drag and drop recordings or calibrations here");
    EXPECT_EQ(sites.watermark->m_text, "Drag and drop vtzips here");
    // Map kinds read back as 0 for the library and 2 for the site map.
    EXPECT_EQ(library.getMapKind(), 0);
    EXPECT_EQ(sites.getMapKind(), 2);
    WarningBoxes boxes;
    // Even a drop with no URLs dims the library's watermark to 0.6 opacity.
    drop(library, {});
    EXPECT_DOUBLE_EQ(library.watermark->opacity(), 0.6);
}
