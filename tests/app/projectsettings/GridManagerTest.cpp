/*
 * Tests GridManager, the store of grids that each project folder keeps in projectSettings.json.
 * getInstance returns one store per folder however the path is spelled. The store reads the file
 * on first use and again once the file has changed on disk, and upgrades version 1 files to
 * version 2 with ids. On the GUI thread, read errors appear as RecordingPresenter boxes; off it
 * they become log messages. save, updateGrid and remove throw VtException and leave both the file
 * and the list untouched when the file is newer, unread or cannot be written.
 */
#include "ProjectFolder.h"
#include "app/core/RecordingPresenter.h"

#include "projectsettings/GridManager.h"
#include "vtlib/base/VtException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Two valid version 2 grids with ids {a} and {b}; only {b} is the default.
const QByteArray twoGrids = R"({"version": 2, "grids": [
  {"id": "{a}", "name": "North", "lat": 45.5, "lon": -75.25, "azimuth": 10, "declination": -12, "isDefault": false},
  {"id": "{b}", "name": "South", "lat": -33.1, "lon": 151.2, "azimuth": 0, "declination": 5, "isDefault": true}]})";

// The type of the VtException that `action` throws, or -1 when it throws none.
int thrownType(const std::function<void()>& action) {
    // Only VtException is caught, so any other exception propagates out of the action and fails
    // the test.
    try {
        action();
    } catch (const VtException& e) {
        return e.type;
    }
    return -1;
}

// Yields an empty object when the bytes are not a JSON object.
QJsonObject rootOf(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).object();
}

// Collects qWarning texts while it lives.
class WarningLog {
public:
    // s_lines is set before the handler is installed, so a message that arrives right after
    // installation already has a list to go to.
    WarningLog() {
        s_lines = &lines;
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog() {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    // Takes the same mutex as handle, because messages can arrive from a worker thread while the
    // test reads them.
    bool contains(const QString& text) const {
        QMutexLocker lock(&s_mutex);
        return lines.join('\n').contains(text);
    }
    QStringList lines;

private:
    // Records messages of every type, not only warnings, and does not pass them on to the previous
    // handler.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) {
        QMutexLocker lock(&s_mutex);
        if (s_lines)
            s_lines->append(text);
    }
    QtMessageHandler m_previous;
    // Static because QtMessageHandler is a plain function pointer with no object to reach the
    // instance through.
    static inline QStringList* s_lines = nullptr;
    static inline QMutex s_mutex;
};

} // namespace

TEST(GridManager, FilesOfEveryKindReadAsTheirRulesSay) {
    // file is null for "no file". grids is the expected count, boxTitles the error boxes in the
    // order shown, and rewritten whether the file on disk differs from what was written.
    struct Case {
        const char* label;
        QByteArray file; // empty: no file at all
        int grids;
        QStringList boxTitles;
        bool rewritten;
    };
    const QVector<Case> cases = {
        {"no file", QByteArray(), 0, {}, false},
        {"no default flags", R"({"version": 2, "grids": [{"id": "{1}", "name": "A", "lat": 1},
                                                        {"id": "{2}", "name": "B", "lat": 2}]})",
         2, {}, false},
        {"no version", R"({"grids": [{"id": "{1}", "name": "A", "isDefault": true}]})", 1, {}, false},
        {"version 1 without ids", R"({"version": 1, "grids": [{"name": "A"}, {"name": "B", "isDefault": false}]})",
         2, {}, true},
        {"version 3", R"({"version": 3, "grids": [{"id": "{1}", "name": "A"}]})", 0, {"File Read Error"}, false},
        {"empty object", "{}", 0, {"Invalid Data File"}, false},
        {"unparsable", "{", 0, {"Invalid Data File"}, false},
        {"array root", "[1, 2]", 0, {"Invalid Data File"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProjectFolder project;
        // A null QByteArray means that no file is written at all, which is distinct from the
        // non-null "{}" case.
        if (!c.file.isNull())
            project.writeSettings(c.file);
        // The presenter must exist before getInstance so it collects the boxes raised by the first
        // read. Each case uses a fresh folder and therefore a fresh store.
        RecordingPresenter presenter;
        GridManager* store = GridManager::getInstance(project.path());
        EXPECT_EQ(store->grids().size(), c.grids);
        QStringList titles;
        for (const auto& box : presenter.errors) {
            titles << box.title;
            // Every box names the settings file path, except the "File Read Error" box for a newer
            // version.
            EXPECT_TRUE(box.text.contains(store->filePath()) || box.title == "File Read Error");
        }
        EXPECT_EQ(titles, c.boxTitles);
        // Of these cases, only the version 1 file is changed on disk by reading it.
        EXPECT_EQ(project.settings() != c.file, c.rewritten);
    }
}

