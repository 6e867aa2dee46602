/*
 * Tests QRCHelper, which opens a compiled-in Qt resource by copying it into a folder of its own
 * and handing the copy's file URL to the desktop. OpenedFiles registers itself as the desktop
 * handler for "file" URLs, so every open request is recorded instead of launching an application,
 * and the registration lasts exactly as long as the object. The first test shows a real resource
 * and checks the copy's bytes, its folder's location and permissions, and a repeated request. The
 * second feeds links that are empty, name a folder, climb out of it or name no resource, and
 * expects each to be refused.
 */
#include "common/QRCHelper.h"
#include "QtPrinters.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Stands in for the desktop's opener of local files.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // QDesktopServices::openUrl on a file URL now calls the slot named "open" on this object; the
    // destructor removes the handler so later tests get the default behaviour back.
    OpenedFiles() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Walks the whole resource tree recursively and returns the first file whose name has an
// extension, or an empty string if there is none, which the test asserts against before going on.
QString anyResourceFile() {
    QDirIterator it(":/", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).suffix().isEmpty())
            return path;
    }
    return QString();
}
} // namespace

TEST(QRCHelper, CopiesIntoItsOwnFolderAndOpensTheCopy) {
    const QString resource = anyResourceFile();
    ASSERT_FALSE(resource.isEmpty());
    OpenedFiles opened;
    QRCHelper helper;
    const QUrl url("qrc" + resource); // ":/a/b.png" -> "qrc:/a/b.png"
    ASSERT_TRUE(helper.showResource(url));

    // The copy is expected directly inside the helper's folder, under the resource's own file
    // name.
    const QString copy = helper.copyFolder() + "/" + QFileInfo(resource).fileName();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(copy));
    QFile a(resource), b(copy);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    // Not the shared temporary folder itself, and only the user may enter it.
    EXPECT_NE(QDir(helper.copyFolder()).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    // Masking with the read, write and execute bits for others must leave nothing set.
    EXPECT_EQ(QFileInfo(helper.copyFolder()).permissions() &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFileDevice::Permissions());

    // A second request replaces the copy.
    ASSERT_TRUE(helper.showResource(url));
    // The second request opens the file again, so the recorded list grows to two URLs.
    EXPECT_EQ(opened.urls.size(), 2);
}

TEST(QRCHelper, RefusesLinksWithoutAUsableResource) {
    OpenedFiles opened;
    QRCHelper helper;
    const char* links[] = {"qrc:",
                           "qrc:/docs/",
                           "qrc:/docs/..",
                           "qrc:/docs/.",
                           "qrc:/docs/..%2F..%2Fetc%2Fpasswd",
                           "qrc:/no/such/manual.pdf"};
    for (const char* link : links)
        EXPECT_FALSE(helper.showResource(QUrl(link))) << link;
    EXPECT_TRUE(opened.urls.isEmpty());
    // copyFolder() stays empty after refused links, so the folder is only set up once a link is
    // accepted.
    EXPECT_TRUE(helper.copyFolder().isEmpty()); // nothing was touched
}

#include "QRCHelperTest.moc"
