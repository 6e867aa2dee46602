/*
 * Tests how ProjectManager keeps its list of recent projects in QSettings and how it reads and
 * writes the .project marker in each project folder. The helpers write and read the settings'
 * "projects" array directly. A test can therefore store entries ProjectManager would never write,
 * then check both what getProjectList returns and what it left stored. The later tests drive
 * newProject, projectMatchesFileTrace and checkProjectExistance, answering the relocation
 * questions through the fixture's prompts queues, which are filled before the call that uses them.
 */
#include "WindowsTestSupport.h"

#include "vtlib/base/VtException.h"

#include <QUuid>

namespace {

class ProjectRegistry : public IsolatedRegistry {};

// Writes entries in the raw settings layout, without the opened field. With an empty list no
// "projects" array is written, so the group stays absent, and only the last-open path is set; with
// a non-empty list an empty last path is not written.
void storeRaw(const QList<Project>& entries, const QString& last) {
    QSettings s;
    if (entries.isEmpty()) {
        s.setValue("Global/lastOpenProject", last);
        return;
    }
    s.beginWriteArray("projects", entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        s.setArrayIndex(i);
        s.setValue("name", entries[i].name);
        s.setValue("path", entries[i].path);
        s.setValue("identifier", entries[i].identifier);
    }
    s.endArray();
    if (!last.isEmpty())
        s.setValue("Global/lastOpenProject", last);
}

// Reads the stored paths in array order straight from the settings, so a test can see whether
// getProjectList rewrote the list.
QStringList storedPaths() {
    QStringList out;
    QSettings s;
    const int n = s.beginReadArray("projects");
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        out << s.value("path").toString();
    }
    s.endArray();
    return out;
}

} // namespace

TEST_F(ProjectRegistry, ListsTheLastOpenedFirstAndDropsNonAsciiEntriesWhenItWrites) {
    const Project a{"A", "/s/a", "{a}", false}, b{"B", "/s/b", "{b}", true}, c{"C", "/s/c", "{c}", false};
    const Project accented{QString::fromUtf8("Caf\xc3\xa9"), "/s/cafe", "{e}", false};
    const Project tabbed{"T", "/s/t\tx", "{t}", false};
    struct Case {
        const char* name;
        QList<Project> stored;
        QString last;
        QStringList listed;
        QStringList storedAfter; // the store after the call
    };
    // Reading skips the entry with the non-ASCII name and the one with a tab in its path. The
    // store is rewritten only when the last-open path must move to the front, and only then do
    // skipped entries leave it: {a, b, c} with last /s/c lists and stores c, a, b.
    const Case cases[] = {
        {"empty store", {}, "/s/c", {}, {}},
        {"last is moved to the front", {a, b, c}, "/s/c", {"/s/c", "/s/a", "/s/b"}, {"/s/c", "/s/a", "/s/b"}},
        {"last already first: nothing written",
         {a, accented, c},
         "/s/a",
         {"/s/a", "/s/c"},
         {"/s/a", "/s/cafe", "/s/c"}},
        {"last not listed: nothing written", {a, tabbed}, "/s/x", {"/s/a"}, {"/s/a", "/s/t\tx"}},
        {"skipped entries vanish on the write",
         {a, accented, b, tabbed, c},
         "/s/c",
         {"/s/c", "/s/a", "/s/b"},
         {"/s/c", "/s/a", "/s/b"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Each case starts from empty settings, so no entry or last-open key carries over from the
        // case before.
        QSettings().clear();
        storeRaw(t.stored, t.last);
        const QList<Project> list = ProjectManager::getProjectList();
        EXPECT_EQ(paths(list), t.listed);
        EXPECT_EQ(storedPaths(), t.storedAfter);
        if (t.stored.isEmpty()) {
            EXPECT_FALSE(QSettings().childGroups().contains("projects"));
        }
    }
    // All four fields survive a round trip.
    ProjectManager::setProjectList({b});
    const QList<Project> back = ProjectManager::getProjectList();
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].name, "B");
    EXPECT_EQ(back[0].identifier, "{b}");
    // b is the only input with opened set, so a true here can only come from the stored flag.
    EXPECT_TRUE(back[0].opened);
}

