/*
 * Checks ImageModel, which is built on QFileSystemModel, and ImageFilterProxyModel against real
 * files in a temporary folder. writeImage saves solid-colour images of chosen sizes and formats.
 * Folder roots a files-only model at the folder and waits for the first listing. Its thumbnail()
 * polls the decoration role until a QImage replaces the placeholder, because thumbnails are made
 * by pool tasks. The tests cover thumbnail size and format, one task per file, the placeholder
 * icon for files that are not images, the size hint and drop flags, and name and extension
 * filtering in the proxy.
 */
#include "support/TempDir.h"
#include "viewers/ImageFilterProxyModel.h"
#include "viewers/ImageModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {
// Writes a solid-colour image in the given format and returns its path. A failed save is reported
// through EXPECT_TRUE, but the path is still returned, so the test goes on and fails later on the
// missing thumbnail.
QString writeImage(const orvtest::TempDir& dir, const QString& name, QSize size, const char* format = "PNG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    const QString path = QString::fromStdString(dir.file(name.toStdString()));
    EXPECT_TRUE(image.save(path, format)) << path.toStdString();
    return path;
}

// A model over the folder, its rows loaded.
struct Folder {
    explicit Folder(const orvtest::TempDir& dir, QSize icon = QSize(200, 200)) {
        model.setFilter(QDir::Files);
        model.setIconSize(icon);
        // The spy is made before setRootPath so that a directoryLoaded emitted while the root is
        // being set is not missed; the wait below only runs if nothing has arrived yet.
        QSignalSpy loaded(&model, &QFileSystemModel::directoryLoaded);
        root = model.setRootPath(QString::fromStdString(dir.path()));
        // The file gatherer is a thread of its own: on a loaded machine it can take long.
        if (loaded.isEmpty())
            loaded.wait(30000);
    }
    // Gives an invalid index when the model does not list the path.
    QModelIndex at(const QString& path) { return model.index(path); }
    // Asks for the decoration until the thumbnail arrives (the pool may be busy on a loaded machine).
    QImage thumbnail(const QString& path) {
        // 2000 polls of 10 ms make a limit of about 20 s. On timeout a null QImage is returned, so
        // the size checks fail instead of the test hanging.
        for (int i = 0; i < 2000; ++i) {
            const QVariant value = model.data(at(path), Qt::DecorationRole);
            // Until the thumbnail is ready, the decoration is the file system's icon (a
            // QVariant::Icon, as the test for other files shows), so only an Image type ends the
            // wait.
            if (value.type() == QVariant::Image)
                return value.value<QImage>();
            QTest::qWait(10);
        }
        return QImage();
    }
    ImageModel model;
    QModelIndex root;
};
} // namespace

