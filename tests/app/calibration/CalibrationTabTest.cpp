/*
 * Builds the receiver and sensor calibration tabs over a CalibrationModel filled from a temporary
 * project folder. It checks what a selected row shows and allows: enabled buttons, plot title and
 * curve count, info table cells, star widget writes and the context menu. Page owns the tab, finds
 * its widgets by object name, and maps model indexes through the tree's sort-filter proxy before
 * selecting. Removing and preferring go through the model's confirmCalChange signal, which
 * Confirmer answers or refuses, and file dialogs are answered through VtFileDialog's answerer
 * hook.
 */
#include "CalTestSupport.h"
#include "ViewerTestSupport.h"

#include "calibration/CalBaseItem.h"
#include "calibration/CalDataItem.h"
#include "calibration/CalibrationManPlot.h"
#include "calibration/CalibrationStar.h"
#include "calibration/CalibrationStarWidget.h"
#include "calibration/RxCalibrationTab.h"
#include "calibration/SensorCalibrationTab.h"
#include "common/VtFileDialog.h"
#include "plots/VtAxisRect.h"
#include "plots/VtCalPlot.h"
#include "plots/VtGraph.h"
#include "vtlib/calibration/UniversalCalReader.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>

using namespace calview;

namespace {

// A project's calibration folder: receiver 1234 with its default (marked 127) and a plain
// file, a receiver file with serial 0, and two sensor files.
struct Library {
    orvtest::TempDir tmp{"orv-caltab"};
    std::string folder = tmp.subdir("_calibration_1");
    QString defaultRx, plainRx, zeroRx, sensorA, sensorB;
    std::unique_ptr<CalibrationModel> model;

