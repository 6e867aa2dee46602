/*
 * Exercises Timeline, the graphics view that lays recording bars out in receiver rows along a time
 * axis, against a real RecordingModel holding four MT recordings with one E channel each. The
 * fixture clears stored Timeline settings before each test and resets the static group-name prompt
 * after it. Tests build a 900x200 timeline, append properties through appendNewItem, then call
 * reconstructTimeline to lay out bars, rows and ticks. Checks then read the scene, QSettings,
 * emitted signals and built context menus. Many tests show the widget and wait for it to be
 * exposed, because fitting and resizing need a real viewport size.
 */
#include "recordings/Timeline.h"

#include "RowFixtures.h"
#include "calibration/CalibrationModel.h"
#include "filters/FilterModel.h"
#include "filters/RecordingFilterLayer.h"
#include "filters/RecordingFilterModel.h"
#include "filters/RecordingFilterProxyModel.h"
#include "recordings/MtRecordingDataItem.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/TimelineItem.h"
#include "support/CalFixtures.h"
#include "support/SyntheticBytes.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace RC = RecordingDataCol;

namespace {

// Every record starts at 08:00 UTC plus its day offset, so on day 0 the bar begins 8 * 3600
// seconds into the axis.
const QDateTime T0(QDate(2021, 6, 1), QTime(8, 0), Qt::UTC);

// A library of recordings whose bars the timeline shows; ids sort receiver by receiver.
class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Scale and scroll position are stored under Timeline/<group>. Removing the branch makes
        // each test start with no kept scale.
        QSettings().remove("Timeline");
        for (const QString id : {"100_a", "100_b", "200_a", "300_a"}) {
            auto* rec = new MtRecordingDataItem();
            rec->setData(RC::UniqueID, id);
            rowtest::addChannel(*rec, "E1");
            items << rec;
        }
        // Inserted before any props() call, because sourceIndex is looked up by id in this model.
        ASSERT_TRUE(model.insertRecs(items));
    }
    // The prompt is static, so a replacement set by one test would carry over into the next
    // without this reset.
    void TearDown() override { Timeline::setGroupNamePrompt(nullptr); }

    TimelineItemProperties props(const QString& id, int day, int hours = 6) const {
        TimelineItemProperties p;
        p.sourceIndex = model.recIndex(id);
        p.uuid = id;
        p.primaryText = "ST " + id;
        // The receiver is the id's first three characters, so 100_a and 100_b share a row.
        p.instrumentId = id.left(3);
        p.startTime = T0.addDays(day);
        p.stopTime = p.startTime.addSecs(hours * 3600);
        p.brush = QBrush(QColor(0, 160, 0));
        p.timeZone = QTimeZone::utc();
        p.receiverType = RECEIVER_KVR4M;
        p.recordingType = REC_TYPE_MT;
        return p;
    }
    std::unique_ptr<Timeline> timeline(const QString& group = "P1RecordingLibrary", CalibrationModel* cal = nullptr) {
        // The group name selects the settings branch the timeline reads its kept scale from and
        // writes it to.
        auto t = std::make_unique<Timeline>(nullptr, group, cal);
        t->resize(900, 200);
        return t;
    }
    void fill(Timeline& t, QList<TimelineItemProperties> records = {}) {
        if (records.isEmpty())
            records = {props("100_a", 0), props("100_b", 2), props("200_a", 1), props("300_a", 3)};
        for (const auto& p : records)
            t.appendNewItem(p);
        t.reconstructTimeline();
    }
    static QStringList selectedIds(const Timeline& t) {
        // Sorted so comparisons do not depend on the order the selection is reported in.
        QStringList ids = t.getSelectedItemsByID();
        ids.sort();
        return ids;
    }

    QList<RecordingDataItem*> items;
    RecordingModel model;
    orvtest::TempDir dir{"orv_timeline"};
};

} // namespace

