/*
 * Tests the static file and folder dialogs of VtFileDialog by scripting the modal dialogs they
 * show. Before each call a ModalDriver gets one onFileDialog callback per expected dialog and one
 * answerBox step per message box, chained in the order they appear. The test then checks the
 * returned path, any VtException caught by catchVt, the boxes recorded by the driver, and the
 * folder kept under the context key as read by rememberedFolder. Context keys are cleared with
 * forget first, so folders remembered by earlier runs or tests do not change where a dialog opens.
 */
#include "support/ModalDriver.h"
#include "support/WidgetFit.h"

#include "QtPrinters.h"
#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"

#include "vtlib/base/VtException.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
// Creates or truncates the file; a failed ASSERT only leaves this helper, but the test is still
// marked failed.
void touch(const QString& path, const QByteArray& content = QByteArray()) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Resolves symbolic links so temporary paths compare equal however they are spelled; a missing
// path gives an empty string.
QString canonical(const QString& path) {
    return QDir(path).canonicalPath();
}

// Types a name into the dialog and presses its accept button the toolkit's way.
void typeAndAccept(QFileDialog* dialog, const QString& name) {
    // The field is found by its object name, so the dialog must be Qt's widget-based one rather
    // than a native dialog.
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
    // QFileDialog::accept is protected; calling it through a QDialog pointer is allowed and still
    // dispatches to the file dialog's override, which checks the typed name as a press of the
    // accept button would.
    static_cast<QDialog*>(dialog)->accept();
}

// QSettings::remove deletes a key together with all its subkeys, so forgetting a context key also
// drops the values grouped under it.
void forget(const QStringList& keys) {
    QSettings settings;
    for (const QString& key : keys)
        settings.remove(key);
}

// The defaults stand for no exception; only a caught VtException sets thrown.
struct Thrown {
    bool thrown = false;
    VtExceptionType type = VT_LOGIC_ERROR;
    std::string message;
};

// Only VtException is caught; any other exception leaves the helper and fails the test.
template <typename F> Thrown catchVt(F f) {
    Thrown t;
    try {
        f();
    } catch (const VtException& e) {
        t = {true, e.type, e.message};
    }
    return t;
}
} // namespace

