/*
 * Drives DialogCalibration over calibration folders written on the spot, and checks which tabs it
 * shows, how it picks its first tab, and how exporting to JSON behaves. Each test writes its files
 * first, then builds a CalibrationModel on the folder through Folder::open and waits until the
 * model holds the expected number of files. Only after that is the dialog built on the model.
 * FolderAnswer stands in for the folder question the export asks. TrayRecorder and BoxRecorder
 * record tray messages and message boxes instead of showing them, so the tests can check what the
 * user would be told.
 */
#include "CalTestSupport.h"
#include "ViewerTestSupport.h"

#include "calibration/CalibrationModel.h"
#include "calibration/DialogCalibration.h"
#include "calibration/RxCalibrationTab.h"
#include "calibration/SensorCalibrationTab.h"
#include "common/VtFileDialog.h"
#include "core/VtApplication.h"
#include "plots/TrayMessageHook.h"
#include "vtlib/base/VtException.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>

using namespace calview;

namespace {

// Holds one temporary calibration folder and the model read from it; files must be written before
// open, since the model scans the folder when it is built.
struct Folder {
    // Must stay declared before folder, because members start in declaration order and folder is
    // made from tmp.
    orvtest::TempDir tmp{"orv-caldlg"};
    std::string folder = tmp.subdir("_calibration_1");
    std::unique_ptr<CalibrationModel> model;
    // Replaces any earlier model, so calling open a second time after writing more files rescans
    // the folder.
    void open(int files) {
        model = std::make_unique<CalibrationModel>(QString::fromStdString(folder));
        EXPECT_TRUE(caltest::waitForFiles(*model, files));
    }
};

// Answers the folder question with a fixed folder and counts the questions.
struct FolderAnswer {
    QString folder;
    int asked = 0;
    explicit FolderAnswer(const QString& f) : folder(f) {
        // The answerer captures this, so the FolderAnswer must outlive every export made while it
        // is installed; changing folder later changes the next answer.
        VtFileDialog::setAnswerer([this](const VtFileDialog::Request& r) {
            ++asked;
            EXPECT_EQ(r.function, "getExistingDirectory");
            EXPECT_TRUE(r.options.testFlag(QFileDialog::ShowDirsOnly));
            // An empty folder answers with an empty list, which the dialog treats as a cancelled
            // question.
            return folder.isEmpty() ? QStringList() : QStringList{folder};
        });
    }
    // Clears the answerer so later tests get the normal folder question back.
    ~FolderAnswer() { VtFileDialog::setAnswerer(nullptr); }
};

// In the project-library layout both tabs always exist, and the starting tab follows the contents:
// a folder holding only receiver files opens on the receiver tab, while a mixed folder opens on
// tab 0.
TEST(DialogCalibration, OpensOnTheTabOfWhatTheLibraryHolds) {
    Folder only;
    write(only.folder, "rx1.rxcal", receiverFile("1234", eightChannels()));
    only.open(1);
    DialogCalibration receivers(only.model.get(), LayoutProjectLibrary);
    auto* tabs = receivers.findChild<QTabWidget*>("tabWidget");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Sensor Calibration");
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Receiver Calibration");
    EXPECT_EQ(receivers.windowTitle(), "Calibration Viewer");

    Folder mixed;
    write(mixed.folder, "rx1.rxcal", receiverFile("1234", eightChannels()));
    write(mixed.folder, "s1.scal", sensorFile("77", "KCR-145", {tag("X", "", 1)}));
    mixed.open(2);
    DialogCalibration both(mixed.model.get(), LayoutProjectLibrary);
    EXPECT_EQ(both.findChild<QTabWidget*>("tabWidget")->currentIndex(), 0);
}

// With a fixed serial, 1234, only that receiver's files are listed; rx2 (5678) is left out, and a
// default-only dialog lists one of the two 1234 files instead of both.
TEST(DialogCalibration, OneSerialShowsOneTabWithoutTabBarOrAdding) {
    Folder f;
    write(f.folder, "rx1a.rxcal", receiverFile("1234", eightChannels(), 127));
    write(f.folder, "rx1b.rxcal", receiverFile("1234", eightChannels()));
    write(f.folder, "rx2.rxcal", receiverFile("5678", eightChannels()));
    f.open(3);
    for (bool defaultOnly : {false, true}) {
        DialogCalibration dlg(f.model.get(), LayoutFieldQC, 1234, UNIVERSAL_CAL_RX, defaultOnly);
        dlg.selectFirstCalFile();
        dlg.setEnableEditing(false);
        // The tab bar's visibility is only meaningful once the dialog is shown.
        dlg.show();
        auto* tabs = dlg.findChild<QTabWidget*>("tabWidget");
        ASSERT_EQ(tabs->count(), 1);
        EXPECT_EQ(tabs->tabText(0), "Receiver Calibration");
        EXPECT_FALSE(tabs->tabBar()->isVisible());
        EXPECT_EQ(dlg.sensorTab(), nullptr);
        ASSERT_NE(dlg.receiverTab(), nullptr);
        // setEnableEditing(false) must disable the receiver tab's add button.
        EXPECT_FALSE(dlg.receiverTab()->findChild<QPushButton*>("AddButton")->isEnabled());
        // The tree is type, then serial (its Qt::UserRole holds the serial number), then the files
        // of that serial.
        const QAbstractItemModel* tree = dlg.receiverTab()->findChild<QTreeView*>("treeView")->model();
        ASSERT_EQ(tree->rowCount(), 1);
        const QModelIndex type = tree->index(0, 0);
        ASSERT_EQ(tree->rowCount(type), 1);
        EXPECT_EQ(tree->index(0, 0, type).data(Qt::UserRole).toInt(), 1234);
        EXPECT_EQ(tree->rowCount(tree->index(0, 0, type)), defaultOnly ? 1 : 2);
        // selectFirstCalFile must have chosen a file for the tab.
        ASSERT_NE(dlg.receiverTab()->currentFile(), nullptr);
    }
}

// Exporting writes <name>.json into the chosen folder, reports the native path in one tray
// message, and shows no box.
TEST(DialogCalibration, ExportWritesJsonWithTheVersionAndReportsThePath) {
    Folder f;
    const QString cal = QString::fromStdString(write(f.folder, "abc.rxcal", receiverFile("1234", eightChannels())));
    f.open(1);
    orvtest::TempDir out{"orv-calexp"};
    const QString outDir = QString::fromStdString(out.path());
    // The check below looks only for the digits, so it passes whether or not the leading "v" is
    // written.
    QCoreApplication::setApplicationVersion("v2.56.1.3");
    FolderAnswer answer(outDir);
    caltest::TrayRecorder tray;
    caltest::BoxRecorder boxes;

    DialogCalibration dlg(f.model.get(), LayoutProjectLibrary);
    // The path is passed with native separators, which the export must accept.
    dlg.exportCalibration(QDir::toNativeSeparators(cal));
    // The output name keeps the full input name, extension included: abc.rxcal gives
    // abc.rxcal.json.
    const QString written = outDir + "/abc.rxcal.json";
    QFile json(written);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QByteArray text = json.readAll();
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(text.contains("2.56.1.3"));
    ASSERT_EQ(tray.messages.size(), 1);
    EXPECT_TRUE(tray.messages.at(0).endsWith(QDir::toNativeSeparators(written))) << tray.messages.at(0).toStdString();
    EXPECT_TRUE(tray.messages.at(0).startsWith("Exported calibration: Exported to file: "));
    EXPECT_TRUE(boxes.shown.isEmpty());

    // A cancelled folder question ends it silently.
    answer.folder.clear();
    // The second call gets an empty answer, so nothing is written and the message count stays at
    // 1.
    dlg.exportCalibration(QDir::toNativeSeparators(cal));
    EXPECT_EQ(tray.messages.size(), 1);
}

// Start-up routes finished exports to the application; on a desktop without a system tray the
// balloon would show nowhere, so the export says in a box where the file went.
TEST(DialogCalibration, WithoutATrayTheExportSaysWhereTheFileWent) {
    Folder f;
    const QString cal = QString::fromStdString(write(f.folder, "abc.rxcal", receiverFile("1234", eightChannels())));
    f.open(1);
    orvtest::TempDir out{"orv-calexp"};
    const QString outDir = QString::fromStdString(out.path());
    FolderAnswer answer(outDir);
    caltest::BoxRecorder boxes;
    // With the application's handler in place of a TrayRecorder, the message reaches
    // VtApplication, which shows a box here.
    TrayMessageHook::setHandler(&VtApplication::pushSavedMessage);

    DialogCalibration dlg(f.model.get(), LayoutProjectLibrary);
    dlg.exportCalibration(QDir::toNativeSeparators(cal));
    // Reset before the assertions, so a failed ASSERT cannot leave the hook installed for later
    // tests.
    TrayMessageHook::setHandler(nullptr);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes.shown[0].title, "Exported calibration");
    EXPECT_TRUE(boxes.shown[0].text.endsWith(QDir::toNativeSeparators(outDir + "/abc.rxcal.json")))
        << boxes.shown[0].text.toStdString();
}

