/*
 * Tests of the attachments viewer. Each test builds an Attachments fixture: a temporary folder of
 * files whose contents are their own names, a second folder for files added from outside, and a
 * viewer that is waited on until its rows appear. The test then drives the viewer through its
 * combo boxes, list view, add, copy and remove calls, and drops. Any message box it raises is
 * answered through ModalDriver, using matchers from boxTitled and actions from press, and the
 * outcome is checked on disk, in the view or on the status bar.
 */
#include "support/ModalDriver.h"
#include "support/TempDir.h"
#include "viewers/ExternalFileViewer.h"
#include "viewers/ImageListView.h"
#include "viewers/ImageModel.h"
#include "vtlib/base/VtException.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {
// Yields "<missing>" when the file cannot be opened, so a deleted attachment never compares equal
// to an empty file.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The ASSERT here ends only this void helper, so a caller keeps running after a failed open and
// fails on its own checks.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An attachments folder with the given files, and a viewer whose rows have loaded.
struct Attachments {
    // Each file holds its own name as bytes, so a test can read it back and tell the original
    // ("a.txt") from a replacement ("new").
    explicit Attachments(const QStringList& files) {
        folder = QString::fromStdString(dir.subdir("attachments"));
        outside = QString::fromStdString(dir.subdir("outside"));
        for (const QString& name : files)
            write(QDir(folder).filePath(name), name.toUtf8());
        viewer = std::make_unique<ExternalFileViewer>(folder, QStringLiteral("REC 1"));
        // Waits until the view lists one row per file; with no files the condition holds at the
        // first check.
        waitFor([&] { return visibleNames().size() == files.size(); });
    }
    // Polls up to 300 times at 10 ms, about three seconds, and returns quietly on timeout, so
    // callers check the outcome themselves.
    static void waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 300 && !done(); ++i)
            QTest::qWait(10);
    }
    // Reads the rows under the view's root index and sorts them, so comparisons do not depend on
    // the order the view shows.
    QStringList visibleNames() const {
        QStringList names;
        const ImageListView* view = viewer->listView();
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            names.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
        names.sort();
        return names;
    }
    QComboBox* extensions() const { return viewer->findChild<QComboBox*>("extensionFilterCombo"); }
    QStringList extensionItems() const {
        QStringList items;
        for (int i = 0; i < extensions()->count(); ++i)
            items.append(extensions()->itemText(i));
        return items;
    }
    QString inFolder(const QString& name) const { return QDir(folder).filePath(name); }
    // Writes outside the watched folder, so adding the file copies it in rather than pointing at
    // an attachment.
    QString source(const QString& name, const QByteArray& bytes) const {
        const QString path = QDir(outside).filePath(name);
        write(path, bytes);
        return path;
    }

    // Declared first, so the temporary directory exists before the constructor body asks it for
    // subfolders and is removed only after the viewer is destroyed.
    orvtest::TempDir dir{"attach"};
    QString folder, outside;
    std::unique_ptr<ExternalFileViewer> viewer;
};

// Matches only a visible QMessageBox whose title is exactly the given one.
ModalDriver::Match boxTitled(const QString& title) {
    return [title](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        return box && box->isVisible() && box->windowTitle() == title;
    };
}

// Runs `before` between the box appearing and the click, which lets the deletion test remove the
// file after the question and before the answer.
ModalDriver::Action press(QMessageBox::StandardButton button, std::function<void()> before = {}) {
    return [button, before](QWidget* modal) {
        if (before)
            before();
        qobject_cast<QMessageBox*>(modal)->button(button)->click();
    };
}

// Registered as the "file" URL handler, it records each URL in place of opening it; its Q_OBJECT
// slot needs the moc file included at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls.append(url); }

public:
    QList<QUrl> urls;
};
} // namespace