    Library() {
        // 127 is the marker with rating 0, so rx1234a is serial 1234's default; rx1234b, with 1,
        // is an unmarked file of the same serial.
        defaultRx = QString::fromStdString(write(folder, "rx1234a.rxcal", receiverFile("1234", eightChannels(), 127)));
        plainRx = QString::fromStdString(write(folder, "rx1234b.rxcal", receiverFile("1234", eightChannels(), 1)));
        zeroRx = QString::fromStdString(write(folder, "rx0.rxcal", receiverFile("0", eightChannels())));
        sensorA = QString::fromStdString(write(folder, "s77.scal", sensorFile("77", "WZE01", {tag("X", "", 1)}, 127)));
        sensorB = QString::fromStdString(write(folder, "s78.scal", sensorFile("78", "KCR-145", {tag("X", "", 1)}, 127)));
        // The model is made after the files are written, and the constructor waits for all five to
        // be listed, so every test starts with a full tree.
        model = std::make_unique<CalibrationModel>(QString::fromStdString(folder));
        EXPECT_TRUE(caltest::waitForFiles(*model, 5));
    }
    // The same type, serial and file walk as in the model test, matching the FileName column
    // against the absolute path.
    QModelIndex fileIndex(const QString& path) const {
        const CalibrationModel& m = *model;
        for (int t = 0; t < m.rowCount(); ++t)
            for (int s = 0; s < m.rowCount(m.index(t, 0)); ++s) {
                const QModelIndex serial = m.index(s, 0, m.index(t, 0));
                for (int f = 0; f < m.rowCount(serial); ++f)
                    if (m.calDir().absoluteFilePath(m.index(f, CalDataItem::FileName, serial).data().toString()) == path)
                        return m.index(f, 0, serial);
            }
        return QModelIndex();
    }
    bool isDefault(const QString& path) const {
        const QModelIndex i = fileIndex(path);
        return i.sibling(i.row(), CalDataItem::IsDefault).data(Qt::UserRole).toBool();
    }
};

// Answers confirmCalChange as the project's handler would, or refuses.
struct Confirmer {
    QList<QPair<QPersistentModelIndex, int>> asked;
    QMetaObject::Connection connection;
    // The connection's context is the model, which outlives a Confirmer made in an inner scope, so
    // the link is cut here before the lambda could use a dead this.
    ~Confirmer() { QObject::disconnect(connection); }
    Confirmer(CalibrationModel& m, bool agree) {
        // When refusing, the request is only recorded. When agreeing, action 1 removes the row and
        // any other action makes it the default.
        connection = QObject::connect(&m, &CalibrationModel::confirmCalChange, &m, [this, &m, agree](QModelIndex i, int action) {
            asked.append({i, action});
            if (!agree)
                return;
            if (action == 1)
                m.removeCalibration(i);
            else
                m.setDefaultCal(i);
        });
    }
};

template <class Tab> struct Page {
    Tab* tab;
    explicit Page(Tab* t) : tab(t) {}
    // Page owns the tab and deletes it.
    ~Page() { delete tab; }
    QTreeView* tree() const { return tab->template findChild<QTreeView*>("treeView"); }
    QTableWidget* table() const { return tab->template findChild<QTableWidget*>("tableWidget"); }
    QPushButton* button(const char* name) const { return tab->template findChild<QPushButton*>(name); }
    CalibrationManPlot* plot() const { return tab->template findChild<CalibrationManPlot*>("plot"); }
    // The tree shows a QSortFilterProxyModel over the model, so source indexes are mapped before
    // they are selected or compared with the view.
    QModelIndex proxyIndex(const QModelIndex& source) const {
        return static_cast<QSortFilterProxyModel*>(tree()->model())->mapFromSource(source);
    }
    void select(const QModelIndex& source) {
        tree()->selectionModel()->setCurrentIndex(proxyIndex(source), QItemSelectionModel::ClearAndSelect |
                                                                          QItemSelectionModel::Rows);
    }
    // Three characters for Delete, Export and Set Preferred, each '1' when enabled.
    QString enabled() const {
        QString s;
        for (const char* b : {"DeleteButton", "ExportCalButton", "SetDefault"})
            s += button(b)->isEnabled() ? '1' : '0';
        return s;
    }
    // Column 1 holds the value; an empty string stands for a row with no item.
    QString cell(int row) const { return table()->item(row, 1) ? table()->item(row, 1)->text() : QString(); }
    int curves() const { return plot()->calPlot()->topRect->graphs.size(); }
    QString title() const { return plot()->calPlot()->title->text(); }
};

// A serial row enables nothing, and the serial-0 file can only be deleted. The default can be
// deleted and exported but not preferred again, a plain file allows all three, and a channel row
// allows nothing. A file draws sixteen curves and a channel only its two.
TEST(CalibrationTab, ButtonsFollowWhatTheSelectedRowStandsFor) {
    Library lib;
    Page<RxCalibrationTab> page(new RxCalibrationTab(lib.model.get(), LayoutProjectLibrary));
    const QModelIndex def = lib.fileIndex(lib.defaultRx);
    const QModelIndex e1 = lib.model->index(0, 0, def);
    ASSERT_EQ(e1.data().toString(), "E1");
    const struct {
        const char* what;
        QModelIndex row;
        const char* buttons; // delete, export, set preferred
        const char* title;
        int curves;
    } cases[] = {
        {"serial", def.parent(), "000", "Receiver Calibration - Serial ID 1234", 16},
        {"serial 0", lib.fileIndex(lib.zeroRx), "100", "Receiver Calibration - Serial ID 0", 16},
        {"default", def, "110", "Receiver Calibration - Serial ID 1234", 16},
        {"plain", lib.fileIndex(lib.plainRx), "111", "Receiver Calibration - Serial ID 1234", 16},
        {"channel", e1, "000", "Receiver Calibration - Serial ID 1234 Channel Tag E1", 2},
    };
    for (const auto& c : cases) {
        page.select(c.row);
        EXPECT_EQ(page.enabled(), c.buttons) << c.what;
        EXPECT_EQ(page.title(), c.title) << c.what;
        EXPECT_EQ(page.curves(), c.curves) << c.what;
        // Every row, serial and channel rows included, leaves a file current.
        ASSERT_NE(page.tab->currentFile(), nullptr) << c.what;
    }
    // The channel's curves are its bands, named after them.
    EXPECT_EQ(page.plot()->calPlot()->topRect->graphs.at(0)->properties.name, "23 KHz");
    // Nine rows of receiver info, with the serial in row 3.
    EXPECT_EQ(page.table()->rowCount(), 9);
    EXPECT_EQ(page.table()->item(0, 0)->text(), "Timestamp(GPS)");
    EXPECT_EQ(page.cell(3), "1234");
}

TEST(CalibrationTab, ALegacyReceiverShowsNoLocation) {
    Library lib;
    Page<RxCalibrationTab> page(new RxCalibrationTab(lib.model.get(), LayoutProjectLibrary));
    const QModelIndex plain = lib.fileIndex(lib.plainRx);
    // Setting RxType to 0 on the item turns the plain file into a legacy receiver without
    // rewriting it.
    lib.model->itemFromIndex(plain)->setData(CalDataItem::RxType, 0, Qt::EditRole);
    page.select(plain);
    EXPECT_EQ(page.cell(2), "KVR-4E");
    for (int row : {4, 5, 6})
        EXPECT_EQ(page.cell(row), "N/A") << row;

    page.select(lib.fileIndex(lib.defaultRx));
    // The default file, left unedited, still shows a position.
    EXPECT_NE(page.cell(4), "N/A");
}

// The file stores its position as floats; the table shows it as positions are shown elsewhere,
// and a calibration made without a position fix (0, 0) as not available.
TEST(CalibrationTab, ThePositionReadsAsDegreesAndMetres) {
    Library lib;
    Page<RxCalibrationTab> page(new RxCalibrationTab(lib.model.get(), LayoutProjectLibrary));
    page.select(lib.fileIndex(lib.defaultRx)); // written at 49.25 N, 123.1 W, 80 m
    EXPECT_EQ(page.cell(4), QString::fromUtf8("49.250\u00B0N"));
    EXPECT_EQ(page.cell(5), QString::fromUtf8("123.100\u00B0W"));
    EXPECT_EQ(page.cell(6), "80 m");

    const QModelIndex plain = lib.fileIndex(lib.plainRx);
    CalBaseItem* item = lib.model->itemFromIndex(plain);
    // Latitude and longitude both zero stand for no fix, so both read N/A, while the altitude is
    // still shown with one decimal.
    item->setData(CalDataItem::Latitude, 0.0f, Qt::EditRole);
    item->setData(CalDataItem::Longitude, 0.0f, Qt::EditRole);
    item->setData(CalDataItem::Altitude, 12.3f, Qt::EditRole);
    page.select(plain);
    EXPECT_EQ(page.cell(4), "N/A");
    EXPECT_EQ(page.cell(5), "N/A");
    EXPECT_EQ(page.cell(6), "12.3 m");
}

// In FieldQC mode the four buttons are hidden, no menu opens and Delete asks nothing. In
// ProjectLibrary mode all four show, the menu holds three enabled actions, and Delete asks once to
// remove the selected row.
TEST(CalibrationTab, ViewingOnlyHidesButtonsMenuAndDeleteKey) {
    Library lib;
    Confirmer confirm(*lib.model, false);
    for (LayoutMode mode : {LayoutFieldQC, LayoutProjectLibrary}) {
        Page<RxCalibrationTab> page(new RxCalibrationTab(lib.model.get(), mode));
        page.tab->show();
        // The tab must be the active window for the Delete key click to reach it.
        QApplication::setActiveWindow(page.tab);
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.tab));
        const bool editing = mode == LayoutProjectLibrary;
        for (const char* b : {"AddButton", "SetDefault", "ExportCalButton", "DeleteButton"})
            EXPECT_EQ(page.button(b)->isHidden(), !editing) << b;

