/*
 * Tests the proxy that the multi-recording editor lays over the library proxy. It keeps only the
 * chosen recordings as rows and shows the column set picked by edit mode and recording type. In
 * channel modes it maps each row to the child channel whose tag setChannel names. Edits are held
 * as pending values, shown bold and blue, and announced through unsavedChanges. Only commitChanges
 * writes them, and it reports a status, a message and a list of failures. Each test adds
 * recordings to the library fixture, loads it, then drives the proxy directly.
 */
#include "recordings/MultiRecEditorProxyModel.h"

#include "LibraryFixture.h"

#include "calibration/SensorModel.h"
#include "common/ChannelDataCols.h"
#include "common/ItemStatus.h"
#include "common/RecordingDataCol.h"

#include "vtlib/base/ReceiverTypes.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QFont>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

// Maps every proxy column of row 0 back to its source column, so a test can compare the visible
// column set with source column ids. Because it reads row 0, the model needs at least one row.
QList<int> sourceColumns(const MultiRecEditorProxyModel& proxy) {
    QList<int> columns;
    for (int c = 0; c < proxy.columnCount(); ++c)
        columns << proxy.mapToSource(proxy.index(0, c)).column();
    return columns;
}

// The proxy column that shows a source column; -1 when it is not shown.
int proxyColumn(const MultiRecEditorProxyModel& proxy, int sourceColumn) {
    return sourceColumns(proxy).indexOf(sourceColumn);
}

class MultiRecEditorProxyModelTest : public ::testing::Test {
protected:
    // Library fixture that owns the model and its proxy. Each test adds recordings and calls load
    // before building a proxy on lib.proxy.
    libtest::Library lib;
};

TEST_F(MultiRecEditorProxyModelTest, ShowsTheColumnSetOfTheModeAndRecordingType) {
    lib.add(REC_TYPE_MT, "A");
    lib.load();
    MultiRecEditorProxyModel proxy(&lib.proxy, {});
    // Warns on any breach of the item-model rules while the column set is switched below.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);

    struct Case {
        RecordingType type;
        EditMode mode;
        QList<int> columns;
    };
    // Source column ids per type and mode; the channel modes read E1 or H1. CSAMT drops column 3
    // from recording info. JEX and TDEM have no electric columns and lack column 38 among the
    // magnetic ones. The last case casts a raw value to RecordingType and expects no columns at
    // all.
    const Case cases[] = {
        {REC_TYPE_MT, EditRecordingInfo, {3, 6, 7, 8, 19, 21, 22, 41}},
        {REC_TYPE_CSAMT, EditRecordingInfo, {6, 7, 8, 19, 21, 22, 41}},
        {REC_TYPE_JEX, EditRecordingInfo, {3, 6, 7, 8, 19, 21, 22, 41}},
        {REC_TYPE_TDEM, EditRecordingInfo, {3, 6, 7, 8, 19, 21, 22, 41}},
        {REC_TYPE_MT, EditElectricChannels, {0, 14, 28, 29, 37, 38}},
        {REC_TYPE_CSAMT, EditElectricChannels, {0, 14, 37, 44}},
        {REC_TYPE_JEX, EditElectricChannels, {}},
        {REC_TYPE_TDEM, EditElectricChannels, {}},
        {REC_TYPE_MT, EditMagneticChannels, {0, 4, 10, 37, 38}},
        {REC_TYPE_CSAMT, EditMagneticChannels, {0, 4, 10, 37, 38}},
        {REC_TYPE_JEX, EditMagneticChannels, {0, 4, 10, 37}},
        {REC_TYPE_TDEM, EditMagneticChannels, {0, 4, 10, 37}},
        {static_cast<RecordingType>(7), EditRecordingInfo, {}},
    };
    for (const Case& c : cases) {
        // Type, mode and channel are switched on one proxy in turn, so each case also checks that
        // no columns are left over from the case before.
        proxy.filterColsByRecType(c.type);
        proxy.setMode(c.mode);
        proxy.setChannel(c.mode == EditElectricChannels ? "E1" : "H1");
        EXPECT_EQ(sourceColumns(proxy), c.columns) << "type " << c.type << " mode " << c.mode;
    }
}

