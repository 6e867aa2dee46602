// The workbench manager over a site's real mask model and its four list models.
#include "support/ModalDriver.h"
#include "support/TempDir.h"
#include "sites/CPModelMapper.h"
#include "sites/CPProxyModel.h"
#include "sites/VTMask.h"
#include "xpeditor/CrosspowerController.h"
#include "xpeditor/DialogNewMask.h"
#include "xpeditor/DialogNewWorkbench.h"
#include "xpeditor/DialogRobustFilter.h"
#include "xpeditor/WorkBenchManager.h"
#include "xpeditor/WorkbenchViewContainer.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
// Builds one proxy for each view type 0 to 3 over one real mask file: lists[0] holds workbenches,
// lists[2] magnitude/phase masks and lists[3] time masks. The manager is a child of window, so it
// is destroyed with window, which goes before mapper and the proxies it owns because members are
// destroyed in reverse order.
struct Site {
    Site() : mask(QString::fromStdString(dir.file("mask")), "{site}"), mapper(&mask) {
        for (int t = 0; t < 4; ++t) {
            lists[t] = new CPProxyModel(&mapper, CPViewType(t), &mapper);
            lists[t]->setSourceModel(mask.model());
        }
        // Only the workbench proxy is checked for model consistency.
        tester = new QAbstractItemModelTester(lists[0], QAbstractItemModelTester::FailureReportingMode::Fatal,
                                              &mapper);
        manager = new WorkBenchManager(lists[0], lists[1], lists[2], lists[3], "/projects/site", true, &window);
    }
    // Gives null for an unknown object name; text then casts that null to QLabel and crashes.
    QWidget* named(const char* name) { return manager->findChild<QWidget*>(QString::fromLatin1(name)); }
    QString text(const char* label) { return static_cast<QLabel*>(named(label))->text(); }
    // Puts angle, output mode and type under keys 258, 259 and 261 and returns whether the row was
    // added.
    bool addWorkbench(const QString& name, double angle, int mode, int type) {
        return lists[0]->addRow(name, {{258, angle}, {259, QVariant::fromValue(OutputMode(mode))}, {261, type}});
    }

    orvtest::TempDir dir;
    VTMask mask;
    CPModelMapper mapper;
    CPProxyModel* lists[4];
    QAbstractItemModelTester* tester;
    QWidget window;
    WorkBenchManager* manager;
};

// Matches a visible widget of dialog type D; ModalDriver steps are queued with then and are
// expected to be used up by the time done() is checked.
template <class D>
ModalDriver::Match visible() {
    return [](QWidget* w) { return qobject_cast<D*>(w) && w->isVisible(); };
}
} // namespace

