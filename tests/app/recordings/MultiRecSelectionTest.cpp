/*
 * Checks MultiRecSelection, a model that lists only the chosen recordings from a recording proxy,
 * and MultiRecSelectionWidget, the bar that shows that model in a table beside export, edit and
 * delete buttons. Each test starts from a three-recording library loaded in SetUp. It then picks
 * recordings by unique ID or by persistent proxy index and checks rows, columns, cell text,
 * colours, button labels and emitted signals. The widget keeps one selection model across source
 * changes, so tests hold its pointer and compare it after setSrcModel.
 */
#include "recordings/MultiRecSelection.h"
#include "recordings/MultiRecSelectionWidget.h"

#include "FindChild.h"
#include "LibraryFixture.h"

#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "recordings/RecordingRowMetaTypes.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

namespace RC = RecordingDataCol;

namespace {

class MultiRecSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order of the adds fixes lib.id(0..2) as one MT, one CSAMT, one MT. load() comes
        // after all adds, so all three are present when a test starts.
        lib.add(REC_TYPE_MT, "ALPHA");
        lib.add(REC_TYPE_CSAMT, "BETA");
        lib.add(REC_TYPE_MT, "GAMMA");
        lib.load();
    }
    // Wraps the proxy's row index for recording i in a QPersistentModelIndex, the form the
    // widget's setSelection takes.
    QPersistentModelIndex proxyRec(int i) const { return QPersistentModelIndex(lib.proxy.recIndex(lib.id(i))); }

    libtest::Library lib;
};

