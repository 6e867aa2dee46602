/*
 * Tests RecordingDataWidgetMapper's row switching and refresh. ProbePanel fakes record every load
 * on a small QStandardItemModel, and real panels come from the fixture. A row change must emit
 * beginIndexChange once and load each panel once, in registration order. Invalid rows and rows
 * past the end are also covered. refreshChanWidgets must reload the same row with panel signals
 * blocked, dropping typed edits without announcing them.
 */
#include "ReceditorsFixture.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>

using namespace receditorstest;

namespace {

// Records every load it is asked for, and the value a registered sibling showed at that time.
class ProbePanel : public MetadataWidgetInterface {
public:
    // order is shared by both probes, so it records the sequence across panels.
    explicit ProbePanel(QList<int>* order, int id) : order(order), id(id) {}
    void loadRecordingData(const QModelIndex& recording) override {
        loads << recording;
        *order << id;
        // Records whether the mapper blocked this panel's signals during the load.
        signalsBlockedAtLoad << signalsBlocked();
    }
    QList<QPersistentModelIndex> loads;
    QList<bool> signalsBlockedAtLoad;
    QList<int>* order;
    int id;
};

struct MapperScene {
    // Three rows with station names in column 1, the column the line edit is bound to.
    MapperScene() : model(3, 2) {
        for (int r = 0; r < 3; ++r)
            model.setData(model.index(r, 1), QStringLiteral("station %1").arg(r));
        mapper.setModel(&model);
        mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        mapper.addMapping(&edit, 1);
        mapper.panels << &first << &second;
    }
    QStandardItemModel model;
    QList<int> order;
    ProbePanel first{&order, 1};
    ProbePanel second{&order, 2};
    QLineEdit edit;
    RecordingDataWidgetMapper mapper;
};

} // namespace

TEST(RecordingDataWidgetMapperTest, RowChangesLoadThePanelsInOrderOnce) {
    MapperScene s;
    QSignalSpy begin(&s.mapper, &RecordingDataWidgetMapper::beginIndexChange);
    QSignalSpy changed(&s.mapper, &QDataWidgetMapper::currentIndexChanged);

    s.mapper.setCurrentIndex(1);
    // Setting the same row again must cause no second load and no second signal.
    s.mapper.setCurrentIndex(1);
    EXPECT_EQ(begin.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(s.first.loads.size(), 1);
    EXPECT_EQ(s.first.loads[0], s.model.index(1, 0));
    EXPECT_EQ(s.order, (QList<int>{1, 2}));
    EXPECT_EQ(s.edit.text(), "station 1");

    // No recording: the panels get an invalid index and the owner still hears of it.
    s.mapper.setCurrentIndex(-1);
    EXPECT_EQ(begin.count(), 2);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().first().toInt(), -1);
    EXPECT_FALSE(s.second.loads.last().isValid());

    // Past the last row: panels cleared, the base stays where it was and says nothing.
    s.mapper.setCurrentIndex(2);
    changed.clear();
    s.mapper.toNextIndex();
    // From the last row (2), the next step reports row 3. The panels get an invalid index, and the
    // base class emits nothing.
    EXPECT_EQ(s.mapper.row(), 3);
    EXPECT_FALSE(s.first.loads.last().isValid());
    EXPECT_TRUE(changed.isEmpty());
    s.mapper.toPreviousIndex();
    // Stepping back to row 2 loads it and emits the change again.
    EXPECT_EQ(s.first.loads.last(), s.model.index(2, 0));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().first().toInt(), 2);
}

TEST(RecordingDataWidgetMapperTest, RefreshReloadsSilentlyAndDropsPendingEdits) {
    MapperScene s;
    s.mapper.setCurrentIndex(0);
    QSignalSpy begin(&s.mapper, &RecordingDataWidgetMapper::beginIndexChange);
    s.edit.setText("typed");
    s.mapper.refreshChanWidgets();
    EXPECT_EQ(begin.count(), 0);
    ASSERT_EQ(s.first.loads.size(), 2);
    EXPECT_EQ(s.first.loads.last(), s.model.index(0, 0));
    // The first load ran with signals on and the refresh load with them blocked; afterwards they
    // are on again.
    EXPECT_EQ(s.first.signalsBlockedAtLoad, (QList<bool>{false, true}));
    EXPECT_FALSE(s.first.signalsBlocked());
    // The typed text is replaced by the stored value.
    EXPECT_EQ(s.edit.text(), "station 0");
}

class RecordingDataWidgetMapperPanelsTest : public RecordingFixture {};

TEST_F(RecordingDataWidgetMapperPanelsTest, RefreshDropsAPanelEditWithoutAnnouncingIt) {
    const QModelIndex rec = load(recording("A"));
    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutFieldQC);
    host.mapper.setCurrentIndex(rec.row());
    QSignalSpy elecChanged(host.elec, &ChanMetaWidget::dataChanged);
    QSignalSpy magChanged(host.mag, &ChanMetaWidget::dataChanged);
    // The edit emits dataChanged once; the refresh must not emit it again.
    ASSERT_TRUE(host.elec->editValue("E1", ElecMetaWidget::DistPosKey, 77.0));
    EXPECT_EQ(elecChanged.count(), 1);
    host.mapper.refreshChanWidgets();
    // The fixture stored 10 for E1, so the refresh restores it.
    EXPECT_EQ(host.elec->getData("E1", ElecMetaWidget::DistPosKey).toDouble(), 10.0);
    EXPECT_EQ(elecChanged.count(), 1);
    EXPECT_EQ(magChanged.count(), 0);
    host.submit();
    // The dropped edit never reaches the model.
    EXPECT_EQ(proxy.chanData(rec, "E1", ChannelDataCols::ChanDipoleLengthPos).toDouble(), 10.0);
}