// Only a file whose name equals the export name exactly triggers the overwrite question. Names
// that differ by one character or by extension do not count, and dots and brackets in a name must
// match literally.
TEST(DialogCalibration, OnlyTheExactExportNameCountsAsADuplicate) {
    Folder f;
    const QString plain = QString::fromStdString(write(f.folder, "abc.rxcal", receiverFile("1234", eightChannels())));
    const QString brackets = QString::fromStdString(write(f.folder, "cal(1).rxcal", receiverFile("1235", eightChannels())));
    f.open(2);
    const struct {
        const char* present;
        QString file;
        bool asks;
    } cases[] = {
        {"abcxrxcal.json", plain, false},
        {"abc.scal.json", plain, false},
        {"abc.rxcal.json", plain, true},
        {"cal(1).rxcal.json", brackets, true},
    };
    for (const auto& c : cases) {
        orvtest::TempDir out{"orv-caldup"};
        // Each case gets a fresh output folder holding the 3-byte file "old" under the name being
        // tested.
        const std::string present = out.writeText(c.present, "old");
        FolderAnswer answer(QString::fromStdString(out.path()));
        caltest::TrayRecorder tray;
        caltest::BoxRecorder boxes;
        // Cancel refuses the overwrite the first time round.
        boxes.answer = [](const QMessageBox&) { return int(QMessageBox::Cancel); };
        DialogCalibration dlg(f.model.get(), LayoutProjectLibrary);
        dlg.exportCalibration(c.file);
        ASSERT_EQ(boxes.shown.size(), c.asks ? 1 : 0) << c.present;
        const QString target = QString::fromStdString(out.path()) + "/" + QFileInfo(c.file).fileName() + ".json";
        if (c.asks) {
            EXPECT_EQ(boxes.shown.at(0).title, "Duplicate Files Found");
            QStringList buttons = boxes.shown.at(0).buttons;
            buttons.sort();
            EXPECT_EQ(buttons, QStringList({"&Yes", "Cancel"}));
            // After the refusal, the old file must still be exactly its 3 bytes and nothing must
            // be reported.
            EXPECT_EQ(orvtest::readFileBytes(present).size(), 3u) << "refused overwrite kept the old file";
            EXPECT_TRUE(tray.messages.isEmpty());
            // Answering Yes and exporting again must replace the old bytes with a JSON file larger
            // than 3 bytes.
            boxes.answer = [](const QMessageBox&) { return int(QMessageBox::Yes); };
            dlg.exportCalibration(c.file);
            EXPECT_GT(QFileInfo(target).size(), 3) << c.present;
        } else {
            EXPECT_TRUE(QFileInfo(target).isFile()) << c.present;
            EXPECT_EQ(orvtest::readFileBytes(present).size(), 3u);
        }
        // Every case ends with one tray message: the overwrite after Yes, or the direct export
        // when no question was asked.
        EXPECT_EQ(tray.messages.size(), 1) << c.present;
    }
}