// The default icon is 200 x 200, so each thumbnail fits 100 x 100. For example, 400 x 400 gives
// 100 x 100, and 400 x 200 keeps its 2:1 ratio as 100 x 50.
TEST(ImageModel, ThumbnailsKeepProportionsAtHalfTheIconSize) {
    orvtest::TempDir dir("imgmodel");
    const QString square = writeImage(dir, "square.png", {400, 400});
    const QString wide = writeImage(dir, "wide.jpg", {400, 200}, "JPEG");
    const QString odd = writeImage(dir, "odd.png", {100, 201});
    Folder folder(dir);
    // Warning mode logs any break of the model contract without failing the test.
    QAbstractItemModelTester tester(&folder.model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(folder.thumbnail(square).size(), QSize(100, 100));
    EXPECT_EQ(folder.thumbnail(wide).size(), QSize(100, 50));
    // 100 x 201 decodes into 200 x 200 as 99 x 200: the odd column goes before the halving.
    const QImage oddThumb = folder.thumbnail(odd);
    EXPECT_EQ(oddThumb.size(), QSize(49, 100));
    // The source is saved as RGB32, yet the thumbnail comes back premultiplied ARGB, so the model
    // converts every result to that format.
    EXPECT_EQ(oddThumb.format(), QImage::Format_ARGB32_Premultiplied);

    // A new icon size: the file system's icon until the new thumbnail comes.
    folder.model.setIconSize(QSize(100, 100));
    // Right after the size change, the old 100 x 100 thumbnail must no longer be served.
    EXPECT_NE(folder.model.data(folder.at(square), Qt::DecorationRole).type(), QVariant::Image);
    // The new icon is 100 x 100, so half of it is 50 x 50.
    EXPECT_EQ(folder.thumbnail(square).size(), QSize(50, 50));
}

// Listing a folder above the root would drop the root folder (a folder, hidden by the files-only
// filter) and with it every file index below it; a tree walk asks each parent for more rows.
TEST(ImageModel, FoldersAboveTheRootAreNeverListed) {
    orvtest::TempDir dir("imgabove");
    const QString square = writeImage(dir, "square.png", {40, 40});
    Folder folder(dir, QSize(20, 20));
    const QPersistentModelIndex root(folder.root);
    // The index of the temporary folder's parent, one level above the model's root.
    const QModelIndex above = folder.model.index(QFileInfo(QString::fromStdString(dir.path())).absolutePath());
    for (const QModelIndex& parent : {above, QModelIndex()}) {
        // The parent and the invisible root both report nothing to fetch. fetchMore is still
        // called, and up to 1 s is allowed for any listing it might start; the wait's result is
        // ignored.
        EXPECT_FALSE(folder.model.canFetchMore(parent));
        QSignalSpy loaded(&folder.model, &QFileSystemModel::directoryLoaded);
        folder.model.fetchMore(parent);
        loaded.wait(1000);
    }
    // The persistent index stays valid only if the root row was never removed.
    EXPECT_TRUE(root.isValid());
    EXPECT_TRUE(folder.at(square).isValid());
    // A 40 x 40 image with a 20 x 20 icon gives a 10 x 10 thumbnail.
    EXPECT_EQ(folder.thumbnail(square).size(), QSize(10, 10));
}

// Twenty files asked for 50 times each make 1000 requests, but each file may start only one task,
// whether its thumbnail is pending or already made. At 64 x 48 the thumbnail fits 100 x 100 as 100
// x 75.
TEST(ImageModel, EachThumbnailIsRequestedOnce) {
    orvtest::TempDir dir("imgonce");
    QStringList paths;
    for (int i = 0; i < 20; ++i)
        paths.append(writeImage(dir, QStringLiteral("photo%1.png").arg(i), {64, 48}));
    Folder folder(dir);
    for (int round = 0; round < 50; ++round)
        for (const QString& path : paths)
            folder.model.data(folder.at(path), Qt::DecorationRole);
    EXPECT_EQ(folder.model.tasksStarted(), 20);
    for (const QString& path : paths)
        EXPECT_EQ(folder.thumbnail(path).size(), QSize(100, 75));
    EXPECT_EQ(folder.model.tasksStarted(), 20);
    // Once every thumbnail has arrived, no task is still counted as pending.
    EXPECT_EQ(folder.model.pendingCount(), 0);
}

TEST(ImageModel, OtherFilesKeepTheSystemIconAndStartNoTask) {
    orvtest::TempDir dir("imgtext");
    const QString text = QString::fromStdString(dir.writeText("notes.txt", "not an image\n"));
    // The name ends in .png but the content is not an image, so starting no task shows the choice
    // does not rest on the extension alone.
    const QString fake = QString::fromStdString(dir.writeText("fake.png", "not a png either"));
    Folder folder(dir);
    for (const QString& path : {text, fake}) {
        const QVariant decoration = folder.model.data(folder.at(path), Qt::DecorationRole);
        EXPECT_EQ(decoration.type(), QVariant::Icon) << path.toStdString();
    }
    EXPECT_EQ(folder.model.tasksStarted(), 0);
}

TEST(ImageModel, SizeHintIsTheIconPlusOneTextLineAndItemsTakeDrops) {
    orvtest::TempDir dir("imghint");
    const QString path = QString::fromStdString(dir.writeText("a.txt", "x"));
    Folder folder(dir, QSize(120, 80));
    const QSize hint = folder.model.data(folder.at(path), Qt::SizeHintRole).toSize();
    // Width is the icon width, and height is the icon height plus one line of the application
    // font. For example, with a line spacing of 17 the hint is 120 x 97.
    EXPECT_EQ(hint, QSize(120, 80 + QFontMetrics(QApplication::font()).lineSpacing()));
    EXPECT_TRUE(folder.model.flags(folder.at(path)) & Qt::ItemIsDropEnabled);
    // Both a file row and the invalid root index accept drops.
    EXPECT_TRUE(folder.model.flags(QModelIndex()) & Qt::ItemIsDropEnabled);
    EXPECT_EQ(folder.model.supportedDropActions(), Qt::CopyAction | Qt::MoveAction);
}

TEST(ImageFilterProxyModel, NameAndExtensionMatchAnywhereIgnoringCase) {
    orvtest::TempDir dir("imgfilter");
    for (const char* name : {"Report.pdf", "my_rep.PDF.bak", "rep.txt", "photo.jpg"})
        dir.writeText(name, "x");
    Folder folder(dir);
    ImageFilterProxyModel proxy;
    proxy.setSourceModel(&folder.model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    auto shown = [&] {
        QStringList names;
        // Rows are read under the proxy's mapping of the source root. They are sorted because the
        // file system model's order is not fixed.
        const QModelIndex root = proxy.mapFromSource(folder.root);
        for (int row = 0; row < proxy.rowCount(root); ++row)
            names.append(proxy.index(row, 0, root).data().toString());
        names.sort();
        return names;
    };
    struct Case {
        QString name, extension;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"", "", {"Report.pdf", "my_rep.PDF.bak", "photo.jpg", "rep.txt"}},
        {"rep", "PDF", {"Report.pdf", "my_rep.PDF.bak"}},
        {"", "JPG", {"photo.jpg"}},
        {"REP", "", {"Report.pdf", "my_rep.PDF.bak", "rep.txt"}},
        {"r?p.t", "", {"rep.txt"}},
    };
    for (const Case& c : cases) {
        proxy.nameFilter = c.name;
        proxy.extensionFilter = c.extension;
        // The filters are plain members set directly, so the filtering is run again by hand before
        // the rows are read.
        proxy.invalidate();
        QStringList expected = c.expected;
        // Sorted in the same way as shown(), so the comparison ignores order.
        expected.sort();
        EXPECT_EQ(shown(), expected) << c.name.toStdString() << " / " << c.extension.toStdString();
    }
}
