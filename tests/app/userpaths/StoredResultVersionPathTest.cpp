// A workbench result stored by an earlier version and kept at an opening where the site's cross
// powers could not be read: the editor's save keeps it stored as the older result it is, so it is
// computed again once the cross powers can be read. A result computed again that cannot be stored
// is told to the user, once.
#include "RobustWorkbenchSteps.h"

namespace userpaths {
namespace {

using namespace robustsite;

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class StoredResultVersionPath : public RobustWorkbenchCountPath {
protected:
    // The Robust workbench's EDI file as File > Export writes it, without its dated head.
    QString robustEdi(ProjectWindow& window) {
        const std::map<QString, QString> files = exports.edi(window);
        EXPECT_EQ(files.count(kRobustFile), 1u);
        return files.count(kRobustFile) ? resultPart(files.at(kRobustFile)) : QString();
    }
    // The same, from a window opened on the project as it stands.
    QString robustEdiAtOpening() {
        ProjectWindow window(project);
        EXPECT_TRUE(waitForSite(window));
        const QString edi = robustEdi(window);
        EXPECT_FALSE(edi.isEmpty());
        return edi;
    }

    MtSiteExports exports{dialogAnswers};
};

TEST_F(StoredResultVersionPath, AnOldResultKeptWhileTheCrossPowersCouldNotBeReadIsComputedAgainOnceTheyCan) {
    const QString ediNow = robustEdiAtOpening();
    storeRobustWorkbenchTheOldWay();
    if (HasFatalFailure())
        return;
    const QString xp = folder() + "/xp.bin", cache = folder() + "/plot_cache_1.bin";
    const QByteArray whole = readBytes(xp);
    // A copy of the cross powers cut short: its header is whole, the records of most frequencies are gone.
    writeBytes(xp, whole.left(whole.size() / 2));
    {
        ProjectWindow window(project);
        window.show();
        ASSERT_TRUE(waitForSite(window));
        // The page draws the workbench: the old result is kept, its cross powers cannot be read.
        pageErrors(window);
        ASSERT_EQ(readBytes(cache).at(1), char(5));
        // The whole copy is put back; the workbench is opened in the editor and closed, which saves.
        writeBytes(xp, whole);
        editorErrors(window);
    }
    EXPECT_EQ(int(readBytes(cache).at(1)), 5) << "the editor's save stored the old result as current";

    // Opened again with its cross powers whole, the workbench is computed again and stored as current.
    EXPECT_EQ(robustEdiAtOpening().toStdString(), ediNow.toStdString());
    EXPECT_EQ(int(readBytes(cache).at(1)), 6);
    boxes.forget("Selected Site Changed"); // the workbench is drawn as resistivity, the site as impedance
    EXPECT_TRUE(boxes.noneShown());
}

TEST_F(StoredResultVersionPath, AResultComputedAgainThatCannotBeStoredIsToldOnce) {
    const QString ediNow = robustEdiAtOpening();
    // A folder where the workbench's plot cache belongs: the result is computed again at the
    // opening and cannot be written there.
    const QString cache = folder() + "/plot_cache_1.bin";
    ASSERT_TRUE(QFile::remove(cache));
    ASSERT_TRUE(QDir().mkpath(cache + "/kept"));

    ProjectWindow window(project);
    window.show();
    ASSERT_TRUE(waitForSite(window));
    pageErrors(window);
    EXPECT_EQ(robustEdi(window).toStdString(), ediNow.toStdString());
    EXPECT_EQ(robustEdi(window).toStdString(), ediNow.toStdString());
    waitUntil([&] { return !boxes.boxes.empty(); }, 3000);
    QTest::qWait(200);
    boxes.forget("Selected Site Changed");
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message();
    const QString text = boxes.boxes[0].text;
    EXPECT_TRUE(
        text.startsWith("Orvanta could not store results of site Robust A: they are computed again from "
                        "its cross powers whenever the site is opened, until these files can be written."))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(cache))) << text.toStdString();
    EXPECT_TRUE(QFileInfo(cache).isDir());
}

} // namespace
} // namespace userpaths
