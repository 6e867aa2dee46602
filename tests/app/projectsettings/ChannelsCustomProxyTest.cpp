/*
 * Tests ChannelsCustomProxy over a CsamtLibrary fixture that holds two CSAMT recordings and one MT
 * recording. The proxy shows the chosen recording and only its electric channels, renames the
 * station headers and disables some cells. Edits are kept as pending values until commitChanges
 * writes them to the source model. A commit also emits dipoleEdited and dipoleChanged. The helpers
 * find cells by channel tag and source column, so the tests do not depend on row order or on which
 * columns are hidden.
 */
#include "CsamtLibrary.h"

#include "projectsettings/ChannelsCustomProxy.h"

#include <QAbstractItemModelTester>
#include <QIdentityProxyModel>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace CC = ChannelDataCols;

namespace {

// Counts the writes that reach the recording library.
class WriteLog : public QIdentityProxyModel {
public:
    // Records the column and value before forwarding, so a test can count exactly which writes
    // reach the library when the proxy commits.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        writes.append({index.column(), value});
        return QIdentityProxyModel::setData(index, value, role);
    }
    QList<QPair<int, QVariant>> writes;
};

class ChannelsCustomProxyTest : public ::testing::Test {
protected:
    // Recording A lists its dipoles out of order (E2, E1, E3) and E3 is switched off. Recording B
    // reuses the tags E1 and E2, so rows leaking in from another recording would show up. If load
    // fails, every test stops here.
    void SetUp() override {
        CsamtLibrary::Csamt a;
        a.dipoles = {{"E2", 80.0}, {"E1", 100.0}, {"E3", 60.0, false}};
        idA = lib.addCsamt(0, a);
        CsamtLibrary::Csamt b;
        b.dipoles = {{"E1", 100.0}, {"E2", 100.0}};
        idB = lib.addCsamt(3600, b);
        lib.addMt(7200);
        ASSERT_TRUE(lib.load());
    }
    // Reads column 0 (the tag) of each child row under the proxy's single top-level row, in the
    // proxy's current order.
    QStringList tags(const ChannelsCustomProxy& proxy) const {
        QStringList out;
        const QModelIndex r = proxy.index(0, 0);
        for (int row = 0; row < proxy.rowCount(r); ++row)
            out << proxy.index(row, 0, r).data().toString();
        return out;
    }
    // The proxy column that shows a channel column.
    static int columnOf(const ChannelsCustomProxy& proxy, int sourceColumn) {
        // Maps row 0 of each proxy column back to the source. If the source column is hidden, no
        // proxy column maps to it and the result is -1.
        for (int c = 0; c < proxy.columnCount(); ++c)
            if (proxy.mapToSource(proxy.index(0, c)).column() == sourceColumn)
                return c;
        return -1;
    }
    // Finds the child row whose tag matches, then the proxy column for the source column. If the
    // tag is not found the result is an invalid index. If the column is hidden, columnOf gives -1,
    // which also yields an invalid index.
    QModelIndex cell(const ChannelsCustomProxy& proxy, const QString& tag, int sourceColumn) const {
        const QModelIndex r = proxy.index(0, 0);
        for (int row = 0; row < proxy.rowCount(r); ++row)
            if (proxy.index(row, 0, r).data().toString() == tag)
                return proxy.index(row, columnOf(proxy, sourceColumn), r);
        return QModelIndex();
    }

    CsamtLibrary lib;
    std::string idA, idB;
};

} // namespace

TEST_F(ChannelsCustomProxyTest, ShowsTheChosenRecordingWithItsElectricChannelsOnly) {
    ChannelsCustomProxy proxy(&lib.view, QString::fromStdString(idA));
    // With Fatal reporting, the tester checks the proxy's structure on every change during this
    // test, including the sort below.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Sorting by tag turns the stored order E2, E1, E3 into E1, E2, E3, so the first vertical
    // header reads E1.
    proxy.sort(0);
    ASSERT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.index(0, 0).data().toString().toStdString(), idA);
    // H1 and the other recordings (a CSAMT one with the same tags, an MT one) never appear.
    EXPECT_EQ(tags(proxy), QStringList({"E1", "E2", "E3"}));
    EXPECT_EQ(proxy.headerData(0, Qt::Vertical).toString(), "E1");

    // An id that matches no recording gives an empty model, and committing with nothing pending
    // still returns true.
    ChannelsCustomProxy none(&lib.view, "no such recording");
    EXPECT_EQ(none.rowCount(), 0);
    EXPECT_FALSE(none.index(0, 0).isValid());
    EXPECT_TRUE(none.commitChanges());
}