TEST_F(TimelineTest, BuildsBarsRowsAndTicksFromTheRecords) {
    auto t = timeline();
    TimelineItemProperties empty;
    t->appendNewItem(empty); // no id: ignored
    fill(*t);
    EXPECT_EQ(t->records().size(), 4);
    // Four records on three receivers give three rows, and days 0 to 3 give a four-day axis.
    EXPECT_EQ(t->rowCountShown(), 3);
    EXPECT_EQ(t->dayCount(), 4);
    TimelineItem* a = t->bar("100_a");
    TimelineItem* b = t->bar("100_b");
    ASSERT_TRUE(a && b);
    // 70 is the axis' left margin and one scene unit is one second, so 08:00 lies 28800 units in.
    EXPECT_DOUBLE_EQ(a->rect().x(), 70.0 + 8 * 3600);
    EXPECT_DOUBLE_EQ(a->rect().width(), 6 * 3600.0);
    EXPECT_DOUBLE_EQ(a->rect().y(), b->rect().y()); // one row per receiver
    EXPECT_LT(a->rect().y(), t->bar("200_a")->rect().y());
    // The axis and its left margin at least; wider where a bar near an end needs room beside it.
    EXPECT_TRUE(t->sceneRect().contains(QRectF(0, 0, 4 * 86400 + 70, 4 * t->rowHeight())));
    EXPECT_EQ(t->sceneRect().height(), 4 * t->rowHeight());
    EXPECT_EQ(a->data(256).toString(), "100_a");
    EXPECT_EQ(t->shownTickLevel(), 0); // four days in view: day ticks
    EXPECT_EQ(t->shownHourStep(), 0);  // too close to label the hours

    // Hidden bars stay hidden after a rebuild, and the fit ignores them.
    t->setItemVisible("300_a", false);
    t->reconstructTimeline();
    EXPECT_FALSE(t->bar("300_a")->isVisible());
    t->recalculateScale(false);
    // After the fit, the bars' rectangle ends before the hidden day-3 bar begins, so the hidden
    // bar was left out.
    EXPECT_LT(t->barsRect().right(), t->bar("300_a")->rect().left());
}

TEST_F(TimelineTest, AnEmptyTimelineStaysHarmless) {
    auto t = timeline();
    t->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.get()));
    t->reconstructTimeline();
    // With no records the rebuild adds nothing. The operations below must each return without
    // adding items or changing the transform, and the scene rect falls back to the viewport size.
    EXPECT_TRUE(t->scene()->items().isEmpty());
    EXPECT_EQ(t->dayCount(), 0);
    t->resize(500, 150);
    QApplication::processEvents();
    t->updateTimeTicks();
    t->zoomInStep();
    t->zoomOutStep();
    t->fullView();
    t->recalculateScale(true);
    EXPECT_TRUE(t->transform().isIdentity());
    // -1 means no kept scale.
    EXPECT_DOUBLE_EQ(t->keptScale(), -1.0);
    EXPECT_EQ(t->sceneRect().size(), QSizeF(t->viewport()->size()));
    EXPECT_TRUE(t->scene()->items().isEmpty());
    QSignalSpy deletes(t.get(), &Timeline::deleteRequested);
    QTest::keyClick(t.get(), Qt::Key_Delete);
    QTest::keyClick(t.get(), Qt::Key_Right);
    // With no bars, Delete emits nothing. Compare the populated timeline below, where Delete
    // reports even an empty selection.
    EXPECT_EQ(deletes.count(), 0);
}