// When the chosen folder cannot take the file, the export throws VT_WRITING_FAILED, names the
// folder in the message, and reports no success.
TEST(DialogCalibration, AnUnwritableFolderRaisesWritingFailed) {
    Folder f;
    const QString cal = QString::fromStdString(write(f.folder, "abc.rxcal", receiverFile("1234", eightChannels())));
    f.open(1);
    orvtest::TempDir out{"orv-calro"};
    // A file where the folder should be cannot be written into, whoever runs the test.
    const QString notAFolder = QString::fromStdString(out.writeText("plainfile", "x"));
    FolderAnswer answer(notAFolder);
    caltest::TrayRecorder tray;
    DialogCalibration dlg(f.model.get(), LayoutProjectLibrary);
    // The exception must leave exportCalibration; reaching the next line means it was swallowed or
    // never raised.
    try {
        dlg.exportCalibration(cal);
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_WRITING_FAILED);
        EXPECT_NE(std::string(e.what()).find(notAFolder.toStdString()), std::string::npos);
    }
    EXPECT_TRUE(tray.messages.isEmpty());
}

// Screenshots of both tabs for a look under a real display: ORV_CAL_SHOTS=<folder>.
TEST(DialogCalibration, BothTabsRenderAFilledViewer) {
    Folder f;
    // Two files per serial with different ratings give both tabs a serial with more than one file
    // to list.
    write(f.folder, "rx1234a.rxcal", receiverFile("1234", eightChannels("KBX06-C", 4), 127));
    write(f.folder, "rx1234b.rxcal", receiverFile("1234", eightChannels("KBX06-C", 4), 2));
    write(f.folder, "s77.scal", sensorFile("77", "KCR-145", {tag("X", "", 1), tag("Y", "", 1), tag("Z", "", 1)}, 127));
    write(f.folder, "s78.scal", sensorFile("78", "NTK3000", {tag("X", "", 1)}, 3));
    f.open(4);
    // The look of a first start: no splitter positions saved by earlier pages.
    for (const char* group : {"RxCalibrationTab", "SensorCalibrationTab", "CalibrationManPlot"})
        QSettings().remove(group);
    DialogCalibration dlg(f.model.get(), LayoutProjectLibrary);
    dlg.selectFirstCalFile();
    dlg.show();
    // grab needs a window that is really exposed, not merely shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* tabs = dlg.findChild<QTabWidget*>("tabWidget");
    const QString shots = qEnvironmentVariable("ORV_CAL_SHOTS");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // Gives the newly chosen tab time to lay out and paint before the grab.
        QTest::qWait(200);
        const QImage image = dlg.grab().toImage();
        // The grabbed image is in device pixels, so the dialog size is scaled by the image's pixel
        // ratio.
        EXPECT_EQ(image.size(), dlg.size() * image.devicePixelRatio());
        if (!shots.isEmpty())
            image.save(QStringLiteral("%1/calviewer-%2.png").arg(shots).arg(i));
    }
}

} // namespace