TEST_F(ChannelsCustomProxyTest, HeadersNameTheStationColumnsAlsoWhenOneIsHidden) {
    ChannelsCustomProxy proxy(&lib.view, QString::fromStdString(idA));
    const auto header = [&](int c) { return proxy.headerData(c, Qt::Horizontal).toString(); };
    EXPECT_EQ(header(CC::ChanTag), "Channel ID");
    EXPECT_EQ(header(CC::ChanDipoleName), "Station Name");
    EXPECT_EQ(header(CC::ChanDipoleLength), "Dipole Length [m]");
    EXPECT_EQ(header(CC::ChanDipoleCentre), "Station Offset [m]");
    EXPECT_EQ(header(CC::ChanLineIndex), "Line idx");
    EXPECT_EQ(header(CC::ChanStationIndex), "Station Idx");
    // The sensor serial header is not renamed; it stays whatever the source view reports.
    EXPECT_EQ(header(CC::ChanSensorSerial), lib.view.headerData(CC::ChanSensorSerial, Qt::Horizontal).toString());

    const int before = proxy.columnCount();
    // Hiding the offset column removes one proxy column and shifts the later headers left. Proxy
    // column ChanDipoleCentre now shows "Line idx", and column ChanLineIndex shows "Station Idx".
    proxy.setHiddenColumns({CC::ChanDipoleCentre});
    EXPECT_EQ(proxy.columnCount(), before - 1);
    EXPECT_EQ(header(CC::ChanDipoleLength), "Dipole Length [m]");
    EXPECT_EQ(header(CC::ChanDipoleCentre), "Line idx");
    EXPECT_EQ(header(CC::ChanLineIndex), "Station Idx");
    EXPECT_EQ(columnOf(proxy, CC::ChanDipoleCentre), -1);
}

TEST_F(ChannelsCustomProxyTest, TagAndOffsetCellsAndSwitchedOffChannelsAreDisabled) {
    ChannelsCustomProxy proxy(&lib.view, QString::fromStdString(idA));
    const auto enabled = [&](const QString& tag, int column) {
        return proxy.flags(cell(proxy, tag, column)).testFlag(Qt::ItemIsEnabled);
    };
    // The tag and offset cells are disabled even on a channel that is switched on, while the name,
    // length and station cells stay enabled and editable.
    EXPECT_FALSE(enabled("E1", CC::ChanTag));
    EXPECT_FALSE(enabled("E1", CC::ChanDipoleCentre));
    EXPECT_TRUE(enabled("E1", CC::ChanDipoleName));
    EXPECT_TRUE(enabled("E1", CC::ChanDipoleLength));
    EXPECT_TRUE(enabled("E2", CC::ChanStationIndex));
    EXPECT_TRUE(proxy.flags(cell(proxy, "E1", CC::ChanDipoleName)).testFlag(Qt::ItemIsEditable));
    // E3 was created with on = false, so its name, length and line-index cells are all disabled.
    for (int column : {CC::ChanDipoleName, CC::ChanDipoleLength, CC::ChanLineIndex})
        EXPECT_FALSE(enabled("E3", column)) << column;
}

TEST_F(ChannelsCustomProxyTest, APendingValueIsShownAndEditedButTheLibraryKeepsItsOwn) {
    ChannelsCustomProxy proxy(&lib.view, QString::fromStdString(idA));
    const QModelIndex name = cell(proxy, "E1", CC::ChanDipoleName);
    const QVariant tooltip = name.data(Qt::ToolTipRole);
    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);

    // The pending value replaces DisplayRole and EditRole only. UserRole still returns the
    // library's "E1", the tooltip is unchanged, and the library keeps "E1" until a commit. The
    // edit emits exactly one dataChanged, for this cell.
    ASSERT_TRUE(proxy.setData(name, "L1S1", Qt::EditRole));
    EXPECT_EQ(name.data(Qt::DisplayRole).toString(), "L1S1");
    EXPECT_EQ(name.data(Qt::EditRole).toString(), "L1S1");
    EXPECT_EQ(name.data(Qt::UserRole).toString(), "E1");
    EXPECT_EQ(name.data(Qt::ToolTipRole), tooltip);
    EXPECT_EQ(lib.chanValue(idA, "E1", CC::ChanDipoleName).toString(), "E1");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), name);

    // Nothing stored for an invalid index or value.
    EXPECT_FALSE(proxy.setData(QModelIndex(), "x"));
    // A null QVariant is refused and the earlier pending "L1S1" stays in place.
    EXPECT_FALSE(proxy.setData(name, QVariant()));
    EXPECT_EQ(name.data().toString(), "L1S1");
}

