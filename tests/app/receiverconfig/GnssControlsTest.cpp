// GNSS options: the boxes show the bound configuration and write their state back into it.
#include "receiverconfig/GnssControls.h"

#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"

#include <QCheckBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {
std::unique_ptr<ConfigTreeModel> configurationWith(int gps, int beidou, int galileo) {
    QSettings().remove("ConfigModel");
    auto model = std::make_unique<ConfigTreeModel>();
    model->saveOnDestroy = false;
    model->setData(model->getMetaIndex(ConfigMetaItem::GnssGps), gps);
    model->setData(model->getMetaIndex(ConfigMetaItem::GnssBeiDou), beidou);
    model->setData(model->getMetaIndex(ConfigMetaItem::GnssGalileo), galileo);
    return model;
}

int meta(ConfigTreeModel& model, int column) {
    return configValueToInt(model.data(model.getMetaIndex(column)));
}

QCheckBox* box(GnssControls& controls, const char* name) {
    return controls.findChild<QCheckBox*>(name);
}
} // namespace

TEST(GnssControlsTest, BoxesShowTheConfigurationAndOnlyChangedBoxesWriteBack) {
    GnssControls controls;
    ASSERT_NE(box(controls, "gps_chk"), nullptr);
    // With no model bound, the GPS box starts disabled yet checked, so its initial state does not
    // come from any configuration.
    EXPECT_FALSE(box(controls, "gps_chk")->isEnabled());
    EXPECT_TRUE(box(controls, "gps_chk")->isChecked());

    auto first = configurationWith(1, 1, 0);
    // Binding fills each box from its column: 1 checks it and 0 leaves it unchecked, giving GPS
    // and BeiDou checked and Galileo unchecked here.
    controls.setModel(first.get());
    EXPECT_TRUE(box(controls, "gps_chk")->isChecked());
    EXPECT_TRUE(box(controls, "beidou_chk")->isChecked());
    EXPECT_FALSE(box(controls, "galileo_chk")->isChecked());

    // A value other than 1 shows unchecked; it is rewritten as 0 only when the box changes.
    auto second = configurationWith(0, 2, 2);
    // Rebinding to a second model refreshes the boxes. GPS goes from checked to unchecked and
    // BeiDou (2) from checked to unchecked, so both write 0. Galileo (2) was already unchecked, so
    // nothing is written and it stays 2.
    controls.setModel(second.get());
    EXPECT_FALSE(box(controls, "gps_chk")->isChecked());
    EXPECT_FALSE(box(controls, "beidou_chk")->isChecked());
    EXPECT_FALSE(box(controls, "galileo_chk")->isChecked());
    // These three checks show the rule traced above: only the boxes whose state flipped rewrote
    // their column.
    EXPECT_EQ(meta(*second, ConfigMetaItem::GnssGps), 0);
    EXPECT_EQ(meta(*second, ConfigMetaItem::GnssBeiDou), 0);
    EXPECT_EQ(meta(*second, ConfigMetaItem::GnssGalileo), 2);
    // The write-back goes only to the model bound now; the first model keeps its BeiDou value of
    // 1.
    EXPECT_EQ(meta(*first, ConfigMetaItem::GnssBeiDou), 1);

    // The user's clicks write 1 and 0.
    QTest::mouseClick(box(controls, "galileo_chk"), Qt::LeftButton);
    // Galileo's stored 2 first becomes 1 on the checking click, then 0 on the unchecking click.
    EXPECT_EQ(meta(*second, ConfigMetaItem::GnssGalileo), 1);
    QTest::mouseClick(box(controls, "galileo_chk"), Qt::LeftButton);
    EXPECT_EQ(meta(*second, ConfigMetaItem::GnssGalileo), 0);
    // A disabled box cannot be checked again.
    QTest::mouseClick(box(controls, "gps_chk"), Qt::LeftButton);
    EXPECT_FALSE(box(controls, "gps_chk")->isChecked());

    // QZSS has no box but can be switched.
    controls.setGNSSValue(ConfigMetaItem::GnssQzss, 0);
    // setGNSSValue writes straight into the bound model's column, so the second model receives
    // both QZSS values in turn.
    EXPECT_EQ(meta(*second, ConfigMetaItem::GnssQzss), 0);
    controls.setGNSSValue(ConfigMetaItem::GnssQzss, 1);
    EXPECT_EQ(meta(*second, ConfigMetaItem::GnssQzss), 1);

    // The screenshot is taken only when the environment variable names a folder. A separate widget
    // bound to the first model is grabbed, after waiting until it is exposed so the grab holds a
    // painted window.
    if (const QByteArray shots = qgetenv("ORV_SCREENSHOT_DIR"); !shots.isEmpty()) {
        GnssControls shown;
        shown.setModel(first.get());
        shown.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown));
        shown.grab().save(QString::fromLocal8Bit(shots) + "/gnss_controls.png");
    }
}

TEST(GnssControlsTest, WithoutAModelOnlyTheBoxChanges) {
    auto model = configurationWith(1, 0, 0);
    // The spy listens to ConfigTreeModel's parameterless dataChanged overload and counts any
    // change the model reports.
    QSignalSpy changes(model.get(), qOverload<>(&ConfigTreeModel::dataChanged));
    GnssControls controls;
    box(controls, "galileo_chk")->setChecked(true);
    controls.setGNSSValue(ConfigMetaItem::GnssQzss, 0);
    // Checking a box, setting QZSS and loading settings all run here without a bound model; the
    // next lines show the model saw none of it.
    controls.loadSettings();
    EXPECT_TRUE(box(controls, "galileo_chk")->isChecked());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(meta(*model, ConfigMetaItem::GnssGalileo), 0);

    // Binding shows the model's value, and the changed box writes it back unchanged.
    controls.setModel(model.get());
    // The model's Galileo 0 unchecks the box, which was checked, so the flip writes 0 and the
    // stored value does not change.
    EXPECT_FALSE(box(controls, "galileo_chk")->isChecked());
    EXPECT_EQ(meta(*model, ConfigMetaItem::GnssGalileo), 0);
}