TEST_F(TimelineTest, FirstBarsInAShownEmptyTimelineAreFittedIntoView) {
    auto t = timeline();
    t->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.get()));
    t->reconstructTimeline();
    // Twenty minutes late in the day, as a first import brings them.
    const QDateTime start(QDate(2021, 6, 1), QTime(14, 30), Qt::UTC);
    QList<TimelineItemProperties> records = {props("100_a", 0), props("200_a", 0)};
    for (auto& p : records) {
        p.startTime = start;
        p.stopTime = start.addSecs(20 * 60);
    }
    fill(*t, records);
    QApplication::processEvents();
    for (const QString id : {"100_a", "200_a"}) {
        const QRect onScreen = t->mapFromScene(t->bar(id)->sceneBoundingRect()).boundingRect();
        EXPECT_TRUE(t->viewport()->rect().contains(onScreen)) << id.toStdString();
        // Each bar is more than half the viewport wide, so the view zoomed in to the twenty-minute
        // bars and did not just scroll to them.
        EXPECT_GT(onScreen.width(), t->viewport()->width() / 2) << id.toStdString();
    }
    // Fitting new bars does not turn their scale into a kept one.
    EXPECT_DOUBLE_EQ(t->keptScale(), -1.0);

    // The import's later recordings arrive one by one, hours after the first: fitted in as well.
    records.append(props("300_a", 0, 1));
    records.last().startTime = start.addSecs(5 * 3600);
    records.last().stopTime = start.addSecs(5 * 3600 + 20 * 60);
    fill(*t, records);
    QApplication::processEvents();
    for (const QString id : {"100_a", "300_a"}) {
        const QRect onScreen = t->mapFromScene(t->bar(id)->sceneBoundingRect()).boundingRect();
        EXPECT_TRUE(t->viewport()->rect().contains(onScreen)) << id.toStdString();
    }
    // With the later bar, five hours and twenty minutes are fitted in.
    EXPECT_GT(t->shownHourStep(), 0); // five hours over 900 pixels: hours labelled

    // A scale the user kept from an earlier session is not overruled by new bars: the first
    // bars of a reopened project, arriving after the view has its size, are shown at it.
    t.reset();
    // Set before construction, since the stored scale is read when the timeline is built.
    QSettings().setValue("Timeline/P1RecordingLibrary/TimelineScaling", 0.5);
    auto kept = timeline();
    kept->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(kept.get()));
    fill(*kept, records);
    // Both fills keep 0.5: bars appended to a view with a kept scale do not refit it.
    EXPECT_DOUBLE_EQ(kept->horizontalScale(), 0.5);
    EXPECT_DOUBLE_EQ(kept->keptScale(), 0.5);
    fill(*kept, records);
    EXPECT_DOUBLE_EQ(kept->horizontalScale(), 0.5);

    // One that would squeeze these bars, 5 h 20 min apart, into 2 pixels (another project's,
    // kept in the same place) gives way: they are fitted across most of the view.
    kept.reset();
    // 1e-4 pixels per second would put the 19200 seconds from the first start to the last stop
    // into about 2 pixels, so this stored scale is overruled.
    QSettings().setValue("Timeline/P1RecordingLibrary/TimelineScaling", 1e-4);
    auto sliver = timeline();
    sliver->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sliver.get()));
    fill(*sliver, records);
    QApplication::processEvents();
    const QRectF span = sliver->bar("100_a")->sceneBoundingRect().united(sliver->bar("300_a")->sceneBoundingRect());
    EXPECT_GT(sliver->mapFromScene(span).boundingRect().width(), sliver->viewport()->width() / 2);
}

