/*
 * Checks that saving through the layout-form panels writes each edit and keeps every untouched
 * stored value exactly, including out-of-range azimuths and digits the boxes cannot show. It also
 * checks that channel panels shrink and hide, and times switching between recordings. Each save
 * test runs the same steps. The fixture writes a synthetic folder and loads it into the proxy
 * model. A PanelHost maps its panels onto that row, and the test edits through the panels.
 * submit() pushes the edits into the model, proxy.save() writes orvanta_recmeta.json, and
 * savedJson() or a fresh RecordingLoader load reads the file back.
 */
#include "ReceditorsFixture.h"

#include "common/ChannelDataCols.h"
#include "receditors/CsamtMagSelectMetaWidget.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

#include <cstdlib>

using namespace receditorstest;
namespace CC = ChannelDataCols;

namespace {

class MetadataSaveTest : public RecordingFixture {
protected:
    // Looks for the channel with this tag under "chans" first, then under "chconfig". Each key may
    // hold the array directly or an object whose "chans" member is the array. When no channel
    // matches, the result is an empty object, so a missing key later reads as 0 or false.
    static QJsonObject chanEntry(const QJsonObject& recmeta, const QString& tag) {
        for (const char* key : {"chans", "chconfig"}) {
            const QJsonValue holder = recmeta.value(key);
            // A value that is neither an array nor an object gives an empty object here, so the
            // list is empty and the key is skipped.
            const QJsonArray list = holder.isArray() ? holder.toArray() : holder.toObject().value("chans").toArray();
            for (const QJsonValue& v : list)
                if (v.toObject().value("tag").toString() == tag)
                    return v.toObject();
        }
        return {};
    }
};

} // namespace