TEST(GridManager, GridsWithoutDefaultFlagAllReadAsDefaultAndTheFirstCounts) {
    ProjectFolder project;
    // Neither grid carries isDefault, so both read as default, and getDefaultGrid returns the
    // first, {1}.
    project.writeSettings(R"({"version": 2, "grids": [{"id": "{1}", "name": "A"}, {"id": "{2}", "name": "B"}]})");
    GridManager* store = GridManager::getInstance(project.path());
    ASSERT_EQ(store->grids().size(), 2);
    EXPECT_TRUE(store->grids()[0].isDefault);
    EXPECT_TRUE(store->grids()[1].isDefault);
    EXPECT_EQ(store->getDefaultGrid().id, "{1}");
}

TEST(GridManager, MembersOfTheWrongTypeFallBack) {
    ProjectFolder project;
    // Every member of the first grid has the wrong JSON type, so each falls back to "", 0.0 or
    // false. Even "isDefault": 1 gives false because it is a number, not a bool. The second grid
    // is read intact.
    project.writeSettings(R"({"version": 2, "grids": [
        {"id": 5, "name": 7, "lat": "x", "lon": true, "azimuth": null, "declination": [], "isDefault": 1},
        {"id": "{k}", "name": "Kept", "lat": 12.5, "lon": -3.25, "azimuth": 30, "declination": -7.5, "isDefault": true}]})");
    GridManager* store = GridManager::getInstance(project.path());
    ASSERT_EQ(store->grids().size(), 2);
    const GridData odd = store->grids()[0];
    EXPECT_EQ(odd.id, "");
    EXPECT_EQ(odd.name, "");
    EXPECT_EQ(odd.lat, 0.0);
    EXPECT_EQ(odd.lon, 0.0);
    EXPECT_EQ(odd.azimuth, 0.0);
    EXPECT_EQ(odd.declination, 0.0);
    EXPECT_FALSE(odd.isDefault);
    const GridData kept = store->getGrid("{k}");
    EXPECT_EQ(kept.name, "Kept");
    EXPECT_EQ(kept.lat, 12.5);
    EXPECT_EQ(kept.lon, -3.25);
    EXPECT_EQ(kept.azimuth, 30.0);
    EXPECT_EQ(kept.declination, -7.5);
    EXPECT_TRUE(kept.isDefault);
}