TEST_F(TimelineTest, ZoomLimitsKeptScaleAndStoredSettings) {
    auto t = timeline();
    fill(*t);
    t->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.get()));
    // No stored scale: the first resize fits, the first step keeps the scale it reached.
    ASSERT_DOUBLE_EQ(t->keptScale(), -1.0);
    const double fitted = t->horizontalScale();
    EXPECT_GT(fitted, 0.0);
    t->zoomOutStep();
    // A zoom-out step divides the scale by 1.1 and keeps the result.
    EXPECT_NEAR(t->keptScale(), fitted / 1.1, 1e-12);
    t->resize(700, 200);
    QApplication::processEvents();
    // The kept scale survives a resize that would otherwise refit the bars.
    EXPECT_NEAR(t->horizontalScale(), fitted / 1.1, 1e-12);
    t->zoomInStep();
    // A zoom-in step multiplies by 1.1, so one step each way returns to the fitted scale.
    EXPECT_NEAR(t->keptScale(), fitted, 1e-12);

    // A full fit stores its scale and keeps it: a resize shows the full view again, not the zoom
    // from before it at the full view's scroll position.
    t->zoomInStep();
    t->fullView();
    const double full = t->horizontalScale();
    QSettings settings;
    // fullView stores both the scale and the horizontal scroll position under the group's key.
    EXPECT_DOUBLE_EQ(settings.value("Timeline/P1RecordingLibrary/TimelineScaling").toDouble(), full);
    EXPECT_TRUE(settings.contains("Timeline/P1RecordingLibrary/TimelineScrollingHBar"));
    t->resize(750, 200);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(t->horizontalScale(), full);

    // The whole scene in view: zoom-out off. At the limit: zoom-in off; a rebuild clamps.
    t->setTransform(QTransform::fromScale(1e-6, 1));
    t->updateTimeTicks();
    EXPECT_FALSE(t->zoomOutButton()->isEnabled());
    EXPECT_EQ(t->shownTickLevel(), 3);
    t->setTransform(QTransform::fromScale(250000, 1));
    // A scale of 250000 is past the limit. The rebuild clamps it to 100000, where zoom-in is no
    // longer enabled.
    t->reconstructTimeline();
    EXPECT_DOUBLE_EQ(t->horizontalScale(), 100000.0);
    EXPECT_FALSE(t->zoomInButton()->isEnabled());

    // Written at destruction, read at construction.
    t->setTransform(QTransform::fromScale(0.02, 1));
    // Destroying the timeline writes its current scale to the settings.
    t.reset();
    EXPECT_DOUBLE_EQ(QSettings().value("Timeline/P1RecordingLibrary/TimelineScaling").toDouble(), 0.02);
    auto again = timeline();
    EXPECT_DOUBLE_EQ(again->keptScale(), 0.02);
    auto other = timeline("P2RecordingLibrary");
    // Another group reads its own branch, which is unset here.
    EXPECT_DOUBLE_EQ(other->keptScale(), -1.0);
}

TEST_F(TimelineTest, ReceiverRowsGetTheirCalibrationIcon) {
    // A universal receiver calibration for serial 100 with receiver type 1 is written into the
    // calibration folder. The model then reports a default KVR4M calibration for serial 100.
    const QString calDir = QString::fromStdString(dir.subdir("_calibration"));
    calfix::UniversalFile rx;
    rx.instSerial = "100";
    rx.receiverType = 1;
    const QString file = QDir(calDir).absoluteFilePath("rx100.rxcal");
    orvtest::writeFileBytes(file.toStdString(), calfix::universalBytes(rx));
    CalibrationModel cal(calDir);
    cal.insertCals({file});
    ASSERT_TRUE(cal.defaultRxCalExists(RECEIVER_KVR4M, 100));

    auto t = timeline("P1RecordingLibrary", &cal);
    TimelineItemProperties jex = props("300_a", 3);
    // A JEX1 record gets no icon. A record of unknown receiver type still gets an icon with the
    // no-calibration tooltip, and its row label reads "Unknown - 200".
    jex.receiverType = RECEIVER_JEX1;
    TimelineItemProperties unknown = props("200_a", 1);
    unknown.receiverType = RECEIVER_UNKNOWN;
    fill(*t, {props("100_a", 0), unknown, jex});
    ASSERT_NE(t->calibrationIcon(100), nullptr);
    EXPECT_EQ(t->calibrationIcon(100)->toolTip(), "There is a calibration available for receiver 100");
    ASSERT_NE(t->calibrationIcon(200), nullptr);
    EXPECT_EQ(t->calibrationIcon(200)->toolTip(), "There are no calibrations available for receiver 200");
    EXPECT_EQ(t->calibrationIcon(300), nullptr); // transmitter-current recorder
    QStringList labels;
    for (QGraphicsItem* item : t->rowLabelGroup()->childItems())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
            labels << text->toPlainText();
    EXPECT_TRUE(labels.contains("Unknown - 200")) << qPrintable(labels.join('|'));

    // Removing the file refreshes only the row with an icon; unknown serials are skipped.
    QSignalSpy updated(&cal, &CalibrationModel::rxCalsUpdated);
    ASSERT_TRUE(cal.removeCalibration(file));
    ASSERT_EQ(updated.count(), 1);
    // The cache key of receiver 200's icon pixmap shows whether that row's icon was replaced.
    const qint64 before = t->calibrationIcon(200)->pixmap().cacheKey();
    // Connected so later calibration updates reach the timeline too. The direct call also passes
    // serial 999, which has no row.
    QObject::connect(&cal, &CalibrationModel::rxCalsUpdated, t.get(), &Timeline::refreshReceiverCalOptions);
    t->refreshReceiverCalOptions(updated.first().first().value<CalibrationModel::RxSerialList>() +
                                 CalibrationModel::RxSerialList{{999, UNIVERSAL_CAL_RX}});
    EXPECT_EQ(t->calibrationIcon(100)->toolTip(), "There are no calibrations available for receiver 100");
    EXPECT_EQ(t->calibrationIcon(200)->pixmap().cacheKey(), before);
}