// "one.jpg" and "two.JPG" share one JPG entry, and README adds none. Adding notes.txt inserts TXT
// while JPG stays chosen. Once both JPG files are removed, the entry goes and the filter falls
// back to "No Filter".
TEST(ExternalFileViewer, ExtensionListIsUpperCaseSortedAndFollowsTheFolder) {
    Attachments a({"one.jpg", "two.JPG", "README"});
    EXPECT_EQ(a.viewer->windowTitle(), "File viewer of REC 1 ");
    EXPECT_EQ(a.extensionItems(), (QStringList{"No Filter", "JPG"}));

    a.extensions()->setCurrentText("JPG");
    EXPECT_EQ(a.visibleNames(), (QStringList{"one.jpg", "two.JPG"}));
    QSignalSpy counted(a.viewer.get(), &ExternalFileViewer::filecountChanged);
    a.viewer->addSelectedFile(a.source("notes.txt", "n"));
    Attachments::waitFor([&] { return a.extensionItems().contains("TXT"); });
    EXPECT_EQ(a.extensionItems(), (QStringList{"No Filter", "JPG", "TXT"}));
    EXPECT_EQ(a.extensions()->currentText(), "JPG") << "the choice is kept";
    EXPECT_FALSE(counted.isEmpty());

    QFile::remove(a.inFolder("one.jpg"));
    QFile::remove(a.inFolder("two.JPG"));
    Attachments::waitFor([&] { return !a.extensionItems().contains("JPG"); });
    EXPECT_EQ(a.extensions()->currentText(), "No Filter");
    EXPECT_EQ(a.visibleNames(), (QStringList{"README", "notes.txt"}));
}

// "rep" matches "Report.pdf", so the name filter ignores case. rep.txt fails the PDF filter and
// z.pdf fails the name filter, leaving only the two files that pass both.
TEST(ExternalFileViewer, NameAndExtensionFiltersCombine) {
    Attachments a({"Report.pdf", "my_rep.PDF.bak", "rep.txt", "z.pdf"});
    a.viewer->findChild<QLineEdit*>("lineEdit")->setText("rep");
    a.extensions()->setCurrentText("PDF");
    EXPECT_EQ(a.visibleNames(), (QStringList{"Report.pdf", "my_rep.PDF.bak"}));
}

// A single doubling gives 400 and a single halving gives 100, so icons start at 200. The third
// notch in each direction leaves them at 800 or 50, which is why sizeChanged fires twice per case.
TEST(ExternalFileViewer, CtrlWheelDoublesOrHalvesTheIconsWithinLimits) {
    struct Case {
        int delta;
        QList<int> sides;
    };
    for (const Case& c : {Case{120, {400, 800, 800}}, Case{-120, {100, 50, 50}}}) {
        ImageListView view;
        QSignalSpy changed(&view, &ImageListView::sizeChanged);
        for (int expected : c.sides) {
            // An angle delta of 120 is one wheel notch, and the Control modifier makes it resize
            // icons rather than scroll.
            QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, c.delta), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.viewport(), &wheel);
            EXPECT_EQ(view.iconSize(), QSize(expected, expected));
            EXPECT_EQ(view.imageModel()->iconSize(), QSize(expected, expected));
        }
        EXPECT_EQ(changed.size(), 2);
    }
}