TEST(GridManager, GridsWithoutIdGetANewIdAtEachReadingUntilAVersionOneFileIsUpgraded) {
    ProjectFolder project;
    project.writeSettings(R"({"version": 2, "grids": [{"name": "A"}]})");
    // A version 2 grid without an id gets a generated one. Asking again for an unchanged file does
    // not re-read it, so the id stays the same.
    const QString first = GridManager::getInstance(project.path())->grids().value(0).id;
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(GridManager::getInstance(project.path())->grids().value(0).id, first) << "not read again";
    // Changed on disk (one more space): read again, with a new id.
    project.writeSettings(R"({"version": 2,  "grids": [{"name": "A"}]})");
    // The changed file is read again, and since version 2 files are not rewritten, the grid gets a
    // different generated id.
    const QString second = GridManager::getInstance(project.path())->grids().value(0).id;
    EXPECT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);

    ProjectFolder old;
    // A version 1 file is rewritten on its first read as version 2 with the generated ids, so
    // later reads keep those ids, as the last check shows.
    old.writeSettings(R"({"version": 1, "grids": [{"name": "A"}, {"name": "B"}]})");
    GridManager* store = GridManager::getInstance(old.path());
    const QJsonObject root = rootOf(old.settings());
    EXPECT_EQ(root.value("version").toInt(), 2);
    const QJsonArray written = root.value("grids").toArray();
    ASSERT_EQ(written.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(written[i].toObject().value("id").toString(), store->grids()[i].id);
        EXPECT_FALSE(store->grids()[i].id.isEmpty());
    }
    EXPECT_EQ(GridManager::getInstance(old.path())->grids()[1].id, store->grids()[1].id);
}

TEST(GridManager, EverySpellingOfOneFolderReachesOneStore) {
    ProjectFolder project;
    project.writeSettings(twoGrids);
    QDir().mkpath(project.file("sub"));
    // A trailing slash, "/./", "sub/.." and a double slash all resolve to the same folder, so all
    // five reach one store, whose projectPath is the plain form.
    const QStringList spellings = {project.path(), project.path() + "/", project.path() + "/./",
                                   project.path() + "/sub/..", project.path() + "//"};
    GridManager* store = GridManager::getInstance(spellings[0]);
    EXPECT_EQ(store->projectPath(), project.path());
    for (const QString& spelling : spellings)
        EXPECT_EQ(GridManager::getInstance(spelling), store) << spelling.toStdString();

    // Saves through two spellings build on each other: none drops the grid the other added.
    QVector<GridData> grids = GridManager::getInstance(project.path() + "/")->grids();
    GridData added;
    added.id = "{c}";
    added.name = "Added";
    grids.append(added);
    // The save through one spelling is seen through the other: the list read back has 3 grids, and
    // the rename keeps "Added" at index 2.
    GridManager::getInstance(project.path() + "/")->save(grids);
    grids = GridManager::getInstance(project.path() + "/sub/..")->grids();
    ASSERT_EQ(grids.size(), 3);
    grids[0].name = "Renamed";
    GridManager::getInstance(project.path() + "/sub/..")->save(grids);
    const QJsonArray written = rootOf(project.settings()).value("grids").toArray();
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[0].toObject().value("name").toString(), "Renamed");
    EXPECT_EQ(written[2].toObject().value("name").toString(), "Added");
}