TEST_F(TimelineTest, SelectionFromClicksKeysAndOutside) {
    auto t = timeline();
    fill(*t);
    t->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.get()));
    QSignalSpy selected(t.get(), &Timeline::itemSelected);
    QSignalSpy cleared(t.get(), &Timeline::selectionCleared);

    // The bar's centre is mapped from scene to viewport coordinates, where the click is delivered.
    const QPoint at = t->mapFromScene(t->bar("200_a")->rect().center());
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(selected.count(), 1);
    // The signal carries the model index of the clicked record.
    EXPECT_EQ(selected.first().first().value<QPersistentModelIndex>(), QPersistentModelIndex(model.recIndex("200_a")));

    // Two additions from outside: both selected, the last change reports no single selection.
    t->clearSelection();
    selected.clear();
    cleared.clear();
    t->setItemSelected("100_a", true, AddToSelection);
    t->setItemSelected("300_a", true, AddToSelection);
    EXPECT_EQ(selectedIds(*t), (QStringList{"100_a", "300_a"}));
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(cleared.count(), 1);

    // Right and Left walk the ids and stop at the ends.
    struct Step {
        Qt::Key key;
        QString expected;
    };
    t->clearSelection();
    // The walk goes in id order 100_a, 100_b, 200_a, 300_a. With nothing selected, Right picks the
    // first id; Left at the first and Right at the last leave the selection unchanged.
    for (const Step& s : {Step{Qt::Key_Right, "100_a"}, Step{Qt::Key_Right, "100_b"}, Step{Qt::Key_Left, "100_a"},
                          Step{Qt::Key_Left, "100_a"}, Step{Qt::Key_Right, "100_b"}, Step{Qt::Key_Right, "200_a"},
                          Step{Qt::Key_Right, "300_a"}, Step{Qt::Key_Right, "300_a"}}) {
        QTest::keyClick(t.get(), s.key);
        EXPECT_EQ(t->getSelectedItemsByID(), QStringList{s.expected});
    }
    t->clearSelection();
    // With nothing selected, Left picks the last id.
    QTest::keyClick(t.get(), Qt::Key_Left);
    EXPECT_EQ(t->getSelectedItemsByID(), QStringList{"300_a"});

    // Delete reports the selection, also when it is empty.
    QSignalSpy deletes(t.get(), &Timeline::deleteRequested);
    // With 300_a selected, Delete sends a one-element list. After clearing, it still emits, with
    // an empty list.
    QTest::keyClick(t.get(), Qt::Key_Delete);
    t->clearSelection();
    QTest::keyClick(t.get(), Qt::Key_Delete);
    ASSERT_EQ(deletes.count(), 2);
    EXPECT_EQ(deletes.at(0).first().value<QList<QPersistentModelIndex>>().size(), 1);
    EXPECT_TRUE(deletes.at(1).first().value<QList<QPersistentModelIndex>>().isEmpty());

    // From the map: several by index, nothing deselected first; hovering without a signal.
    QSignalSpy hovered(t.get(), &Timeline::itemHovered);
    // Takes model indexes and adds to the selection without clearing it first; the selection here
    // was already cleared above.
    t->multiSelectByIds({QPersistentModelIndex(model.recIndex("100_b")), QPersistentModelIndex(model.recIndex("200_a"))});
    EXPECT_EQ(selectedIds(*t), (QStringList{"100_b", "200_a"}));
    t->setItemHovered("100_a", true);
    // Hovering a second bar unhovers the first, so at most one bar is hovered, and these calls
    // emit no itemHovered.
    t->setItemHovered("100_b", true);
    EXPECT_EQ(t->hoveredItem(), t->bar("100_b"));
    EXPECT_FALSE(t->bar("100_a")->isHovered());
    t->setItemHovered("100_b", false);
    EXPECT_EQ(t->hoveredItem(), nullptr);
    EXPECT_EQ(hovered.count(), 0);
}