TEST_F(MultiRecEditorProxyModelTest, RowsAreTheChosenRecordingsOrAllWhenNoneWereChosen) {
    lib.add(REC_TYPE_MT, "A");
    lib.add(REC_TYPE_MT, "B");
    lib.add(REC_TYPE_MT, "C");
    lib.load();
    MultiRecEditorProxyModel all(&lib.proxy, {});
    EXPECT_EQ(all.rowCount(), 3);
    // The third id matches no recording and is ignored, so only two rows remain.
    MultiRecEditorProxyModel some(&lib.proxy, {lib.id(0), lib.id(2), "99999_2000-01-01-000000"});
    ASSERT_EQ(some.rowCount(), 2);
    // Vertical headers give the recording id, and horizontal ones give the source header text.
    EXPECT_EQ(some.headerData(0, Qt::Vertical).toString(), lib.id(0));
    EXPECT_EQ(some.headerData(1, Qt::Vertical).toString(), lib.id(2));
    EXPECT_EQ(some.headerData(0, Qt::Horizontal).toString(), "Station Name");
}

TEST_F(MultiRecEditorProxyModelTest, ARecordingWithoutTheChannelOrWithItOffShowsDashesAndIsDisabled) {
    // Recording A has E1 switched off and no E3. Both tags must therefore give a row of dashes
    // whose cells are not enabled.
    lib.add(REC_TYPE_MT, "A").channel("E1").on = false;
    lib.load();
    MultiRecEditorProxyModel proxy(&lib.proxy, {});
    proxy.setMode(EditElectricChannels);
    for (const char* tag : {"E3", "E1"}) {
        proxy.setChannel(tag);
        ASSERT_GT(proxy.columnCount(), 0);
        for (int c = 0; c < proxy.columnCount(); ++c) {
            EXPECT_EQ(proxy.index(0, c).data().toString(), "---") << tag << " column " << c;
            EXPECT_FALSE(proxy.flags(proxy.index(0, c)) & Qt::ItemIsEnabled) << tag << " column " << c;
        }
    }
    proxy.setChannel("E3");
    QSignalSpy unsaved(&proxy, &MultiRecEditorProxyModel::unsavedChanges);
    // An edit into a disabled row is refused and raises no unsavedChanges.
    EXPECT_FALSE(proxy.setData(proxy.index(0, proxyColumn(proxy, CC::ChanAzimuth)), 12.0));
    EXPECT_EQ(unsaved.count(), 0);
    proxy.setChannel("E2");
    // E2 exists and is on, so the row shows its tag again and is enabled.
    EXPECT_EQ(proxy.index(0, 0).data().toString(), "E2");
    EXPECT_TRUE(proxy.flags(proxy.index(0, 0)) & Qt::ItemIsEnabled);
}