        const QModelIndex plain = lib.fileIndex(lib.plainRx);
        page.select(plain);
        QString shownMenu;
        // Fires while the context menu is open, records each action as its text plus '+' or '-'
        // for enabled, and closes the menu so the test can go on; with no popup the string stays
        // empty.
        QTimer::singleShot(50, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    shownMenu += a->text() + (a->isEnabled() ? "+" : "-") + ";";
                menu->close();
            }
        });
        page.tab->customContextMenu(page.tree()->visualRect(page.proxyIndex(plain)).center());
        QTest::qWait(100);
        EXPECT_EQ(shownMenu, editing ? "Set Preferred+;Export+;Remove+;" : "") << mode;

        confirm.asked.clear();
        QTest::keyClick(page.tab, Qt::Key_Delete);
        ASSERT_EQ(confirm.asked.size(), editing ? 1 : 0) << mode;
        if (editing) {
            EXPECT_EQ(QModelIndex(confirm.asked.at(0).first), plain);
            // Action 1 is the removal request for the selected row.
            EXPECT_EQ(confirm.asked.at(0).second, 1);
        }
    }
}

TEST(CalibrationTab, DeletingAndPreferringGoThroughTheConfirmation) {
    Library lib;
    Page<RxCalibrationTab> page(new RxCalibrationTab(lib.model.get(), LayoutProjectLibrary));
    {
        // Refused: nothing changes.
        Confirmer refuse(*lib.model, false);
        page.select(lib.fileIndex(lib.plainRx));
        page.button("DeleteButton")->click();
        page.button("SetDefault")->click();
        ASSERT_EQ(refuse.asked.size(), 2);
        // The second request, from Set Preferred, carries action 0.
        EXPECT_EQ(refuse.asked.at(1).second, 0);
        EXPECT_EQ(page.enabled(), "111");
        EXPECT_FALSE(lib.isDefault(lib.plainRx));
        // A serial row is no file: neither the Delete key path nor the menu hands it on.
        page.select(lib.fileIndex(lib.plainRx).parent());
        page.tab->slotDeleteBtnClick();
        page.tab->slotSetDefaultBtnClick();
        EXPECT_EQ(refuse.asked.size(), 2);
    }
    Confirmer agree(*lib.model, true);
    page.select(lib.fileIndex(lib.plainRx));
    // With agreement the model moves the default: plain takes it, the old default loses it, Set
    // Preferred is disabled, and the file's byte now carries the marker.
    page.button("SetDefault")->click();
    EXPECT_TRUE(lib.isDefault(lib.plainRx));
    EXPECT_FALSE(lib.isDefault(lib.defaultRx));
    EXPECT_FALSE(page.button("SetDefault")->isEnabled());
    EXPECT_GE(caltest::ratingByte(lib.plainRx), 127);

    // Deleting the shown file clears the table, plot, title and buttons and leaves no current
    // file.
    page.button("DeleteButton")->click();
    EXPECT_FALSE(lib.fileIndex(lib.plainRx).isValid());
    EXPECT_EQ(page.table()->rowCount(), 0);
    EXPECT_EQ(page.curves(), 0);
    EXPECT_EQ(page.title(), "");
    EXPECT_EQ(page.enabled(), "000");
    EXPECT_EQ(page.tab->currentFile(), nullptr);
}