TEST_F(TimelineTest, ContextMenuAddsTheSelectionToGroups) {
    RecordingFilterModel filters(QString::fromStdString(dir.path()), nullptr);
    RecordingFilterProxyModel groups(GroupFilter, nullptr);
    groups.setSourceModel(&filters);
    // G's criterion lists 100_a and 200_a, plus x, which no record has.
    ASSERT_TRUE(groups.createFilterLayer("G", {FilterCriterion(1, RecordingData, 0, OneOf, QStringList{"100_a", "200_a", "x"})}, true));
    ASSERT_TRUE(groups.createFilterLayer("Empty", {}, true));

    auto t = timeline();
    fill(*t);
    QMenu none;
    EXPECT_FALSE(t->buildContextMenu(none)); // nothing hovered, no group model
    t->setItemSelected("100_a", true, AddToSelection);
    t->setItemSelected("100_b", true, AddToSelection);
    t->setItemSelected("200_a", true, AddToSelection);
    t->setItemHovered("100_a", true);
    EXPECT_FALSE(t->buildContextMenu(none)); // dialog timeline: no group model
    t->groupModel = &groups;
    // Failed builds leave the menu empty.
    EXPECT_TRUE(none.actions().isEmpty());

    // Returns the non-separator actions of the first entry's submenu: the groups, then "Add to new
    // group".
    auto entries = [](QMenu& menu) {
        QMenu* sub = menu.actions().first()->menu();
        QList<QAction*> list;
        for (QAction* a : sub->actions())
            if (!a->isSeparator())
                list << a;
        return list;
    };
    // Taken before the trigger, since the ids are written to the group in this order.
    const QStringList order = t->getSelectedItemsByID();
    {
        QMenu menu;
        ASSERT_TRUE(t->buildContextMenu(menu));
        EXPECT_EQ(menu.actions().first()->text(), "Add to group");
        EXPECT_EQ(menu.actions().last()->text(), "Export Recording");
        EXPECT_EQ(menu.actions().size(), 2); // hovered bar is not CSAMT: no icon entry
        const QList<QAction*> list = entries(menu);
        ASSERT_EQ(list.size(), 3);
        EXPECT_EQ(list[0]->text(), "G");
        EXPECT_FALSE(list[0]->isChecked()); // two of three selected are members
        EXPECT_EQ(list[2]->text(), "Add to new group");
        list[0]->trigger();
    }
    const QModelIndex g = groups.index(1, FilterModel::FirstCriterionColumn);
    // The criterion becomes the selected ids in selection order followed by the remaining member
    // x, with 100_a and 200_a listed once each.
    EXPECT_EQ(g.data().value<FilterCriterion>().primaryEvaluand.toStringList(), order + QStringList{"x"});
    {
        QMenu menu;
        ASSERT_TRUE(t->buildContextMenu(menu));
        // All three selected records are now members, so G is checked.
        EXPECT_TRUE(entries(menu)[0]->isChecked());
        // The empty group takes two recordings with a complete criterion.
        t->clearSelection();
        t->setItemSelected("100_b", true, AddToSelection);
        t->setItemSelected("300_a", true, AddToSelection);
        // entries[1] is the "Empty" group. The selection changed after the menu was built, and the
        // action still adds the selection current when it fires.
        entries(menu)[1]->trigger();
    }
    // The layer is read back and applied through a RecordingProxyModel to see which recordings it
    // now admits.
    RecordingFilterLayer* empty = groups.index(2, FilterModel::LayerColumn).data().value<RecordingFilterLayer*>();
    ASSERT_NE(empty, nullptr);
    RecordingProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilter(empty);
    QStringList shown;
    for (int r = 0; r < proxy.rowCount(); ++r)
        shown << proxy.index(r, 0).data().toString();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"100_b", "300_a"}));

    // A new group through the name prompt; a cancelled prompt adds nothing.
    Timeline::setGroupNamePrompt([](QWidget*, QString&) { return false; });
    t->addSelectionToNewGroup();
    // The cancelled prompt leaves the count at three groups.
    EXPECT_EQ(groups.rowCount(), 3);
    Timeline::setGroupNamePrompt([](QWidget*, QString& name) {
        name = "Picked";
        return true;
    });
    {
        QMenu menu;
        ASSERT_TRUE(t->buildContextMenu(menu));
        entries(menu).last()->trigger();
    }
    ASSERT_EQ(groups.rowCount(), 4);
    EXPECT_EQ(groups.index(3, 0).data().toString(), "Picked");
    const FilterCriterion picked = groups.index(3, FilterModel::FirstCriterionColumn).data().value<FilterCriterion>();
    // The new group's criterion is a OneOf list of the two selected ids, in getSelectedItemsByID
    // order.
    EXPECT_EQ(picked, FilterCriterion(1, RecordingData, 0, OneOf, QVariantList{t->getSelectedItemsByID()[0], t->getSelectedItemsByID()[1]}));

    // Nothing selected: no menu.
    t->clearSelection();
    QMenu menu;
    EXPECT_FALSE(t->buildContextMenu(menu));
}