// Because report.csv and report(1).csv exist, report(2).csv is the first free name, whether the
// suffix was typed or added. The counter goes before the first dot, so data.2020.csv becomes
// data(1).2020.csv. The suffix is appended with or without its leading dot; the match is
// case-sensitive, so draft.CSV still gets .csv; and an empty suffix leaves the typed name.
TEST(FileDialog, SaveAppendsTheSuffixAndFindsAFreeName) {
    QTemporaryDir tmp;
    touch(tmp.filePath("report.csv"));
    touch(tmp.filePath("report(1).csv"));
    touch(tmp.filePath("data.2020.csv"));
    touch(tmp.filePath(".hidden.csv"));
    // The cases that type a taken name pass this option, and for them the expected result is the
    // next free name.
    const auto noConfirm = QFileDialog::DontConfirmOverwrite;
    struct Case {
        const char* typed;
        const char* suffix;
        QFileDialog::Options options;
        const char* expected;
    };
    const Case cases[] = {
        {"draft", ".csv", {}, "draft.csv"},
        {"draft", "csv", {}, "draft.csv"},
        {"draft.CSV", ".csv", {}, "draft.CSV.csv"},
        {"notes.csv", "", {}, "notes.csv"},
        {"report.csv", ".csv", noConfirm, "report(2).csv"},
        {"report", ".csv", noConfirm, "report(2).csv"},
        {"data.2020.csv", ".csv", noConfirm, "data(1).2020.csv"},
        {"fresh.csv", ".csv", noConfirm, "fresh.csv"},
    };
    forget({"SaveTest"});
    for (const Case& c : cases) {
        ModalDriver driver;
        driver.onFileDialog([&](QFileDialog* d) { typeAndAccept(d, c.typed); });
        const QString file = VtFileDialog::getSaveFileName("SaveTest", nullptr, "Save", tmp.path(),
                                                           "CSV (*.csv)", nullptr, c.options, c.suffix);
        EXPECT_FALSE(driver.timedOut());
        EXPECT_EQ(QFileInfo(file).fileName(), QString(c.expected)) << c.typed;
        EXPECT_EQ(canonical(QFileInfo(file).absolutePath()), canonical(tmp.path())) << c.typed;
    }
    // The last accepted folder is stored in canonical form under the context key. The four entries
    // counted next are the files touched above, the hidden one included through QDir::Hidden, so
    // probing a name created nothing.
    EXPECT_EQ(VtFileDialog::rememberedFolder("SaveTest"), canonical(tmp.path()));
    // The probes left nothing behind.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// With nothing remembered, the first dialog opens at home. The folder the user accepts in is then
// stored under the key and used by the next dialog with that key, even a different kind of dialog,
// while a cancelled dialog stores nothing.
TEST(FileDialog, RemembersTheFolderPerContextKey) {
    QTemporaryDir a, b;
    forget({"CtxA", "CtxB", "CtxCancel"});
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);

    QString shownAt;
    ModalDriver first;
    first.onFileDialog([&](QFileDialog* d) {
        shownAt = d->directory().absolutePath();
        d->setDirectory(a.path());
        typeAndAccept(d, "x.csv");
    });
    EXPECT_EQ(canonical(QFileInfo(VtFileDialog::getSaveFileName("CtxA")).absolutePath()),
              canonical(a.path()));
    EXPECT_EQ(canonical(shownAt), canonical(home));
    // The value lives in a group named by the key, under the key followed by FileDlg.
    EXPECT_EQ(QSettings().value("CtxA/CtxAFileDlg").toString(), canonical(a.path()));

    QString shownA, shownB;
    ModalDriver second;
    second.onFileDialog([&](QFileDialog* d) {
        shownA = d->directory().absolutePath();
        // Rejecting is a cancel, so the call returns an empty string.
        d->reject();
    });
    EXPECT_EQ(VtFileDialog::getOpenFileName("CtxA"), QString());
    ModalDriver third;
    third.onFileDialog([&](QFileDialog* d) {
        shownB = d->directory().absolutePath();
        d->setDirectory(b.path());
        d->reject();
    });
    EXPECT_EQ(VtFileDialog::getExistingDirectory("CtxB"), QString());
    EXPECT_EQ(canonical(shownA), canonical(a.path()));
    // CtxB was never accepted, so it opened at home, although b was browsed to before the cancel.
    EXPECT_EQ(canonical(shownB), canonical(home));
    // Cancel remembers nothing.
    EXPECT_EQ(VtFileDialog::rememberedFolder("CtxB"), QString());
}