TEST_F(MetadataSaveTest, SavingKeepsEveryValueTheUserDidNotEdit) {
    auto& r = recording("R", MT, 2);
    // Per the comment below, these are values beyond the limit the boxes would correct to, so a
    // save that round-tripped them through the widgets would change them.
    r.recmetaExtra["layout"]["E_Azimuth"] = 60.0;
    r.recmetaExtra["layout"]["H1_Azimuth"] = -70.0;
    r.channel("E1").length1 = 1500.0;
    const QModelIndex rec = load(r);
    const QString folder = qs(r.folderPath());
    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutFieldQC);
    // Selecting the row makes the mapper load every registered panel from this recording.
    host.mapper.setCurrentIndex(rec.row());
    // The boxes show what is stored, not the nearest limit.
    EXPECT_DOUBLE_EQ(host.elec->findChild<QDoubleSpinBox*>("eAzimuthSpinBox")->value(), 60.0);
    EXPECT_DOUBLE_EQ(host.mag->azimuthBox("H1")->value(), -70.0);
    EXPECT_DOUBLE_EQ(host.elec->getData("E1", ElecMetaWidget::DistPosKey).toDouble(), 1500.0);

    // Only E2's polarity and E3's negative length are edited, so every other value checked below
    // must come through the save unchanged.
    ASSERT_TRUE(host.elec->editValue("E2", ElecMetaWidget::PolarityKey, true));
    ASSERT_TRUE(host.elec->editValue("E3", ElecMetaWidget::DistNegKey, 12.5));
    // The mapper uses manual submit, so the edits reach the model only here; save() then writes
    // the model to disk and returns 0 on success.
    host.submit();
    ASSERT_EQ(proxy.save(rec), 0);

    QJsonObject saved = savedJson(folder);
    EXPECT_DOUBLE_EQ(saved["layout"].toObject()["E_Azimuth"].toDouble(), 60.0);
    EXPECT_DOUBLE_EQ(saved["layout"].toObject()["H1_Azimuth"].toDouble(), -70.0);
    EXPECT_DOUBLE_EQ(chanEntry(saved, "E1")["length1"].toDouble(), 1500.0);
    EXPECT_TRUE(chanEntry(saved, "E2")["polInv"].toBool());
    EXPECT_FALSE(chanEntry(saved, "E1")["polInv"].toBool());
    EXPECT_DOUBLE_EQ(chanEntry(saved, "E3")["length2"].toDouble(), 12.5);
    // The fixture gives sensors serial 1000 + input index; in an MT recording H2 sits at index 4 +
    // 1 = 5, so its serial is 1005.
    EXPECT_EQ(chanEntry(saved, "H2")["serial"].toInt(), 1005);

    // A fresh load of the folder holds the edits and the untouched values.
    RecordingModel reloaded;
    // The folder is loaded from disk into a separate model, so these checks see what the file
    // holds rather than the live model's cache.
    reloaded.insertRecs({RecordingLoader::populateRecItem(folder)});
    RecordingProxyModel view;
    view.setSourceModel(&reloaded);
    const QModelIndex again = view.index(0, 0);
    EXPECT_TRUE(view.chanData(again, "E2", CC::ChanPolarityInverted).toBool());
    EXPECT_DOUBLE_EQ(view.chanData(again, "E3", CC::ChanDipoleLengthNeg).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(view.chanData(again, "E1", CC::ChanDipoleLengthPos).toDouble(), 1500.0);
    // The layout's E_Azimuth comes back as the recording's E1Azimuth column.
    EXPECT_DOUBLE_EQ(again.siblingAtColumn(RecordingDataCol::E1Azimuth).data().toDouble(), 60.0);

    // An edit the user makes is stored as typed.
    host.elec->findChild<QDoubleSpinBox*>("eAzimuthSpinBox")->setValue(30.0);
    // A second round edits only the electric azimuth, so H1 must still hold its out-of-range -70.
    host.submit();
    ASSERT_EQ(proxy.save(rec), 0);
    saved = savedJson(folder);
    EXPECT_DOUBLE_EQ(saved["layout"].toObject()["E_Azimuth"].toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(saved["layout"].toObject()["H1_Azimuth"].toDouble(), -70.0);
}

TEST_F(MetadataSaveTest, SavingKeepsTheDigitsOfValuesTheUserDidNotEdit) {
    // More decimals than the boxes show (two).
    auto& r = recording("D", MT, 2);
    r.recmetaExtra["layout"]["E_Azimuth"] = 12.345;
    r.recmetaExtra["layout"]["H1_Azimuth"] = -7.777;
    r.channel("E1").length1 = 123.456;
    r.channel("E1").length2 = 0.125;
    const QModelIndex rec = load(r);
    const QString folder = qs(r.folderPath());
    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutFieldQC);
    host.mapper.setCurrentIndex(rec.row());

    // Save after an edit elsewhere, and after the form was reverted and the rows reloaded.
    ASSERT_TRUE(host.elec->editValue("E2", ElecMetaWidget::PolarityKey, true));
    host.submit();
    ASSERT_EQ(proxy.save(rec), 0);
    // Reverting the mapper and every panel and then reloading the rows rebuilds the widgets from
    // the model. The second save then starts from freshly loaded two-decimal boxes, which must not
    // replace the stored digits.
    host.mapper.revert();
    for (ChanMetaWidget* p : host.panels())
        p->revertChanges();
    host.mapper.refreshChanWidgets();
    ASSERT_TRUE(host.elec->editValue("E3", ElecMetaWidget::DistPosKey, 7.5));
    host.submit();
    ASSERT_EQ(proxy.save(rec), 0);

    const QJsonObject saved = savedJson(folder);
    // Exact equality rather than a tolerance: the stored digits must survive, not just a value
    // close to them.
    EXPECT_EQ(saved["layout"].toObject()["E_Azimuth"].toDouble(), 12.345);
    EXPECT_EQ(saved["layout"].toObject()["H1_Azimuth"].toDouble(), -7.777);
    EXPECT_EQ(chanEntry(saved, "E1")["length1"].toDouble(), 123.456);
    EXPECT_EQ(chanEntry(saved, "E1")["length2"].toDouble(), 0.125);
    EXPECT_TRUE(chanEntry(saved, "E2")["polInv"].toBool());
    EXPECT_EQ(chanEntry(saved, "E3")["length1"].toDouble(), 7.5);
    // The model row keeps the full value too, not only the file.
    EXPECT_EQ(rec.siblingAtColumn(RecordingDataCol::E1Azimuth).data().toDouble(), 12.345);

    // Edited boxes write what they show.
    host.elec->findChild<QDoubleSpinBox*>("eAzimuthSpinBox")->setValue(12.3);
    host.mag->azimuthBox("H1")->setValue(-7.5);
    ASSERT_TRUE(host.elec->editValue("E1", ElecMetaWidget::DistPosKey, 123.5));
    host.submit();
    ASSERT_EQ(proxy.save(rec), 0);
    const QJsonObject edited = savedJson(folder);
    EXPECT_EQ(edited["layout"].toObject()["E_Azimuth"].toDouble(), 12.3);
    EXPECT_EQ(edited["layout"].toObject()["H1_Azimuth"].toDouble(), -7.5);
    EXPECT_EQ(chanEntry(edited, "E1")["length1"].toDouble(), 123.5);
    // Editing E1's positive length leaves its negative length alone; 0.125 cannot be shown exactly
    // at two decimals, so any rewrite from the box would change it.
    EXPECT_EQ(chanEntry(edited, "E1")["length2"].toDouble(), 0.125);
}