TEST_F(ProjectRegistry, MarkerIsThreeLfLinesAndReadsWithEitherLineEnd) {
    const QString dir = folder("Alpha");
    Project alpha{"Alpha", dir, QUuid::createUuid().toString(), true};
    ASSERT_EQ(ProjectManager::newProject(alpha), ProjectManager::Created);
    EXPECT_EQ(readFile(dir + "/.project"),
              (alpha.name + "\n" + dir + "\n" + alpha.identifier + "\n").toUtf8());
    // A braced UUID string is 36 characters plus the two braces.
    EXPECT_EQ(alpha.identifier.size(), 38);
    EXPECT_EQ(paths(ProjectManager::getProjectList()), QStringList{dir});
    EXPECT_EQ(ProjectManager::getLastProjPath(), dir);

    struct Case {
        const char* name;
        QByteArray marker; // null: no marker
        Project asked;
        bool ignoreIdentifier;
        bool matches;
    };
    // Only the name and identifier lines count: the path line never equals dir, yet LF, CR LF and
    // a missing final line end all match. The name compares case-sensitively even when the
    // identifier is ignored, missing lines read as empty so an empty identifier matches, and a
    // folder without a marker never matches.
    const Case cases[] = {
        {"LF", "Alpha\n/elsewhere\nX\n", {"Alpha", dir, "X", false}, false, true},
        {"CR LF", "Alpha\r\n/elsewhere\r\nX\r\n", {"Alpha", dir, "X", false}, false, true},
        {"no final line end", "Alpha\r\n/elsewhere\r\nX", {"Alpha", dir, "X", false}, false, true},
        {"other identifier", "Alpha\n/p\nX\n", {"Alpha", dir, "Y", false}, false, false},
        {"other identifier ignored", "Alpha\n/p\nX\n", {"Alpha", dir, "Y", false}, true, true},
        {"name differs in case", "Alpha\n/p\nX\n", {"alpha", dir, "X", false}, true, false},
        {"missing lines read empty", "Alpha\n", {"Alpha", dir, "", false}, false, true},
        {"no marker", QByteArray(), {"Alpha", dir, "X", false}, true, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Removed first, so the case without a marker really has none.
        QFile::remove(dir + "/.project");
        if (!t.marker.isNull()) {
            QFile f(dir + "/.project");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(t.marker);
        }
        EXPECT_EQ(ProjectManager::projectMatchesFileTrace(t.asked, t.ignoreIdentifier), t.matches);
    }
}

// A project whose marker cannot be written, or whose folder is another project's, is
// not listed.
TEST_F(ProjectRegistry, NewProjectListsOnlyWhatItCreated) {
    const Project listed = makeProject("Listed", "Listed", "{l}");
    ProjectManager::setProjectList({listed});
    const Project foreign = makeProject("Foreign", "Other", "{o}");
    const QByteArray foreignMarker = readFile(foreign.path + "/.project");

    struct Case {
        const char* name;
        Project project;
        int code;
    };
    // Each case is refused before anything is written: the list keeps only listed, no last-open
    // path is set, the foreign marker keeps its bytes and the missing parent folder is not
    // created.
    const Case cases[] = {
        {"path already listed", {"Again", listed.path, "{n1}", true}, ProjectManager::AlreadyListed},
        {"folder holds a marker", {"Foreign", foreign.path, "{n2}", true}, ProjectManager::MarkerExists},
        {"marker cannot be written",
         {"Gone", folder("x") + "/missing/deeper", "{n3}", true},
         ProjectManager::MarkerNotWritable},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(ProjectManager::newProject(t.project), t.code);
        EXPECT_EQ(paths(ProjectManager::getProjectList()), QStringList{listed.path});
        EXPECT_TRUE(ProjectManager::getLastProjPath().isEmpty());
    }
    EXPECT_EQ(readFile(foreign.path + "/.project"), foreignMarker);
    EXPECT_FALSE(QDir(folder("x") + "/missing").exists());
}

TEST_F(ProjectRegistry, RelocationFindsTheEntryByIdentifierNotByName) {
    // Two projects share a name; the first one's folder has moved.
    const Project first = makeProject("first", "Survey", "{1}");
    const Project second = makeProject("second", "Survey", "{2}");
    // Both markers carry the name "Survey", so only the identifier tells the two entries apart.
    ProjectManager::setProjectList({first, second});
    const QString moved = folder("moved");
    // After the marker moves and the folder is removed, first's listed path points nowhere.
    QDir(first.path).rename(".project", "../moved/.project");
    QDir().rmdir(first.path);

    prompts.relocate = {ProjectPrompts::Browse};
    prompts.folders = {moved};
    Project project = first;
    EXPECT_TRUE(ProjectManager::checkProjectExistance(project, nullptr));
    EXPECT_EQ(project.path, moved);
    // The entry keeps its place in the list; only its path changed.
    EXPECT_EQ(paths(ProjectManager::getProjectList()), (QStringList{moved, second.path}));
    EXPECT_EQ(readFile(moved + "/.project"), ("Survey\n" + moved + "\n{1}\n").toUtf8());
    EXPECT_EQ(readFile(second.path + "/.project"), ("Survey\n" + second.path + "\n{2}\n").toUtf8());
    EXPECT_EQ(prompts.askedKeys, QStringList{"ProjectManager"});

    // A marker with the right name but another identifier is accepted: only the path moves.
    Project third = makeProject("third", "Third", "{3}");
    ProjectManager::addExistingProject(third);
    const QString copy = folder("copy");
    ProjectManager::writeMarker(copy, {"Third", "/old/place", "{other}", false});
    Project lost{"Third", folder("nowhere"), "{3}", false};
    prompts.relocate = {ProjectPrompts::Browse};
    prompts.folders = {copy};
    EXPECT_TRUE(ProjectManager::checkProjectExistance(lost, nullptr));
    // The marker is rewritten with the new path but keeps its own identifier {other}.
    EXPECT_EQ(readFile(copy + "/.project"), ("Third\n" + copy + "\n{other}\n").toUtf8());
    EXPECT_EQ(ProjectManager::getProjectList().last().path, copy);

    // The folder of another known project is refused with that project's name.
    Project again = second;
    again.path = folder("vanished");
    prompts.relocate = {ProjectPrompts::Browse};
    prompts.folders = {copy};
    try {
        ProjectManager::checkProjectExistance(again, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_OPEN_PROJECT_FAILED);
        EXPECT_EQ(e.message, "Project \"Third\" is already in the list of recently used projects.\n"
                             "Select another project or location.");
    }
}

TEST_F(ProjectRegistry, RelocationQuestionRemovesOrKeeps) {
    const Project gone{"Gone", "/nowhere/gone", "{g}", false};
    struct Case {
        ProjectPrompts::RelocateChoice choice;
        QStringList folders; // answers of the folder dialog, then of Retry
        std::deque<bool> retry;
        bool found;
        bool listed;
    };
    const QString plain = folder("plain");
    // Remove drops the entry and reports not found, while Later keeps it. Browse with no folder
    // answer acts as a cancelled dialog, and Retry followed by an empty answer ends the same way,
    // leaving the entry listed.
    const Case cases[] = {
        {ProjectPrompts::Remove, {}, {}, false, false},
        {ProjectPrompts::Later, {}, {}, false, true},
        {ProjectPrompts::Browse, {}, {}, false, true},              // folder dialog cancelled
        {ProjectPrompts::Browse, {plain}, {false}, true, true},     // not a project, Cancel
        {ProjectPrompts::Browse, {plain, ""}, {true}, false, true}, // Retry, then cancelled
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(int(t.choice));
        // Listed again each round, since the Remove case deletes it.
        ProjectManager::setProjectList({gone});
        prompts.relocate = {t.choice};
        prompts.folders.assign(t.folders.begin(), t.folders.end());
        prompts.retry = t.retry;
        Project p = gone;
        EXPECT_EQ(ProjectManager::checkProjectExistance(p, nullptr), t.found);
        EXPECT_EQ(ProjectManager::projectPathExists(gone.path), t.listed);
        // Every queued folder answer must be used, so a case cannot pass by stopping early.
        EXPECT_TRUE(prompts.folders.empty());
    }
}