TEST_F(TimelineTest, ShowReceiverIconIsCheckedOnlyForUnmixedCsamtSelections) {
    RecordingFilterModel filters(QString::fromStdString(dir.path()), nullptr);
    RecordingFilterProxyModel groups(GroupFilter, nullptr);
    groups.setSourceModel(&filters);
    auto t = timeline();
    t->groupModel = &groups;
    QList<TimelineItemProperties> records;
    for (const QString id : {"100_a", "100_b", "200_a"}) {
        TimelineItemProperties p = props(id, 0);
        // All records are CSAMT, so the hovered bar qualifies for the "Show Receiver Icon" entry
        // that the earlier menu lacked.
        p.recordingType = REC_TYPE_CSAMT;
        records << p;
    }
    fill(*t, records);
    QSignalSpy icon(t.get(), &Timeline::showReceiverIcon);
    auto iconAction = [&]() -> QAction* {
        // Each call builds a fresh menu parented to the timeline, so the check state reflects the
        // sites set just before.
        auto* menu = new QMenu(t.get());
        if (!t->buildContextMenu(*menu))
            return nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == "Show Receiver Icon")
                return a;
        return nullptr;
    };
    t->setItemSelected("100_a", true, AddToSelection);
    t->setItemSelected("100_b", true, AddToSelection);
    t->setItemHovered("100_a", true);
    struct Case {
        QList<QString> sites;
        bool checked;
    };
    // The entry is checked only when every selected id is a site: one of the two gives unchecked,
    // both give checked, and none gives unchecked.
    for (const Case& c : {Case{{"100_a"}, false}, Case{{"100_a", "100_b"}, true}, Case{{}, false}, Case{{"100_b"}, false}}) {
        t->setCsamtSites(c.sites);
        QAction* a = iconAction();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->isChecked(), c.checked) << qPrintable(QStringList(c.sites).join(','));
    }
    // Triggering the entry emits showReceiverIcon once.
    iconAction()->trigger();
    EXPECT_EQ(icon.count(), 1);
}

TEST_F(TimelineTest, DroppedFoldersAreReported) {
    auto t = timeline();
    const QString a = QString::fromStdString(dir.subdir("recA"));
    const QString b = QString::fromStdString(dir.subdir("recB"));
    const QString file = QDir(QString::fromStdString(dir.path())).absoluteFilePath("notes.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QMimeData data;
    // Two folders and a file are dropped. Only the folders are reported, in drop order.
    data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(file), QUrl::fromLocalFile(b)});
    QSignalSpy dropped(t.get(), &Timeline::folderListDropped);
    t->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.get()));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t->viewport(), &enter);
    // The enter event must be accepted before the view takes the drop that follows.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t->viewport(), &drop);
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.first().first().toStringList(), (QStringList{a, b}));
}