// The stars sit in table row 1, column 1. Clicking star 3 writes rating 3: the byte is 3 for the
// plain file and 127 + 3 = 130 for the default. UniversalCalReader reads the bytes back at header
// byte 110.
TEST(CalibrationTab, ClickingAStarWritesTheRatingKeepingTheDefaultMarker) {
    Library lib;
    Page<RxCalibrationTab> page(new RxCalibrationTab(lib.model.get(), LayoutProjectLibrary));
    page.tab->show();
    for (const auto& c : {std::make_pair(lib.plainRx, 3), std::make_pair(lib.defaultRx, 130)}) {
        page.select(lib.fileIndex(c.first));
        auto* stars = qobject_cast<CalibrationStarWidget*>(page.table()->cellWidget(1, 1));
        ASSERT_NE(stars, nullptr);
        QTest::mouseClick(stars->stars().at(3), Qt::LeftButton);
        UniversalCalReader reader(c.first.toStdString());
        EXPECT_EQ(int(reader.header[110]), c.second) << c.first.toStdString();
    }
    // Viewing only: the stars of the file shown take no clicks.
    page.tab->setEnableEditing(false);
    EXPECT_FALSE(page.table()->cellWidget(1, 1)->isEnabled());
}

TEST(CalibrationTab, AddingAsksForReceiverFilesAndEntersThem) {
    Library lib;
    orvtest::TempDir elsewhere{"orv-caladd"};
    const QString extra = QString::fromStdString(write(elsewhere.path(), "rx5555.rxcal", receiverFile("5555", eightChannels())));
    QList<VtFileDialog::Request> asked;
    QStringList answer = {extra};
    // The answerer stands in for the dialog, recording each request and returning answer. The
    // first click gets the extra file and the second gets an empty list.
    VtFileDialog::setAnswerer([&](const VtFileDialog::Request& r) {
        asked << r;
        return answer;
    });
    caltest::TrayRecorder tray;
    Page<RxCalibrationTab> page(new RxCalibrationTab(lib.model.get(), LayoutProjectLibrary));
    page.button("AddButton")->click();
    answer.clear();
    page.button("AddButton")->click();
    // The hook is cleared before any assertion can leave the test, because it holds references to
    // locals.
    VtFileDialog::setAnswerer(nullptr);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(0).function, "getFileNames");
    EXPECT_EQ(asked.at(0).key, "ReceiverCalibrationTab");
    EXPECT_EQ(asked.at(0).filter, "Cal files (*.rxcal)");
    // The copied file reaches the model through the mirror, bringing the count to six files.
    EXPECT_TRUE(caltest::waitForFiles(*lib.model, 6));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(lib.folder) + "/rx5555.rxcal"));
}