// Each accepted dialog adds a row and selects it; a rejected one adds nothing.
TEST(WorkBenchManagerTest, NewWorkbenchesAreProposedByNumberAndBecomeCurrent) {
    Site s;
    EXPECT_FALSE(s.named("delWorkbench")->isEnabled());
    EXPECT_FALSE(s.named("freqMaskTreeWidget")->isEnabled());
    QSignalSpy editable(s.manager, &WorkBenchManager::switchedToEditableWorkbench);
    QStringList proposals;
    ModalDriver driver;
    for (const char* name : {"First", "Second"})
        driver.then(visible<DialogNewWorkbench>(), [&, name](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>("workbenchNameInput");
            proposals << edit->text();
            edit->setText(name);
            w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
    // The third dialog only records its proposal and is rejected.
    driver.then(visible<DialogNewWorkbench>(), [&](QWidget* w) {
        proposals << w->findChild<QLineEdit*>("workbenchNameInput")->text();
        static_cast<QDialog*>(w)->reject();
    });
    s.manager->addWorkbench();
    s.manager->addWorkbench();
    s.manager->addWorkbench();
    EXPECT_TRUE(driver.done());
    // The proposed number rises by one per call, matching the row count at that time (1, 2, then
    // 3), even though the first two rows were given other names.
    EXPECT_EQ(proposals, (QStringList{"Workbench 1", "Workbench 2", "Workbench 3"}));
    // Row 0, "Unedited", exists before any workbench is added.
    EXPECT_EQ(s.manager->getWorkBenchNames(), (QStringList{"Unedited", "First", "Second"}));
    EXPECT_EQ(s.manager->getSelectedIndex(), 2);
    EXPECT_EQ(static_cast<QComboBox*>(s.named("workBenchComboBox"))->currentText(), "Second");
    EXPECT_TRUE(s.named("delWorkbench")->isEnabled());
    // Two signals, one for each accepted dialog; the rejected one emits none.
    EXPECT_EQ(editable.size(), 2);

    // Going back to row 0 disables editing and emits the signal with false.
    static_cast<QComboBox*>(s.named("workBenchComboBox"))->setCurrentIndex(0);
    EXPECT_EQ(s.manager->getSelectedIndex(), 0);
    EXPECT_FALSE(s.named("editWorkbench")->isEnabled());
    EXPECT_FALSE(editable.last().at(0).toBool());
}

TEST(WorkBenchManagerTest, RenamingAndDeletingAskTheUser) {
    Site s;
    ASSERT_TRUE(s.addWorkbench("Coast", 0, 0, 0));
    ASSERT_TRUE(s.addWorkbench("Ridge", 0, 0, 0));
    // Rows added straight to the model are passed to the manager through this call before it is
    // used.
    s.manager->updateWorkbenchProperties();
    ModalDriver driver;
    auto rename = [](const QString& to) {
        return [to](QWidget* w) {
            w->findChild<QLineEdit*>()->setText(to);
            w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        };
    };
    auto isRenameDialog = [](QWidget* w) { return w->objectName() == "editWorkbenchNameDialog" && w->isVisible(); };
    // Renaming to a name already in the list, here the row's own name, raises the duplicate box
    // and leaves the name as it was.
    driver.then(isRenameDialog, rename("Ridge")).answerBox();
    s.manager->editWbName();
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Duplicate Workbench Name");
    EXPECT_EQ(s.manager->getWorkBenchNames().at(2), "Ridge");

    driver.then(isRenameDialog, rename("Valley"));
    s.manager->editWbName();
    EXPECT_EQ(s.manager->getWorkBenchNames().at(2), "Valley");
    EXPECT_EQ(static_cast<QComboBox*>(s.named("workBenchComboBox"))->currentText(), "Valley");

    QSignalSpy deleted(s.manager, &WorkBenchManager::workbenchDeleted);
    // Key 268 is read before the deletion, because the row is gone afterwards.
    const uint32_t id = s.lists[0]->index(2, 0).data(268).toUInt();
    QString question;
    // Records the box's title and text and checks that Cancel is the default, so pressing Enter
    // does not delete.
    auto answer = [&](QMessageBox::StandardButton button) {
        return [&, button](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            question = box->windowTitle() + ": " + box->text();
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
            box->button(button)->click();
        };
    };
    // Cancel leaves all three rows.
    driver.then(visible<QMessageBox>(), answer(QMessageBox::Cancel));
    s.manager->delWorkbench();
    EXPECT_EQ(question, "Workbench Deletion: Are you sure you want to delete the Valley workbench?");
    EXPECT_EQ(s.lists[0]->rowCount(), 3);
    // Yes removes the row, emits its id, moves the selection back to row 0 and disables delete
    // there.
    driver.then(visible<QMessageBox>(), answer(QMessageBox::Yes));
    s.manager->delWorkbench();
    EXPECT_EQ(s.lists[0]->rowCount(), 2);
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.first().at(0).toUInt(), id);
    EXPECT_EQ(s.manager->getSelectedIndex(), 0);
    EXPECT_FALSE(s.named("delWorkbench")->isEnabled());
    EXPECT_TRUE(driver.done());
}

// Mode 1 shows N/A and disables rotation, type 1 shows Strike instead of the angle, and mode 2
// shows the Tipper parameter; other angles are printed with three decimals.
TEST(WorkBenchManagerTest, PropertiesShowRotationAndParameter) {
    struct Case {
        double angle;
        int mode, type;
        const char* rotation;
        bool rotationEnabled;
        const char* parameter;
    } cases[] = {
        {12.5, 0, 0, "Rotation: 12.500 \u00B0", true, "Parameter: Resistivity"},
        {-3, 2, 0, "Rotation: -3.000 \u00B0", true, "Parameter: Tipper"},
        {7, 0, 1, "Rotation: Strike", true, "Parameter: Resistivity"},
        {30, 1, 0, "Rotation: N/A", false, "Parameter: Impedance"},
    };
    // A fresh Site for each case keeps a single added workbench in every case.
    for (const auto& c : cases) {
        // Failure messages name the case by its rotation text.
        SCOPED_TRACE(c.rotation);
        Site s;
        ASSERT_TRUE(s.addWorkbench("W", c.angle, c.mode, c.type));
        s.manager->updateWorkbenchProperties();
        EXPECT_EQ(s.text("rotationField"), QString::fromUtf8(c.rotation));
        EXPECT_EQ(s.named("rotationField")->isEnabled(), c.rotationEnabled);
        EXPECT_EQ(s.text("paramField"), c.parameter);
    }
}

TEST(WorkBenchManagerTest, RobustFiltersAreRequestedWithTheirThresholdInTheName) {
    Site s;
    QSignalSpy requested(s.manager, &WorkBenchManager::addRobust);
    ModalDriver driver;
    // threshold is captured by value, so each queued step keeps its own number.
    for (double threshold : {0.85, 1.0})
        driver.then(visible<DialogRobustFilter>(), [threshold](QWidget* w) {
            w->findChild<QLineEdit*>("robustMaskField")->setText("Fine");
            w->findChild<QDoubleSpinBox*>("robustSpinBox")->setValue(threshold);
            static_cast<QDialog*>(w)->accept();
        });
    s.manager->addRobustMask();
    s.manager->addRobustMask();
    ASSERT_EQ(requested.size(), 2);
    // The threshold goes into the name in brackets in its shortest form: 0.85 stays 0.85, and 1.0
    // becomes 1.
    EXPECT_EQ(requested.at(0).at(0).toString(), "Fine [0.85]");
    EXPECT_DOUBLE_EQ(requested.at(0).at(2).toDouble(), 0.85);
    EXPECT_EQ(requested.at(1).at(0).toString(), "Fine [1]");
}

TEST(WorkBenchManagerTest, MagnitudePhaseMasksWithLimitsGoToTheEditorOthersAreAddedAtOnce) {
    Site s;
    ASSERT_TRUE(s.addWorkbench("W", 0, 2, 0));
    QSignalSpy limited(s.manager, &WorkBenchManager::mpThresholdsSet);
    ModalDriver driver;
    // With a phase limit checked, the mask goes to the limit editor through mpThresholdsSet under
    // its default name, and no row is added.
    driver.then(visible<DialogNewMask>(), [](QWidget* w) {
        w->findChild<QCheckBox*>("enableMaxXYPhase")->setChecked(true);
        static_cast<QDialog*>(w)->accept();
    });
    driver.then(visible<DialogNewMask>(), [](QWidget* w) {
        w->findChild<QLineEdit*>("maskNameInput")->setText("Plain");
        static_cast<QDialog*>(w)->accept();
    });
    const int rows = s.lists[2]->rowCount();
    s.manager->addMagnitudePhaseMask();
    ASSERT_EQ(limited.size(), 1);
    EXPECT_EQ(limited.first().at(0).toString(), "Mag/Phase Mask");
    EXPECT_FALSE(limited.first().at(1).value<MPMaskRange>().empty);
    // Only XY was limited, so the YX range comes out empty.
    EXPECT_TRUE(limited.first().at(2).value<MPMaskRange>().empty);
    // The output mode comes from the workbench, whose mode 2 is Tipper.
    EXPECT_EQ(limited.first().at(3).value<OutputMode>(), OutputTipper);
    EXPECT_EQ(s.lists[2]->rowCount(), rows);
    // Without limits the mask is added at once, with no second signal, and becomes the current
    // row.
    s.manager->addMagnitudePhaseMask();
    EXPECT_EQ(limited.size(), 1);
    ASSERT_EQ(s.lists[2]->rowCount(), rows + 1);
    EXPECT_EQ(s.lists[2]->getSelectedIndex().data().toString(), "Plain");

    // No dialog is queued, so adding a time mask opens none and selects a new row whose name
    // starts with "Time Mask".
    s.manager->addTimeMask();
    EXPECT_TRUE(s.lists[3]->getSelectedIndex().data().toString().startsWith("Time Mask"));
}

TEST(WorkBenchManagerTest, ArrowKeysAMaskTableLeavesReachTheController) {
    Site s;
    ASSERT_TRUE(s.addWorkbench("W", 0, 0, 0));
    s.manager->updateWorkbenchProperties();
    CrosspowerController controller(&s.window);
    s.manager->setController(&controller);
    // The window must be shown for the key press to reach the table.
    s.window.resize(320, 570);
    s.window.show();
    QSignalSpy prev(&controller, &CrosspowerController::prevFreqRequested);
    const auto containers = s.manager->findChildren<WorkbenchViewContainer*>();
    ASSERT_EQ(containers.size(), 3);
    QTableView* table = containers[1]->tableView();
    // A current cell is set first, so Left has a position to move from.
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_Left);
    // Left at the first column leaves the table and reaches the controller as a request for the
    // previous frequency.
    EXPECT_EQ(prev.size(), 1);
}