TEST_F(ChannelsCustomProxyTest, CommittingWritesTheLastValueOfEachCellOnce) {
    // The proxy sits on WriteLog, so every write it commits passes through log.writes.
    WriteLog log;
    log.setSourceModel(&lib.view);
    ChannelsCustomProxy proxy(&log, QString::fromStdString(idA));
    QSignalSpy committed(&proxy, &ChannelsCustomProxy::dipoleChanged);

    // Two edits to the same cell leave only the last value, 120. The commit therefore makes two
    // writes: E1's length and E2's station index.
    proxy.setData(cell(proxy, "E1", CC::ChanDipoleLength), 150.0);
    proxy.setData(cell(proxy, "E1", CC::ChanDipoleLength), 120.0);
    proxy.setData(cell(proxy, "E2", CC::ChanStationIndex), 7);
    EXPECT_TRUE(proxy.commitChanges());

    ASSERT_EQ(log.writes.size(), 2);
    EXPECT_EQ(lib.chanValue(idA, "E1", CC::ChanDipoleLength).toDouble(), 120.0);
    // The length position is expected to read 60, half of the new 120-metre length.
    EXPECT_EQ(lib.chanValue(idA, "E1", CC::ChanDipoleLengthPos).toDouble(), 60.0);
    EXPECT_EQ(lib.chanValue(idA, "E2", CC::ChanStationIndex).toInt(), 7);
    // A commit emits a single dipoleChanged carrying the set of affected tags.
    ASSERT_EQ(committed.count(), 1);
    // Only names and lengths count as changed stations.
    EXPECT_EQ(committed.at(0).at(0).value<QSet<QString>>(), QSet<QString>({"E1"}));
    // After the commit nothing is pending, and the cell shows the library's new value.
    EXPECT_FALSE(proxy.hasPendingChanges());
    EXPECT_EQ(cell(proxy, "E1", CC::ChanDipoleLength).data().toDouble(), 120.0);
}

TEST_F(ChannelsCustomProxyTest, EveryDipoleWriteIsAnnouncedAndAnEmptyCommitStillReports) {
    ChannelsCustomProxy proxy(&lib.view, QString::fromStdString(idA));
    QSignalSpy edited(&proxy, &ChannelsCustomProxy::dipoleEdited);
    QSignalSpy committed(&proxy, &ChannelsCustomProxy::dipoleChanged);

    // A commit with nothing pending still emits dipoleChanged once, with an empty set.
    EXPECT_TRUE(proxy.commitChanges());
    ASSERT_EQ(committed.count(), 1);
    EXPECT_TRUE(committed.at(0).at(0).value<QSet<QString>>().isEmpty());

    const QModelIndex length = cell(proxy, "E2", CC::ChanDipoleLength);
    // Three writes to two cells of E2 (the same length value twice, then a name) must produce
    // exactly two dipoleEdited signals.
    proxy.setData(length, length.data());
    proxy.setData(length, length.data());
    proxy.setData(cell(proxy, "E2", CC::ChanDipoleName), "S");
    EXPECT_EQ(edited.count(), 2);

    // The name and the unchanged length both count once committed.
    EXPECT_TRUE(proxy.commitChanges());
    // E2 appears once in the set, even though two of its cells were written.
    EXPECT_EQ(committed.at(1).at(0).value<QSet<QString>>(), QSet<QString>({"E2"}));
}

TEST_F(ChannelsCustomProxyTest, AHiddenColumnStillTakesPendingValuesThroughItsSourceCell) {
    ChannelsCustomProxy proxy(&lib.view, QString::fromStdString(idA));
    proxy.setHiddenColumns({CC::ChanDipoleCentre});
    // The index comes from the library's view, not from the proxy, because the hidden offset
    // column has no proxy index; mapFromSource confirms this.
    const QModelIndex offset = lib.chan(idA, "E1", CC::ChanDipoleCentre);
    ASSERT_TRUE(offset.isValid());
    EXPECT_FALSE(proxy.mapFromSource(offset).isValid());
    // setPendingValue takes a source index, so a hidden column can still be edited. sourceCellData
    // reads the pending value back before the commit writes it.
    ASSERT_TRUE(proxy.setPendingValue(offset, 75.0));
    EXPECT_EQ(proxy.sourceCellData(offset).toDouble(), 75.0);
    EXPECT_TRUE(proxy.commitChanges());
    EXPECT_DOUBLE_EQ(lib.chanValue(idA, "E1", CC::ChanDipoleCentre).toDouble(), 75.0);
}