// Both sensor files carry 127, so each is a default: Delete and Export are enabled and Set
// Preferred is not. Each draws one curve whose left axis names the sensor's unit, and the title's
// serial is the file's base name without its first letter.
TEST(CalibrationTab, SensorPageDrawsEveryAxisWithTheSensorsUnit) {
    Library lib;
    Page<SensorCalibrationTab> page(new SensorCalibrationTab(lib.model.get(), LayoutProjectLibrary));
    QSignalSpy exported(page.tab, &CalibrationTab::exportFile);
    const struct {
        QString file;
        const char* unit;
    } cases[] = {{lib.sensorA, "V/V"}, {lib.sensorB, "mV/nT"}};
    for (const auto& c : cases) {
        page.select(lib.fileIndex(c.file));
        EXPECT_EQ(page.title(), "Sensor Calibration - Serial ID " + QFileInfo(c.file).baseName().mid(1));
        EXPECT_EQ(page.curves(), 1);
        EXPECT_EQ(page.plot()->calPlot()->topRect->axis(QCPAxis::atLeft)->label().toStdString(),
                  "Amplitude [" + std::string(c.unit) + "]");
        EXPECT_EQ(page.enabled(), "110");
        page.button("ExportCalButton")->click();
    }
    // Eleven info rows for a sensor, with a widget in row 3.
    EXPECT_EQ(page.table()->rowCount(), 11);
    EXPECT_TRUE(page.table()->cellWidget(3, 1) != nullptr);
    ASSERT_EQ(exported.count(), 2);
    // The exported path comes with native separators.
    EXPECT_EQ(exported.at(1).at(0).toString(), QDir::toNativeSeparators(lib.sensorB));
}

// From no selection, selectTopLevelCalFile shows a receiver file of sixteen curves. Removing the
// serial-0 file and the default from the model clears the current file, table and plot. Selecting
// again finds rx1234b, the only receiver file left.
TEST(CalibrationTab, SelectingTheFirstFileAndForgettingItAfterRemovals) {
    Library lib;
    Page<RxCalibrationTab> page(new RxCalibrationTab(lib.model.get(), LayoutFieldQC));
    page.tab->setEnableEditing(false); // nothing shown yet: only a warning
    page.tab->selectTopLevelCalFile();
    ASSERT_NE(page.tab->currentFile(), nullptr);
    EXPECT_EQ(page.curves(), 16);

    lib.model->removeCalibration(lib.fileIndex(lib.zeroRx));
    lib.model->removeCalibration(lib.fileIndex(lib.defaultRx));
    EXPECT_EQ(page.tab->currentFile(), nullptr);
    EXPECT_EQ(page.table()->rowCount(), 0);
    EXPECT_EQ(page.curves(), 0);
    page.tab->selectTopLevelCalFile();
    ASSERT_NE(page.tab->currentFile(), nullptr);
    EXPECT_EQ(page.tab->currentFile()->data(CalDataItem::FileName, Qt::DisplayRole).toString(), "rx1234b.rxcal");
}

} // namespace