// No returns an empty string and keeps the old bytes, while Yes returns the path with forward
// slashes and copies "new". For a source that does not exist, the given path comes back unchanged.
TEST(ExternalFileViewer, ReplacingAsksAndNoLeavesTheFolder) {
    Attachments a({"a.txt"});
    const QString newer = a.source("a.txt", "new");
    {
        ModalDriver driver;
        driver.then(boxTitled("File exists"), press(QMessageBox::No));
        EXPECT_EQ(a.viewer->addSelectedFile(newer), QString());
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(readAll(a.inFolder("a.txt")), "a.txt");
    {
        ModalDriver driver;
        driver.then(boxTitled("File exists"), press(QMessageBox::Yes));
        EXPECT_EQ(a.viewer->addSelectedFile(newer), QDir::fromNativeSeparators(a.inFolder("a.txt")));
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(readAll(a.inFolder("a.txt")), "new");
    EXPECT_EQ(a.viewer->addSelectedFile(a.inFolder("missing")), a.inFolder("missing"));
}

// A file already in the folder, added again, returns its own path, raises no box and keeps its
// bytes.
TEST(ExternalFileViewer, AFileOfTheFolderAddedAgainStaysAsItIs) {
    Attachments a({"photo.jpg"});
    ModalDriver driver;
    driver.answerBox();
    EXPECT_EQ(a.viewer->addSelectedFile(a.inFolder("photo.jpg")), a.inFolder("photo.jpg"));
    QTest::qWait(100);
    EXPECT_TRUE(driver.boxes().empty()) << "asked to replace a file with itself";
    EXPECT_EQ(readAll(a.inFolder("photo.jpg")), "photo.jpg");
}

// A 64 KiB RLIMIT_FSIZE makes the 256 KiB copy fail, and SIGXFSZ is ignored so the write returns
// an error instead of the signal's default termination. Both limits are restored before the
// checks. Listing hidden files as well shows that no temporary copy is left behind.
TEST(ExternalFileViewer, AFailedReplacementKeepsTheOldAttachment) {
    Attachments a({"big.bin"});
    const QByteArray old = readAll(a.inFolder("big.bin"));
    const QString newer = a.source("big.bin", QByteArray(256 * 1024, 'x'));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int type = -1;
    {
        ModalDriver driver;
        driver.then(boxTitled("File exists"), press(QMessageBox::Yes));
        try {
            a.viewer->addSelectedFile(newer);
        } catch (const VtException& e) {
            type = e.type;
        }
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(type, VT_COPY_FAILED);
    EXPECT_EQ(readAll(a.inFolder("big.bin")), old);
    EXPECT_EQ(QDir(a.folder).entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"}) << "temporary left";

    QFile::remove(newer);
    try {
        // With its source removed, a direct copy must throw VT_FAILED_TO_OPEN_FILE.
        a.viewer->copySelectedFiles(newer, a.folder);
        ADD_FAILURE() << "no exception for a missing source";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_FAILED_TO_OPEN_FILE);
    }
}

// Three dropped URLs are copied and counted on the status bar. The message is gone once
// DROP_MESSAGE_MS plus a 300 ms margin has passed, and a drag shows the outside path.
TEST(ExternalFileViewer, DroppedFilesAreCopiedAndCounted) {
    Attachments a({});
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a.source("1.txt", "1")), QUrl::fromLocalFile(a.source("2.txt", "2")),
                  QUrl::fromLocalFile(a.source("3.txt", "3"))});
    a.viewer->dropped(&mime);
    EXPECT_EQ(a.viewer->statusBar()->currentMessage(), "Dropped 3 files");
    EXPECT_EQ(QDir(a.folder).entryList(QDir::Files), (QStringList{"1.txt", "2.txt", "3.txt"}));
    QTest::qWait(ExternalFileViewer::DROP_MESSAGE_MS + 300);
    EXPECT_EQ(a.viewer->statusBar()->currentMessage(), QString());

    emit a.viewer->listView()->dragStarted(&mime);
    EXPECT_TRUE(a.viewer->statusBar()->currentMessage().startsWith("Dragging: " + a.outside));
    EXPECT_TRUE(a.viewer->statusBar()->isVisibleTo(a.viewer.get()));
}

// Index 1 of the mode box switches to list mode, which refuses drops; index 0 returns to icon mode
// with drops and drags enabled.
TEST(ExternalFileViewer, ListViewRefusesDropsAndGridViewTakesThemAgain) {
    Attachments a({});
    auto* mode = a.viewer->findChild<QComboBox*>("viewModeCombo");
    EXPECT_TRUE(a.viewer->listView()->acceptDrops());
    EXPECT_EQ(a.viewer->listView()->viewMode(), QListView::IconMode);
    mode->setCurrentIndex(1);
    EXPECT_FALSE(a.viewer->listView()->acceptDrops());
    EXPECT_EQ(a.viewer->listView()->viewMode(), QListView::ListMode);
    mode->setCurrentIndex(0);
    EXPECT_TRUE(a.viewer->listView()->acceptDrops());
    EXPECT_TRUE(a.viewer->listView()->dragEnabled());
}