// Each case gives a remembered folder and a caller path and expects a start path. A missing or
// empty remembered folder falls back to home. A caller file name is joined onto the start folder
// with ':' and '/' removed, as a:b.csv becomes ab.csv. A caller path equal to home starts there.
TEST(FileDialog, SidebarAndStartPath) {
    QTemporaryDir tmp;
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString remembered = tmp.path();
    const QString gone = tmp.filePath("gone");
    struct Case {
        QString remembered;
        QString caller;
        QString start;
    };
    const std::vector<Case> cases = {
        {"", "", home},
        {gone, "", home},
        {remembered, "", remembered},
        {remembered, "config.json", remembered + "/config.json"},
        {"", "config.json", home + "/config.json"},
        {remembered, "a:b.csv", remembered + "/ab.csv"},
        {remembered, "/x/y/r.csv", remembered + "/xyr.csv"},
        {remembered, home, home},
    };
    for (const Case& c : cases) {
        QList<QUrl> sidebar;
        QString start;
        // The last argument is false here for an open dialog and true below for a save dialog.
        VtFileDialog::populateSidebarURLAndLoadToDirPath(sidebar, start, c.remembered, c.caller, false);
        EXPECT_EQ(start, c.start) << c.caller.toStdString();
        // In every case the first entry is the empty file URL and the fourth is home.
        ASSERT_GE(sidebar.size(), 4);
        EXPECT_EQ(sidebar[0], QUrl("file:"));
        EXPECT_EQ(sidebar[3], QUrl::fromLocalFile(home));
        EXPECT_EQ(sidebar.contains(QUrl::fromLocalFile(gone)), false);
        // The remembered folder ends the sidebar only when it exists; the missing one never
        // appears.
        EXPECT_EQ(sidebar.last() == QUrl::fromLocalFile(remembered), c.remembered == remembered);
    }

    // Read-only volumes are offered for opening, not for saving.
    QList<QUrl> open, save;
    QString start;
    VtFileDialog::populateSidebarURLAndLoadToDirPath(open, start, "", "", false);
    VtFileDialog::populateSidebarURLAndLoadToDirPath(save, start, "", "", true);
    // Save lists must leave out read-only volumes, and open lists must leave out volumes whose
    // device is tmpfs or none.
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QUrl url = QUrl::fromLocalFile(v.rootPath());
        if (v.isReadOnly()) {
            EXPECT_FALSE(save.contains(url)) << v.rootPath().toStdString();
        }
        if (v.device() == "tmpfs" || v.device() == "none") {
            EXPECT_FALSE(open.contains(url)) << v.rootPath().toStdString();
        }
    }
}

TEST(FileDialog, RefusedBaseNamesShowTheDialogAgain) {
    QTemporaryDir tmp;
    ModalDriver driver;
    // Each onFileDialog step handles the next dialog and each answerBox the next message box, so a
    // refused name shows a box and then the dialog again; .hidden and CON.txt are refused and
    // CON1.txt is accepted.
    driver.onFileDialog([](QFileDialog* d) { typeAndAccept(d, ".hidden"); })
        .answerBox()
        .onFileDialog([](QFileDialog* d) { typeAndAccept(d, "CON.txt"); })
        .answerBox()
        .onFileDialog([](QFileDialog* d) { typeAndAccept(d, "CON1.txt"); });
    const QString file = VtFileDialog::getSaveFileName("NameTest", nullptr, "Save", tmp.path());
    EXPECT_FALSE(driver.timedOut());
    EXPECT_EQ(QFileInfo(file).fileName(), "CON1.txt");
    // There is one box per refused name: the first for the leading dot, the second titled for the
    // unsupported name.
    ASSERT_EQ(driver.boxes().size(), 2u);
    EXPECT_EQ(driver.boxes()[0].text, "Empty filenames or filenames starting with '.' are not allowed.");
    EXPECT_EQ(driver.boxes()[1].title, "Unsupported Filename");
}