TEST(ChanMetaWidgetResizeTest, EndsWhenTagsSortOutOfNumberOrder) {
    ElecMetaWidget elec;
    MagMetaWidget mag;
    CsamtElecMetaWidget csamt;
    CsamtMagSelectMetaWidget select;
    // Twelve rows give tags whose text order (E1, E10, E11, E12, E2, ...) differs from their
    // number order. resize must still finish and leave exactly the requested count.
    for (int i = 1; i <= 12; ++i) {
        elec.createRow(QStringLiteral("E%1").arg(i), i + 1);
        mag.createRow(QStringLiteral("H%1").arg(i), i);
        csamt.createRow(QStringLiteral("E%1").arg(i), i + 1);
        select.createRow(QStringLiteral("H%1").arg(i), i, false);
    }
    for (ChanMetaWidget* p : std::initializer_list<ChanMetaWidget*>{&elec, &mag, &csamt, &select}) {
        p->resize(2);
        EXPECT_EQ(p->tags().size(), 2) << p->metaObject()->className();
        p->resize(0);
        EXPECT_TRUE(p->tags().isEmpty()) << p->metaObject()->className();
        // Shrinking to zero rows also hides the panel.
        EXPECT_TRUE(p->isHidden());
    }
}

TEST_F(MetadataSaveTest, RecordingSwitchTimeAndScreenshots) {
    const QModelIndex a = load(recording("A"));
    const QModelIndex b = load(recording("B", MT, 2));
    auto& c = recording("C", CSAMT);
    // One channel is switched off so the CSAMT screenshot shows a disabled input.
    c.channel("E2").on = false;
    const QModelIndex csamt = load(c);
    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutProjectLibrary);
    host.area.show();
    // The area is shown and exposed first so that each switch also pays for layout and painting.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.area));
    host.mapper.setCurrentIndex(a.row());
    QElapsedTimer timer;
    timer.start();
    const int switches = 10;
    // The row starts on a, and even steps go to b, so every one of the ten calls changes the row
    // and causes a full load.
    for (int i = 0; i < switches; ++i)
        host.mapper.setCurrentIndex((i % 2 ? a : b).row());
    // MT recordings have E1–E4 and H1–H3, seven channels, matching the printed text.
    std::printf("[ metadata ] a switch between MT recordings of seven channels takes %.1f ms\n",
                static_cast<double>(timer.elapsed()) / switches);

    // Pictures to look at: ORV_SCREENSHOT_DIR=<folder> under a real display.
    const char* dir = std::getenv("ORV_SCREENSHOT_DIR");
    // Without the variable, the test ends after the timing.
    if (!dir)
        return;
    for (const auto& shot : {std::make_pair(a, "receditors_mt.png"), std::make_pair(csamt, "receditors_csamt.png")}) {
        host.mapper.setCurrentIndex(shot.first.row());
        // The short wait lets pending layout and paint events run before the grab.
        QTest::qWait(100);
        EXPECT_TRUE(host.area.grab().save(QDir(dir).filePath(shot.second)));
    }
}