TEST(GridManager, AProjectFolderReplacedAtTheSamePathShowsItsOwnGrids) {
    ProjectFolder project;
    project.writeSettings(twoGrids);
    GridManager* store = GridManager::getInstance(project.path());
    ASSERT_EQ(store->grids().size(), 2);

    // The folder goes and a copy of another project takes its place.
    const QByteArray other = R"({"version": 2, "grids": [{"id": "{n}", "name": "New", "isDefault": true}]})";
    ASSERT_TRUE(QDir(project.path()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(project.path()));
    project.writeSettings(other);
    // The same path gives the same pointer, but the store reads the replacement file, so {a} is
    // gone.
    EXPECT_EQ(GridManager::getInstance(project.path()), store);
    ASSERT_EQ(store->grids().size(), 1);
    EXPECT_EQ(store->getDefaultGrid().name, "New");
    EXPECT_FALSE(store->containsGrid("{a}"));

    // A save through a pointer held since before the next change refuses to write old grids
    // over it; the next look reads the new file.
    const QByteArray third = R"({"version": 2, "grids": [{"id": "{t}", "name": "Third one", "isDefault": true}]})";
    project.writeSettings(third);
    // caught starts as VT_UNKNOWN_ERROR so that a save which throws nothing fails the type check.
    VtException caught("", "", VT_UNKNOWN_ERROR);
    try {
        store->save(store->grids());
    } catch (const VtException& e) {
        caught = e;
    }
    EXPECT_EQ(caught.type, VT_WRITING_FAILED);
    EXPECT_TRUE(QString::fromStdString(caught.message).contains("changed on disk"));
    EXPECT_EQ(project.settings(), third);
    EXPECT_EQ(GridManager::getInstance(project.path())->getDefaultGrid().name, "Third one");

    // A folder re-created without the file holds no grids, and the first save creates it.
    ASSERT_TRUE(QDir(project.path()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(project.path()));
    // The re-created folder shows no grids, and the pointer held since the start still saves
    // there, creating the file.
    EXPECT_TRUE(GridManager::getInstance(project.path())->grids().isEmpty());
    GridData grid;
    grid.id = "{f}";
    store->save({grid});
    EXPECT_EQ(rootOf(project.settings()).value("grids").toArray().size(), 1);
}

TEST(GridManager, AFileUnreadableAtFirstUseIsReadOnceItCanBe) {
    ProjectFolder project;
    // A folder where the file should be cannot be read, not even by root.
    ASSERT_TRUE(QDir().mkpath(project.file("projectSettings.json")));
    GridManager* store = nullptr;
    {
        // The presenter is scoped so it only collects the first read's box; the later presenter
        // checks that the mended read raises none.
        RecordingPresenter presenter;
        store = GridManager::getInstance(project.path());
        ASSERT_EQ(presenter.errors.size(), 1);
        EXPECT_EQ(presenter.errors[0].title, "An error occurred");
    }
    EXPECT_TRUE(store->grids().isEmpty());
    GridData grid;
    grid.id = "{x}";
    VtException caught("", "", VT_UNKNOWN_ERROR);
    try {
        // The store never read the file, so save refuses and tells the user to open the project
        // settings again. The directory in the file's place is left as it is.
        store->save({grid});
    } catch (const VtException& e) {
        caught = e;
    }
    EXPECT_EQ(caught.type, VT_WRITING_FAILED);
    EXPECT_TRUE(QString::fromStdString(caught.message).contains("open the project settings again"));
    EXPECT_TRUE(QFileInfo(project.file("projectSettings.json")).isDir());

    // Mended: what the message says to do reads the file, and saves work again.
    ASSERT_TRUE(QDir(project.file("projectSettings.json")).removeRecursively());
    project.writeSettings(twoGrids);
    RecordingPresenter presenter;
    // Asking for the store again reads the mended file without a box and returns the same pointer,
    // after which saves succeed.
    EXPECT_EQ(GridManager::getInstance(project.path()), store);
    EXPECT_TRUE(presenter.errors.isEmpty());
    ASSERT_EQ(store->grids().size(), 2);
    QVector<GridData> grids = store->grids();
    grids.append(grid);
    store->save(grids);
    EXPECT_EQ(rootOf(project.settings()).value("grids").toArray().size(), 3);
}

TEST(GridManager, TheFirstSaveOfANewProjectCreatesVersionTwoWithSortedKeys) {
    ProjectFolder project;
    RecordingPresenter presenter;
    // Reading a new project shows no error and does not create the file.
    GridManager* store = GridManager::getInstance(project.path());
    EXPECT_TRUE(store->grids().isEmpty());
    EXPECT_TRUE(presenter.errors.isEmpty());
    EXPECT_FALSE(project.exists("projectSettings.json"));

    GridData grid;
    grid.id = "{g}";
    grid.name = "Line A";
    grid.lat = 46.25;
    grid.lon = -71.5;
    grid.azimuth = 12;
    grid.declination = -14.5;
    grid.isDefault = true;
    store->save({grid});

    const QString text = QString::fromUtf8(project.settings());
    // Keys are written in sorted order. Each key's first occurrence must come after the previous
    // one: "grids" opens the document, its members follow alphabetically, and "version" comes
    // last.
    const QStringList order = {"\"grids\"", "\"azimuth\"", "\"declination\"", "\"id\"", "\"isDefault\"",
                               "\"lat\"",   "\"lon\"",     "\"name\"",        "\"version\""};
    int at = -1;
    for (const QString& key : order) {
        const int next = text.indexOf(key);
        EXPECT_GT(next, at) << key.toStdString();
        at = next;
    }
    EXPECT_TRUE(text.contains("\n    ")) << "indented";
    const QJsonObject root = rootOf(project.settings());
    EXPECT_EQ(root.value("version").toInt(), 2);
    const QJsonObject written = root.value("grids").toArray().at(0).toObject();
    EXPECT_EQ(written.value("lat").toDouble(), 46.25);
    EXPECT_EQ(written.value("declination").toDouble(), -14.5);
    EXPECT_EQ(written.value("isDefault").toBool(), true);
    EXPECT_EQ(store->getDefaultGrid().name, "Line A");
}

TEST(GridManager, LookUpsAndUpdatesFindGridsById) {
    ProjectFolder project;
    project.writeSettings(twoGrids);
    GridManager* store = GridManager::getInstance(project.path());
    EXPECT_TRUE(store->containsGrid("{a}"));
    EXPECT_FALSE(store->containsGrid("{zz}"));
    EXPECT_EQ(store->getGrid("{a}").name, "North");
    EXPECT_TRUE(store->getGrid("{zz}").id.isEmpty());
    EXPECT_EQ(store->getDefaultGrid().id, "{b}");

    GridData moved = store->getGrid("{a}");
    moved.name = "Moved";
    moved.lat = 44.0;
    // updateGrid replaces the grid with the same id and saves at once, so the file shows the new
    // name.
    store->updateGrid(moved);
    EXPECT_EQ(store->getGrid("{a}").lat, 44.0);
    const QJsonArray written = rootOf(project.settings()).value("grids").toArray();
    EXPECT_EQ(written[0].toObject().value("name").toString(), "Moved");

    // An unknown id writes the list unchanged.
    const QByteArray before = project.settings();
    GridData unknown;
    unknown.id = "{zz}";
    // The id {zz} matches no grid, so the list is saved unchanged and the file bytes stay
    // identical.
    store->updateGrid(unknown);
    EXPECT_EQ(project.settings(), before);
    EXPECT_EQ(store->grids().size(), 2);
}

TEST(GridManager, RemoveTakesEveryGridOfTheSamePlaceWhateverItsNameAndId) {
    ProjectFolder project;
    // {1} and {2} match the target's lat, lon, azimuth and declination and are removed despite
    // their different names and ids. {3} matches too but has isDefault true, and stays. {4}
    // differs by 0.001 in lat, and stays.
    project.writeSettings(R"({"version": 2, "grids": [
        {"id": "{1}", "name": "A", "lat": 10, "lon": 20, "azimuth": 30, "declination": 4, "isDefault": false},
        {"id": "{2}", "name": "twin", "lat": 10, "lon": 20, "azimuth": 30, "declination": 4, "isDefault": false},
        {"id": "{3}", "name": "A", "lat": 10, "lon": 20, "azimuth": 30, "declination": 4, "isDefault": true},
        {"id": "{4}", "name": "A", "lat": 10.001, "lon": 20, "azimuth": 30, "declination": 4, "isDefault": false}]})");
    GridManager* store = GridManager::getInstance(project.path());
    GridData target;
    target.id = "{other}";
    target.name = "whatever";
    target.lat = 10;
    target.lon = 20;
    target.azimuth = 30;
    target.declination = 4;
    store->remove(target);
    QStringList left;
    for (const GridData& g : store->grids())
        left << g.id;
    EXPECT_EQ(left, QStringList({"{3}", "{4}"}));
    EXPECT_EQ(rootOf(project.settings()).value("grids").toArray().size(), 2);
}