// Each case forces a name the probe must reject and expects the exception type together with the
// path its message names. For opening, that is the missing file itself. For saving, it is the
// /proc folder, the first missing folder level, or the file path when a folder already stands in
// the file's place.
TEST(FileDialog, FailedProbesThrowWithTheRightPath) {
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("old.csv")); // exists, but no file can be opened for writing there
    struct Case {
        bool save;
        QString typed;
        VtExceptionType type;
        QString pathInMessage;
    };
    const std::vector<Case> cases = {
        {false, tmp.filePath("missing.csv"), VT_READING_FAILED, tmp.filePath("missing.csv")},
        {true, "/proc/report.csv", VT_WRITING_FAILED, "/proc"},
        {true, tmp.filePath("no/such/report.csv"), VT_INVALID_DIRECTORY, tmp.filePath("no/such")},
        {true, tmp.filePath("old.csv"), VT_WRITING_FAILED, tmp.filePath("old.csv")},
    };
    for (const Case& c : cases) {
        // Cleared per case, so the final check sees only what this case stored.
        forget({"ProbeTest"});
        ModalDriver driver;
        driver.onFileDialog([&](QFileDialog* d) { ModalDriver::typeAndForceAccept(d, c.typed); });
        const Thrown t = catchVt([&] {
            // Both branches yield a QString, so the conditional compiles; the returned name is
            // discarded because only the exception matters.
            c.save ? VtFileDialog::getSaveFileName("ProbeTest", nullptr, "", tmp.path())
                   : VtFileDialog::getOpenFileName("ProbeTest", nullptr, "", tmp.path());
        });
        EXPECT_FALSE(driver.timedOut());
        ASSERT_TRUE(t.thrown) << c.typed.toStdString();
        EXPECT_EQ(t.type, c.type) << c.typed.toStdString();
        EXPECT_EQ(t.message, VeltropUtil::getExceptionFileErrorMsg(c.type, c.pathInMessage));
        // A throwing file dialog has remembered nothing.
        EXPECT_EQ(VtFileDialog::rememberedFolder("ProbeTest"), QString());
    }
}

// c.txt and d.txt are folders, so they cannot be opened as files even though they are chosen.
TEST(FileDialog, SeveralFilesReturnTheReadableOnes) {
    QTemporaryDir tmp;
    touch(tmp.filePath("a.txt"));
    touch(tmp.filePath("b.txt"));
    QDir().mkpath(tmp.filePath("c.txt")); // chosen, but cannot be opened as a file
    QDir().mkpath(tmp.filePath("d.txt"));

    ModalDriver some;
    some.onFileDialog(
            [](QFileDialog* d) { ModalDriver::typeAndForceAccept(d, "\"a.txt\" \"c.txt\" \"b.txt\""); })
        .answerBox();
    // The readable files are returned and the rest are reported in one Warning box, whose text
    // uses native separators and ends with a note that the other files are opened.
    QStringList files = VtFileDialog::getOpenFileNames("ManyTest", nullptr, "", tmp.path());
    files.sort();
    EXPECT_EQ(files, (QStringList{tmp.filePath("a.txt"), tmp.filePath("b.txt")}));
    ASSERT_EQ(some.boxes().size(), 1u);
    EXPECT_EQ(some.boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(some.boxes()[0].title, "Could not open some files");
    EXPECT_EQ(some.boxes()[0].text, QString::fromStdString(VeltropUtil::getExceptionFileErrorMsg(
                                        VT_READING_FAILED, QDir::toNativeSeparators(tmp.filePath("c.txt")))) +
                                        "\nOpening the rest of files.");
    // A partly successful choice still stores the folder.
    EXPECT_EQ(VtFileDialog::rememberedFolder("ManyTest"), canonical(tmp.path()));

    ModalDriver none;
    none.onFileDialog([](QFileDialog* d) { ModalDriver::typeAndForceAccept(d, "\"c.txt\" \"d.txt\""); })
        .answerBox();
    // When no file opens, an empty list is returned with a Critical box listing every failed path,
    // joined by a comma and newline, in either order.
    EXPECT_TRUE(VtFileDialog::getOpenFileNames("ManyTest", nullptr, "", tmp.path()).isEmpty());
    ASSERT_EQ(none.boxes().size(), 1u);
    EXPECT_EQ(none.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(none.boxes()[0].title, "Read Failed");
    EXPECT_TRUE(none.boxes()[0].text.contains(tmp.filePath("c.txt") + ",\n" + tmp.filePath("d.txt")) ||
                none.boxes()[0].text.contains(tmp.filePath("d.txt") + ",\n" + tmp.filePath("c.txt")));
}

// A folder is chosen through the tree's current row. The result is the chosen subfolder, while the
// folder stored under the key is the one the dialog was showing.
TEST(FileDialog, OneFolderProbesWithoutTouchingItsEntries) {
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("sub"));
    touch(tmp.filePath("temp"), "keep me");
    forget({"FolderTest"});

    ModalDriver driver;
    driver.onFileDialog([&](QFileDialog* d) {
        auto* tree = d->findChild<QTreeView*>("treeView");
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        tree->setCurrentIndex(model->index(tmp.filePath("sub")));
        static_cast<QDialog*>(d)->done(QDialog::Accepted);
    });
    EXPECT_EQ(canonical(VtFileDialog::getExistingDirectory("FolderTest", nullptr, "", tmp.path())),
              canonical(tmp.filePath("sub")));
    EXPECT_EQ(VtFileDialog::rememberedFolder("FolderTest"), canonical(tmp.path()));
    QFile temp(tmp.filePath("temp"));
    ASSERT_TRUE(temp.open(QIODevice::ReadOnly));
    EXPECT_EQ(temp.readAll(), QByteArray("keep me"));
    // The existing file named temp keeps its content and no entry appears beside sub, so the write
    // probe left the folder as it was.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"sub", "temp"}));

    // An unwritable folder: refused unless read-only, and remembered either way.
    forget({"FolderTest"});
    ModalDriver refused;
    refused.onFileDialog([](QFileDialog* d) { static_cast<QDialog*>(d)->done(QDialog::Accepted); });
    const Thrown t = catchVt([] { VtFileDialog::getExistingDirectory("FolderTest", nullptr, "", "/proc"); });
    EXPECT_TRUE(t.thrown);
    EXPECT_EQ(t.type, VT_WRITING_FAILED);
    EXPECT_EQ(t.message, VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, "/proc"));
    // Even though the call threw for /proc, /proc is stored under the key.
    EXPECT_EQ(VtFileDialog::rememberedFolder("FolderTest"), "/proc");

    ModalDriver readOnly;
    readOnly.onFileDialog([](QFileDialog* d) { static_cast<QDialog*>(d)->done(QDialog::Accepted); });
    // With the ReadOnly option, the same unwritable folder is returned instead of throwing.
    EXPECT_EQ(VtFileDialog::getExistingDirectory("FolderTest", nullptr, "", "/proc", QFileDialog::ReadOnly),
              "/proc");
}