// The close button leaves no stored geometry, but close() with its close event stores it, and a
// new viewer on the same folder opens at the saved size.
TEST(ExternalFileViewer, GeometryIsSavedOnTheCloseEventOnly) {
    QSettings().remove("ExternalFileViewer");
    Attachments a({});
    a.viewer->show();
    a.viewer->findChild<QPushButton*>("closeButton")->click();
    EXPECT_FALSE(QSettings().contains("ExternalFileViewer/geometry"));
    a.viewer->show();
    a.viewer->resize(900, 500);
    const QSize saved = a.viewer->size();
    a.viewer->close();
    EXPECT_TRUE(QSettings().contains("ExternalFileViewer/geometry"));
    ExternalFileViewer again(a.folder, "REC 1");
    EXPECT_EQ(again.size(), saved);
    EXPECT_NE(saved, QSize(816, 472));
    QSettings().remove("ExternalFileViewer");
}

TEST(ExternalFileViewer, DoubleClickOpensTheFileUrl) {
    Attachments a({"doc.pdf"});
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    ImageListView* view = a.viewer->listView();
    view->indexDoubleClicked(view->model()->index(0, 0, view->rootIndex()));
    // The handler is unset before the catcher goes out of scope.
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(a.inFolder("doc.pdf"))});
}

// Cancel keeps the file. In the second pass the file is deleted inside the Yes answer, so the
// removal fails, and answerBox records the one error box that follows.
TEST(ExternalFileViewer, DeletionAsksAndReportsAFileThatCouldNotBeDeleted) {
    Attachments a({"keep.txt"});
    ImageListView* view = a.viewer->listView();
    view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
    {
        ModalDriver driver;
        driver.then(boxTitled("File deletion"), press(QMessageBox::Cancel));
        a.viewer->removeSelectedFile();
        EXPECT_TRUE(driver.done());
    }
    EXPECT_TRUE(QFile::exists(a.inFolder("keep.txt")));
    {
        ModalDriver driver;
        driver.then(boxTitled("File deletion"), press(QMessageBox::Yes, [&] { QFile::remove(a.inFolder("keep.txt")); }))
            .answerBox();
        a.viewer->removeSelectedFile();
        Attachments::waitFor([&] { return driver.done(); });
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].title, "File deletion");
        EXPECT_EQ(driver.boxes()[0].text, "The file keep.txt could not be deleted.");
    }
}

// Only the three JPEGs start thumbnail tasks, not notes.txt. site1 is 300x400, so its 75x100
// thumbnail is a quarter of each side with the aspect kept. A screenshot is written only when
// ORV_SCREENSHOT_DIR is set.
TEST(ExternalFileViewer, TheShownGridFetchesItsThumbnails) {
    Attachments a({"notes.txt"});
    const QColor colours[] = {QColor(200, 60, 40), QColor(40, 140, 200), QColor(60, 170, 80)};
    const QSize sizes[] = {QSize(400, 300), QSize(300, 400), QSize(500, 500)};
    for (int i = 0; i < 3; ++i) {
        QImage image(sizes[i], QImage::Format_RGB32);
        image.fill(colours[i]);
        ASSERT_TRUE(image.save(a.inFolder(QStringLiteral("site%1.jpg").arg(i)), "JPEG"));
    }
    a.viewer->show();
    ImageModel* model = a.viewer->listView()->imageModel();
    Attachments::waitFor([&] { return model->tasksStarted() == 3 && model->pendingCount() == 0; });
    EXPECT_EQ(model->tasksStarted(), 3);
    const QVariant thumb = model->data(model->index(a.inFolder("site1.jpg")), Qt::DecorationRole);
    EXPECT_EQ(thumb.value<QImage>().size(), QSize(75, 100));
    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QTest::qWait(200);
        a.viewer->grab().save(QDir(shots).filePath("attachments_grid.png"));
    }
}

#include "ExternalFileViewerTest.moc"