TEST_F(MultiRecSelectionTest, ListsExactlyTheSelectedRecordingsWithFiveReadOnlyColumns) {
    MultiRecSelection selection(&lib.proxy);
    // Warning mode logs model-consistency problems instead of aborting, so the explicit
    // expectations below still run.
    QAbstractItemModelTester tester(&selection, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(selection.rowCount(), 0);
    // An ID that matches no loaded recording yields no row at all, not an empty placeholder row.
    selection.setSelection({"99999_2000-01-01-000000"});
    EXPECT_EQ(selection.rowCount(), 0);

    // Recordings 0 and 1 are the MT and the CSAMT, which is why the sorted type list below holds
    // one of each.
    selection.setSelection({lib.id(0), lib.id(1)});
    ASSERT_EQ(selection.rowCount(), 2);
    ASSERT_EQ(selection.columnCount(), 5);
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << selection.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Recording Type", "Station Name", "Survey Name", "Start Date", "Status"}));
    for (int row = 0; row < 2; ++row) {
        // The selection is flat: no row has children, even where the source recording has
        // channels.
        EXPECT_EQ(selection.rowCount(selection.index(row, 0)), 0) << "channels never appear";
        for (int c = 0; c < 5; ++c)
            EXPECT_FALSE(selection.flags(selection.index(row, c)) & Qt::ItemIsEditable);
    }
    QStringList types;
    for (int row = 0; row < 2; ++row)
        types << selection.index(row, 0).data().toString();
    // Sorting keeps the check independent of the row order the selection uses.
    types.sort();
    EXPECT_EQ(types, (QStringList{"CSAMT", "MT"}));
    const QDate start = lib.rec(0, RC::StartDateTime).data(Qt::UserRole).toDateTime().date();
    // mapFromSource takes the proxy's StartDateTime cell to the selection's Start Date cell, which
    // shows only the date part of the stored timestamp in Qt::TextDate form.
    const QModelIndex first = selection.mapFromSource(lib.proxy.recIndex(lib.id(0), RC::StartDateTime));
    EXPECT_EQ(first.data().toString(), start.toString(Qt::TextDate));
}

TEST_F(MultiRecSelectionTest, TypesAndStatusesOutsideTheirListsReadSafely) {
    MultiRecSelection selection(&lib.proxy);
    selection.setSelection({lib.id(0)});
    struct Case {
        QVariant type;
        QString typeText;
        QVariant status;
        QString statusText;
        QColor colour;
    };
    // Out-of-list values: REC_TYPE_UNKNOWN reads "Unknown", a bare 7 reads empty text, and status
    // 5 or a non-numeric "x" both fall back to Unapproved and its colour.
    const Case cases[] = {
        {QVariant::fromValue(REC_TYPE_UNKNOWN), "Unknown", 5, "Unapproved", QColor("#FFE600")},
        {7, "", 1, "Approved", QColor("#9ACD32")},
        {QVariant::fromValue(REC_TYPE_TDEM), "TDEM", 2, "Rejected", QColor("#FF3D0D")},
        {QVariant::fromValue(REC_TYPE_JEX), "JEX", QVariant("x"), "Unapproved", QColor("#FFE600")},
    };
    for (const Case& c : cases) {
        // Writes go to the base model, not the proxy, so each case also shows the change reaching
        // the selection through the proxy.
        ASSERT_TRUE(lib.model.setData(lib.rec(0, RC::RecordingTypeCol), c.type, Qt::EditRole));
        ASSERT_TRUE(lib.model.setData(lib.rec(0, RC::SiteStatus), c.status, Qt::EditRole));
        ASSERT_EQ(selection.rowCount(), 1);
        EXPECT_EQ(selection.index(0, 0).data().toString(), c.typeText);
        EXPECT_EQ(selection.index(0, 4).data().toString(), c.statusText);
        EXPECT_EQ(selection.index(0, 4).data(Qt::BackgroundRole).value<QColor>(), c.colour) << c.statusText.toStdString();
    }
}

TEST_F(MultiRecSelectionTest, TheBarCountsRecordingsOnceAndKeepsItsSelectionModel) {
    MultiRecSelectionWidget bar;
    // A selection given before the source model is kept until the model arrives.
    bar.setSelection({proxyRec(2)});
    // The button count comes from the stored set, so it is right even before any source model is
    // given.
    EXPECT_EQ(child<QPushButton>(bar, "exportBtn")->text(), "Export (1)");
    bar.setSrcModel(&lib.proxy);
    MultiRecSelection* model = bar.selectionModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(child<QTableView>(bar, "tableView")->model(), model);
    EXPECT_EQ(model->rowCount(), 1);

    // The same recording is given twice, once through proxyRec and once built by hand, and counts
    // once: three entries give two rows and "(2)" labels.
    bar.setSelection({proxyRec(0), QPersistentModelIndex(lib.proxy.recIndex(lib.id(0))), proxyRec(1)});
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(child<QPushButton>(bar, "exportBtn")->text(), "Export (2)");
    EXPECT_EQ(child<QPushButton>(bar, "multiRecEditBtn")->text(), "Multi-Rec Edit (2)");
    EXPECT_EQ(child<QPushButton>(bar, "deleteBtn")->text(), "Delete (2)");

    RecordingProxyModel other;
    // A second proxy over the same base model stands in as the new source.
    other.updateVisibility = false;
    other.setSourceModel(&lib.model);
    bar.setSrcModel(&other);
    // Changing source keeps the same MultiRecSelection object, so the table view and any held
    // pointer stay valid while the set is applied to the new proxy.
    EXPECT_EQ(bar.selectionModel(), model);
    EXPECT_EQ(model->sourceModel(), &other);
    EXPECT_EQ(model->rowCount(), 2) << "the set is kept over the new source";

    // An empty list clears the rows and resets every count to zero.
    bar.setSelection({});
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(child<QPushButton>(bar, "deleteBtn")->text(), "Delete (0)");
}

TEST_F(MultiRecSelectionTest, EachButtonAnnouncesItsActionOnceOnPress) {
    MultiRecSelectionWidget bar;
    bar.setSrcModel(&lib.proxy);
    bar.show();
    struct Case {
        QPushButton* button;
        void (MultiRecSelectionWidget::*signal)();
    };
    // Pairs each button with the one signal it should emit.
    const Case cases[] = {
        {child<QPushButton>(bar, "exportBtn"), &MultiRecSelectionWidget::exportSelection},
        {child<QPushButton>(bar, "multiRecEditBtn"), &MultiRecSelectionWidget::editSelection},
        {child<QPushButton>(bar, "deleteBtn"), &MultiRecSelectionWidget::deleteSelection},
    };
    for (const Case& c : cases) {
        // Fresh spies for each case start at zero. The sum over all three proves that no other
        // button's signal fired.
        QSignalSpy exported(&bar, &MultiRecSelectionWidget::exportSelection);
        QSignalSpy edited(&bar, &MultiRecSelectionWidget::editSelection);
        QSignalSpy deleted(&bar, &MultiRecSelectionWidget::deleteSelection);
        QSignalSpy wanted(&bar, c.signal);
        // The signal is expected on press. The check after release shows that releasing does not
        // emit it again.
        QTest::mousePress(c.button, Qt::LeftButton);
        EXPECT_EQ(wanted.count(), 1) << c.button->objectName().toStdString();
        QTest::mouseRelease(c.button, Qt::LeftButton);
        EXPECT_EQ(wanted.count(), 1);
        EXPECT_EQ(exported.count() + edited.count() + deleted.count(), 1);
    }
}

} // namespace