TEST(FileDialog, OneFolderIsTheOneTypedSelectedOrEntered) {
    QTemporaryDir tmp;
    for (const char* sub : {"a", "b", "b/inner"})
        QDir().mkpath(tmp.filePath(sub));
    forget({"FolderPick"});

    // Each way of choosing, with the tree's current row elsewhere ("a"), returns the chosen folder.
    const auto currentIsA = [&](QFileDialog* d) {
        auto* tree = d->findChild<QTreeView*>("treeView");
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        // Moves the current row to a without selecting it, so each case shows the result follows
        // what was typed, selected or activated rather than the current row.
        tree->selectionModel()->setCurrentIndex(model->index(tmp.filePath("a")), QItemSelectionModel::NoUpdate);
        return std::make_pair(tree, model);
    };
    struct Case {
        const char* how;
        std::function<void(QFileDialog*)> choose;
        QString expected;
    };
    // The last case chooses nothing and expects the folder the dialog opened in.
    const std::vector<Case> cases = {
        {"typed full path", [&](QFileDialog* d) { currentIsA(d); typeAndAccept(d, tmp.filePath("b/inner")); },
         tmp.filePath("b/inner")},
        {"typed name", [&](QFileDialog* d) { currentIsA(d); typeAndAccept(d, "b"); }, tmp.filePath("b")},
        {"selected row",
         [&](QFileDialog* d) {
             auto [tree, model] = currentIsA(d);
             tree->selectionModel()->select(model->index(tmp.filePath("b")),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
             static_cast<QDialog*>(d)->accept();
         },
         tmp.filePath("b")},
        {"entered by double click",
         [&](QFileDialog* d) {
             auto [tree, model] = currentIsA(d);
             // Emitting activated stands in for a double click on the row for b.
             emit tree->activated(model->index(tmp.filePath("b")));
             static_cast<QDialog*>(d)->accept();
         },
         tmp.filePath("b")},
        {"nothing chosen", [&](QFileDialog* d) { static_cast<QDialog*>(d)->accept(); }, tmp.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ModalDriver driver;
        driver.onFileDialog(c.choose);
        EXPECT_EQ(VtFileDialog::getExistingDirectory("FolderPick", nullptr, "", tmp.path(), QFileDialog::ReadOnly),
                  canonical(c.expected));
    }
}

TEST(FileDialog, SeveralFolders) {
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("s1"));
    QDir().mkpath(tmp.filePath("s2"));
    forget({"FoldersTest"});
    ModalDriver driver;
    // Two quoted names in the name field select both folders at once.
    driver.onFileDialog([](QFileDialog* d) { ModalDriver::typeAndForceAccept(d, "\"s1\" \"s2\""); });
    QStringList folders = VtFileDialog::getExistingDirectories("FoldersTest", nullptr, "", tmp.path());
    folders.sort();
    EXPECT_EQ(folders, (QStringList{tmp.filePath("s1"), tmp.filePath("s2")}));
    // The folder stored is the parent in which the two were chosen.
    EXPECT_EQ(VtFileDialog::rememberedFolder("FoldersTest"), canonical(tmp.path()));
}

// The file and folder dialogs open at a size where every column shows its title and its entries
// whole, the modification dates included.
TEST(FileDialog, ColumnsShowTheirTitlesAndDatesWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath("survey-notes.txt"), "x");
    QDir(dir.path()).mkdir("recordings");
    forget({"fitFileDlg", "fitFolderDlg"});
    // Used for both dialogs; it measures the tree and then rejects, so the static call returns.
    const auto check = [](QFileDialog* d) {
        auto* tree = d->findChild<QTreeView*>("treeView");
        ASSERT_TRUE(tree);
        auto* files = qobject_cast<QFileSystemModel*>(tree->model());
        ASSERT_TRUE(files);
        // The folder is read on a thread: wait for its entries.
        QTest::qWaitFor([&] { return tree->model()->rowCount(tree->rootIndex()) > 0; }, 5000);
        QTest::qWait(100);
        SCOPED_TRACE(std::to_string(d->width()) + "x" + std::to_string(d->height()));
        // The file mode in the name keeps the file dialog's picture apart from the folder
        // dialog's.
        orvtest::pictureWhenAsked(d, "file-dialog-" + QString::number(d->fileMode()));
        const QStringList cut = orvtest::cutTexts(d);
        // Any text that cutTexts finds fails the test and is printed with the failure.
        EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
        for (int column = 0; column < tree->header()->count(); ++column) {
            if (tree->isColumnHidden(column))
                continue;
            // sizeHintForColumn is protected in QTreeView but public in QAbstractItemView; the
            // cast makes the call legal and it still reaches the tree's override. Hidden columns
            // are skipped.
            EXPECT_GE(tree->columnWidth(column),
                      static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(column))
                << tree->model()->headerData(column, Qt::Horizontal).toString().toStdString();
        }
        d->reject();
    };
    {
        ModalDriver driver;
        driver.onFileDialog(check);
        VtFileDialog::getOpenFileName("fitFileDlg", nullptr, "Open", dir.path(), "Text (*.txt)");
        // Each dialog gets its own driver, so the same check runs once per dialog.
        EXPECT_TRUE(driver.done());
    }
    {
        ModalDriver driver;
        driver.onFileDialog(check);
        VtFileDialog::getExistingDirectory("fitFolderDlg", nullptr, "Folder", dir.path());
        EXPECT_TRUE(driver.done());
    }
}