TEST_F(MultiRecEditorProxyModelTest, PendingEditsShowBoldBlueAndAnnounceThemselvesOnce) {
    lib.add(REC_TYPE_MT, "A");
    lib.load();
    MultiRecEditorProxyModel proxy(&lib.proxy, {});
    QSignalSpy unsaved(&proxy, &MultiRecEditorProxyModel::unsavedChanges);
    // A persistent index keeps pointing at the same cell while the proxy emits changes.
    const QPersistentModelIndex survey = proxy.index(0, proxyColumn(proxy, RC::SurveyName));
    const QString stored = survey.data().toString();
    ASSERT_FALSE(stored.isEmpty());

    // Back to the stored value before anything is pending: nothing is stored.
    EXPECT_TRUE(proxy.setData(survey, stored));
    EXPECT_EQ(unsaved.count(), 0);
    EXPECT_FALSE(survey.data(Qt::FontRole).isValid());

    // Two edits in a row raise unsavedChanges only once, with true, because the proxy goes from
    // clean to dirty only once.
    EXPECT_TRUE(proxy.setData(survey, "North"));
    EXPECT_TRUE(proxy.setData(survey, "South"));
    ASSERT_EQ(unsaved.count(), 1);
    EXPECT_TRUE(unsaved.at(0).at(0).toBool());
    EXPECT_EQ(survey.data().toString(), "South");
    EXPECT_EQ(survey.data(Qt::EditRole).toString(), "South");
    EXPECT_TRUE(survey.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(survey.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
    EXPECT_EQ(lib.rec(0, RC::SurveyName).data().toString(), stored) << "nothing is written before a commit";

    // Back to the stored value after a pending one: the cell stays pending.
    EXPECT_TRUE(proxy.setData(survey, stored));
    EXPECT_EQ(survey.data().toString(), stored);
    EXPECT_TRUE(survey.data(Qt::FontRole).value<QFont>().bold());

    // An invalid value and an invalid index are both refused.
    EXPECT_FALSE(proxy.setData(survey, QVariant()));
    EXPECT_FALSE(proxy.setData(QModelIndex(), "X"));

    // resetChanges drops every pending value and announces false, which is the second emission in
    // total.
    proxy.resetChanges();
    ASSERT_EQ(unsaved.count(), 2);
    EXPECT_FALSE(unsaved.at(1).at(0).toBool());
    EXPECT_FALSE(survey.data(Qt::FontRole).isValid());
}

TEST_F(MultiRecEditorProxyModelTest, PendingEditsSurviveModeChannelAndTypeChanges) {
    lib.add(REC_TYPE_MT, "A");
    lib.load();
    MultiRecEditorProxyModel proxy(&lib.proxy, {});
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    proxy.setMode(EditElectricChannels);
    proxy.setChannel("E2");
    // Edits E2's positive dipole length in row 0. The library keeps its stored 50.0 until a
    // commit.
    ASSERT_TRUE(proxy.setData(proxy.index(0, proxyColumn(proxy, CC::ChanDipoleLengthPos)), 33.0));
    // Child row 1 of recording 0 in the library model is E2, which the next assertion confirms by
    // its tag.
    const QModelIndex e2 = lib.model.index(1, CC::ChanDipoleLengthPos, lib.rec(0));
    ASSERT_EQ(e2.siblingAtColumn(CC::ChanTag).data().toString(), "E2");
    EXPECT_EQ(e2.data().toDouble(), 50.0) << "nothing is written before a commit";

    // The E2 edit does not show under E1. Neither mode changes nor switching the type to CSAMT and
    // back discards it.
    proxy.setChannel("E1");
    EXPECT_NE(proxy.index(0, proxyColumn(proxy, CC::ChanDipoleLengthPos)).data().toDouble(), 33.0);
    proxy.setMode(EditRecordingInfo);
    proxy.filterColsByRecType(REC_TYPE_CSAMT);
    proxy.filterColsByRecType(REC_TYPE_MT);
    proxy.setMode(EditElectricChannels);
    proxy.setChannel("E2");
    const QModelIndex cell = proxy.index(0, proxyColumn(proxy, CC::ChanDipoleLengthPos));
    EXPECT_EQ(cell.data().toDouble(), 33.0);
    EXPECT_TRUE(cell.data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(MultiRecEditorProxyModelTest, SensorCellsShowNamesWhileTheValueIsTheSensorTypeId) {
    lib.add(REC_TYPE_MT, "A");
    lib.load();
    MultiRecEditorProxyModel proxy(&lib.proxy, {});
    proxy.setMode(EditMagneticChannels);
    proxy.setChannel("H1");
    const int column = proxyColumn(proxy, CC::ChanSensorTypeIdx);
    ASSERT_GE(column, 0);
    EXPECT_EQ(proxy.headerData(column, Qt::Horizontal).toString(), "Sensor Type Name");

    SensorModel sensors;
    const int type = 3;
    // The expected name is the commercial-name column at row 3 of a fresh SensorModel. The proxy
    // must show that text while the edit role keeps the id.
    const QString name = sensors.index(type, SensorModel::SensorCommercialName).data().toString();
    ASSERT_FALSE(name.isEmpty());
    ASSERT_TRUE(proxy.setData(proxy.index(0, column), type));
    EXPECT_EQ(proxy.index(0, column).data().toString(), name);
    EXPECT_EQ(proxy.index(0, column).data(Qt::EditRole).toInt(), type);
    // Sensor cells are not flagged editable in the table, so they change only through setData.
    EXPECT_FALSE(proxy.flags(proxy.index(0, column)) & Qt::ItemIsEditable);
}

TEST_F(MultiRecEditorProxyModelTest, ChannelCellsAreEditableOnlyForMt) {
    lib.add(REC_TYPE_MT, "A");
    lib.load();
    MultiRecEditorProxyModel proxy(&lib.proxy, {});
    proxy.setMode(EditMagneticChannels);
    proxy.setChannel("H1");
    // Reports whether the row-0 cell showing a given source column is editable.
    const auto editable = [&](int sourceColumn) {
        return bool(proxy.flags(proxy.index(0, proxyColumn(proxy, sourceColumn))) & Qt::ItemIsEditable);
    };
    EXPECT_TRUE(editable(CC::ChanSensorSerial));
    EXPECT_FALSE(editable(CC::ChanTag));
    // Under CSAMT no channel cell is editable at all. Switching back to MT restores editing.
    proxy.filterColsByRecType(REC_TYPE_CSAMT);
    for (int c = 0; c < proxy.columnCount(); ++c)
        EXPECT_FALSE(proxy.flags(proxy.index(0, c)) & Qt::ItemIsEditable) << "column " << c;
    proxy.filterColsByRecType(REC_TYPE_MT);
    EXPECT_TRUE(editable(CC::ChanSensorSerial));
    EXPECT_TRUE(editable(CC::ChanPolarityInverted));

    proxy.setMode(EditRecordingInfo);
    EXPECT_TRUE(editable(RC::SurveyName));
    // In recording-info mode the receiver type and instrument id stay read-only.
    EXPECT_FALSE(editable(RC::RxType));
    EXPECT_FALSE(editable(RC::InstrumentID));
}

TEST_F(MultiRecEditorProxyModelTest, StatusAndReceiverCellsReadAsText) {
    lib.add(REC_TYPE_MT, "A");
    lib.load();
    MultiRecEditorProxyModel proxy(&lib.proxy, {});
    const QPersistentModelIndex status = proxy.index(0, proxyColumn(proxy, RC::SiteStatus));
    const QPersistentModelIndex receiver = proxy.index(0, proxyColumn(proxy, RC::RxType));
    struct Case {
        QVariant value;
        QString text;
        QVariant colour;
    };
    // Status values 0 to 2 map to a name and a background colour. Any other value, here 5, shows
    // as its number, and its colour is not checked.
    const Case cases[] = {
        {0, "Unapproved", QColor("#FFE600")},
        {1, "Approved", QColor("#9ACD32")},
        {2, "Rejected", QColor("#FF3D0D")},
        {5, "5", QVariant()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(proxy.setData(status, c.value));
        EXPECT_EQ(status.data().toString(), c.text);
        if (c.colour.isValid()) {
            EXPECT_EQ(status.data(Qt::BackgroundRole).value<QColor>(), c.colour.value<QColor>()) << c.text.toStdString();
        }
    }
    // Writes go through the library model here, so the receiver cell is shown to read the live
    // source. Both 255 and RECEIVER_TYPE_COUNT itself read as Unknown, while 0 gives the first
    // receiver's commercial name.
    ASSERT_TRUE(lib.model.setData(lib.rec(0, RC::RxType), 255, Qt::EditRole));
    EXPECT_EQ(receiver.data().toString(), "Unknown");
    ASSERT_TRUE(lib.model.setData(lib.rec(0, RC::RxType), int(RECEIVER_TYPE_COUNT), Qt::EditRole));
    EXPECT_EQ(receiver.data().toString(), "Unknown");
    ASSERT_TRUE(lib.model.setData(lib.rec(0, RC::RxType), 0, Qt::EditRole));
    EXPECT_EQ(receiver.data().toString(), QString::fromLatin1(receiverArray[0].commercialName));
}

TEST_F(MultiRecEditorProxyModelTest, CommitReportsEachOutcomeAndAFailedSaveKeepsTheModelAsOnDisk) {
    lib.add(REC_TYPE_MT, "A");
    lib.add(REC_TYPE_MT, "B");
    lib.add(REC_TYPE_MT, "C");
    lib.load();
    MultiRecEditorProxyModel proxy(&lib.proxy, {});

    // With nothing pending, the commit gives status 0 and its own message.
    CommitResult nothing = proxy.commitChanges();
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.message, "There is no data to be saved");

    const int survey = proxyColumn(proxy, RC::SurveyName);
    const int status = proxyColumn(proxy, RC::SiteStatus);
    const QString storedSurvey = lib.rec(1, RC::SurveyName).data().toString();
    // Each row gets a new survey name and approved status. Row 1 also gets an E1 dipole length, so
    // recording B holds edits in both modes.
    for (int row = 0; row < 3; ++row) {
        ASSERT_TRUE(proxy.setData(proxy.index(row, survey), QString("Survey %1").arg(row)));
        ASSERT_TRUE(proxy.setData(proxy.index(row, status), int(ITEM_APPROVED)));
    }
    proxy.setMode(EditElectricChannels);
    proxy.setChannel("E1");
    ASSERT_TRUE(proxy.setData(proxy.index(1, proxyColumn(proxy, CC::ChanDipoleLengthPos)), 42.0));
    proxy.setMode(EditRecordingInfo);
    // Clearing Writable on recording B makes its save fail. The folder checksum taken here proves
    // afterwards that nothing reached its disk.
    ASSERT_TRUE(lib.model.setData(lib.rec(1, RC::Writable), false, Qt::EditRole));
    const QByteArray readOnlyBefore = libtest::folderChecksum(libtest::Library::folder(lib.recs[1]));

    // Status 2 is a partial save: 2 of 3 recordings were saved. Each failure line starts with the
    // station name and id and ends with the error text.
    CommitResult partial = proxy.commitChanges();
    EXPECT_EQ(partial.status, 2);
    EXPECT_EQ(partial.message, "Editions of 2 out of 3 recording(s) have been saved.");
    ASSERT_EQ(partial.failures.size(), 1);
    EXPECT_TRUE(partial.failures.at(0).startsWith(QString("B (%1)").arg(lib.id(1)))) << partial.failures.at(0).toStdString();
    EXPECT_TRUE(partial.failures.at(0).endsWith("Error [Read only]")) << partial.failures.at(0).toStdString();

    // The failed recording shows what its disk holds, and its cells stay pending.
    EXPECT_EQ(lib.rec(1, RC::SurveyName).data().toString(), storedSurvey);
    // B's E1 child is back at 50.0, the value its disk holds.
    EXPECT_EQ(lib.model.index(0, CC::ChanDipoleLengthPos, lib.rec(1)).data().toDouble(), 50.0);
    EXPECT_EQ(libtest::folderChecksum(libtest::Library::folder(lib.recs[1])), readOnlyBefore);
    EXPECT_EQ(proxy.index(1, survey).data().toString(), "Survey 1");
    EXPECT_TRUE(proxy.index(1, survey).data(Qt::FontRole).value<QFont>().bold());
    // Recordings A and C were written with their survey name and status.
    for (int i : {0, 2}) {
        EXPECT_EQ(libtest::Library::onDisk(lib.recs[size_t(i)], RC::SurveyName).toString(), QString("Survey %1").arg(i));
        EXPECT_EQ(libtest::Library::onDisk(lib.recs[size_t(i)], RC::SiteStatus).toInt(), int(ITEM_APPROVED));
    }

    // With B writable again, a second commit gives status 1 and counts all three recordings. B's
    // edits were therefore kept for a retry.
    ASSERT_TRUE(lib.model.setData(lib.rec(1, RC::Writable), true, Qt::EditRole));
    CommitResult all = proxy.commitChanges();
    EXPECT_EQ(all.status, 1);
    EXPECT_EQ(all.message, "Editions to 3 recording(s) have been saved.");
    EXPECT_TRUE(all.failures.isEmpty());
    EXPECT_EQ(libtest::Library::onDisk(lib.recs[1], RC::SurveyName).toString(), "Survey 1");
    // Re-reading B's folder from disk confirms the channel edit reached the files, not only the
    // model.
    std::unique_ptr<RecordingDataItem> reread(RecordingLoader::populateRecItem(libtest::Library::folder(lib.recs[1])));
    ASSERT_TRUE(reread && reread->childCount() > 0);
    EXPECT_EQ(reread->child(0)->data(CC::ChanDipoleLengthPos, Qt::DisplayRole).toDouble(), 42.0);
}

// Builds a proxy chain whose source is a plain QStandardItemModel with one id-like value in column
// 0. The edit is accepted, but the commit reports status 3.
TEST_F(MultiRecEditorProxyModelTest, CommitOverAnotherModelChainSavesNothing) {
    QStandardItemModel other(1, 20);
    other.setData(other.index(0, 0), "10128_2020-09-13-122640");
    RecordingProxyModel recProxy;
    recProxy.updateVisibility = false;
    recProxy.setSourceModel(&other);
    MultiRecEditorProxyModel proxy(&recProxy, {});
    ASSERT_TRUE(proxy.setData(proxy.index(0, proxyColumn(proxy, RC::SurveyName)), "X"));
    const CommitResult r = proxy.commitChanges();
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.message, "There was an issue when attempting to save changes.");
}

} // namespace