TEST(GridManager, ANewerFileIsNeverOverwritten) {
    ProjectFolder project;
    // A version 3 file raises a warning box, yields no grids, and makes every write path throw
    // VT_FILE_WRITING_FAILED.
    const QByteArray newer = R"({"version": 3, "grids": [{"id": "{1}", "name": "A", "isDefault": true}]})";
    project.writeSettings(newer);
    RecordingPresenter presenter;
    GridManager* store = GridManager::getInstance(project.path());
    ASSERT_EQ(presenter.errors.size(), 1);
    EXPECT_EQ(presenter.errors[0].title, "File Read Error");
    EXPECT_EQ(presenter.errors[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(store->grids().isEmpty());

    GridData grid;
    grid.id = "{1}";
    EXPECT_EQ(thrownType([&] { store->save({grid}); }), VT_FILE_WRITING_FAILED);
    EXPECT_EQ(thrownType([&] { store->updateGrid(grid); }), VT_FILE_WRITING_FAILED);
    EXPECT_EQ(thrownType([&] { store->remove(grid); }), VT_FILE_WRITING_FAILED);
    try {
        // Even an empty list is refused. The message names the file and says that it cannot be
        // overwritten.
        store->save({});
    } catch (const VtException& e) {
        EXPECT_EQ(QString::fromStdString(e.message),
                  QString("The following settings file: %1 is from a more modern Orvanta and cannot be overwritten")
                      .arg(store->filePath()));
    }
    EXPECT_EQ(project.settings(), newer);
    EXPECT_TRUE(store->grids().isEmpty());
}

TEST(GridManager, AStoreHeldByOneCallerOutlivesRequestsForOtherProjects) {
    ProjectFolder a;
    ProjectFolder b;
    a.writeSettings(twoGrids);
    b.writeSettings(R"({"version": 2, "grids": [{"id": "{b1}", "name": "B only", "isDefault": true}]})");
    // Two folders give two stores. Saving through p touches only folder a's file, and p stays the
    // store for a after folder b has been requested.
    GridManager* p = GridManager::getInstance(a.path());
    GridManager* q = GridManager::getInstance(b.path());
    EXPECT_NE(p, q);
    ASSERT_EQ(p->grids().size(), 2);
    EXPECT_EQ(p->getGrid("{a}").name, "North");
    QVector<GridData> grids = p->grids();
    grids[0].name = "Renamed in A";
    p->save(grids);
    EXPECT_TRUE(a.settings().contains("Renamed in A"));
    EXPECT_FALSE(b.settings().contains("Renamed in A"));
    EXPECT_EQ(GridManager::getInstance(a.path()), p);
    EXPECT_EQ(q->getGrid("{b1}").name, "B only");
}

TEST(GridManager, ADamagedFileReadOffTheGuiThreadIsLoggedNotShown) {
    ProjectFolder project;
    project.writeSettings("{}");
    RecordingPresenter presenter;
    WarningLog log;
    GridManager* store = nullptr;
    // getInstance runs on a worker thread. The damaged file raises no box there; instead the box
    // title and the parse message with the path reach the log. The wait is capped at 10 seconds.
    QThread* worker = QThread::create([&] { store = GridManager::getInstance(project.path()); });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->grids().isEmpty());
    EXPECT_TRUE(presenter.errors.isEmpty());
    EXPECT_TRUE(log.contains("Invalid Data File"));
    EXPECT_TRUE(log.contains("Failed to parse data in the file " + store->filePath()));
}

TEST(GridManager, AFailedWriteThrowsAndKeepsFileAndList) {
    if (runningAsRoot())
        GTEST_SKIP() << "root writes into read-only folders";
    ProjectFolder project;
    project.writeSettings(twoGrids);
    GridManager* store = GridManager::getInstance(project.path());
    // The folder is made read and execute only, so no file can be written in it. Write permission
    // is restored before the checks so the folder can still be cleaned up if an expectation fails.
    QFile::setPermissions(project.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    GridData grid;
    grid.id = "{new}";
    grid.isDefault = true;
    VtException caught("", "", VT_UNKNOWN_ERROR);
    try {
        store->save({grid});
    } catch (const VtException& e) {
        caught = e;
    }
    QFile::setPermissions(project.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(caught.type, VT_WRITING_FAILED);
    EXPECT_EQ(QString::fromStdString(caught.message),
              QString("An error occurred.\n\nEither you don't have permission to write to %1 or the location is "
                      "not writable.")
                  .arg(store->filePath()));
    // The failed save leaves both the file and the in-memory list as they were: {a} keeps its name
    // and {new} is absent.
    EXPECT_EQ(project.settings(), twoGrids);
    EXPECT_EQ(store->getGrid("{a}").name, "North");
    EXPECT_TRUE(store->getGrid("{new}").id.isEmpty());
}

TEST(GridManager, AFileThatCannotBeReadIsNeverReplaced) {
    if (runningAsRoot())
        GTEST_SKIP() << "root reads unreadable files";
    ProjectFolder project;
    project.writeSettings(twoGrids);
    // The file is made write-only, so the first read fails with a box and no grids. save and
    // remove then throw VT_WRITING_FAILED. Read permission is restored before the file is read
    // back.
    QFile::setPermissions(project.file("projectSettings.json"), QFileDevice::WriteOwner);
    RecordingPresenter presenter;
    GridManager* store = GridManager::getInstance(project.path());
    ASSERT_EQ(presenter.errors.size(), 1);
    EXPECT_EQ(presenter.errors[0].title, "An error occurred");
    EXPECT_TRUE(store->grids().isEmpty());
    GridData grid;
    grid.id = "{x}";
    EXPECT_EQ(thrownType([&] { store->save({grid}); }), VT_WRITING_FAILED);
    EXPECT_EQ(thrownType([&] { store->remove(grid); }), VT_WRITING_FAILED);
    QFile::setPermissions(project.file("projectSettings.json"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(project.settings(), twoGrids);
}

TEST(GridManager, ADamagedFileIsKeptBesideBeforeTheFirstSaveReplacesIt) {
    ProjectFolder project;
    // "{" cannot be parsed. The first save copies these damaged bytes to projectSettings.json.bak
    // before writing, and the second save leaves that copy as it is.
    project.writeSettings("{");
    RecordingPresenter presenter;
    GridManager* store = GridManager::getInstance(project.path());
    ASSERT_EQ(presenter.errors.size(), 1);
    EXPECT_EQ(presenter.errors[0].title, "Invalid Data File");
    GridData grid;
    grid.id = "{g}";
    grid.isDefault = true;
    store->save({grid});
    EXPECT_EQ(project.read("projectSettings.json.bak"), QByteArray("{"));
    EXPECT_EQ(rootOf(project.settings()).value("grids").toArray().size(), 1);
    // Only the damaged file is kept; later saves leave the copy alone.
    store->save({});
    EXPECT_EQ(project.read("projectSettings.json.bak"), QByteArray("{"));
}

TEST(GridManager, GridDataTravelsInAVariant) {
    GridData grid;
    grid.id = "{v}";
    grid.lat = 3.5;
    // A GridManager is created before GridData is looked up by name, and the check expects that
    // name to resolve to qMetaTypeId<GridData>().
    GridManager::getInstance(ProjectFolder().path());
    EXPECT_EQ(QMetaType::type("GridData"), qMetaTypeId<GridData>());
    const QVariant value = QVariant::fromValue(grid);
    EXPECT_EQ(value.value<GridData>().id, "{v}");
    // After the round trip through QVariant, the value compares equal to the original as a whole,
    // not only by id.
    EXPECT_EQ(value.value<GridData>(), grid);
}
