/*
 * Tests the electric-channel panel: rows sorted by tag whatever the stored channel order,
 * dipole-distance validation for each layout, switched-off and White Noise rows, the external
 * filter list and the info button. Each test loads a recording, hosts the panels in a PanelHost
 * and moves the host's mapper to the recording's row, which fills the panel. The same host is
 * reused when the mapper moves to a recording of another kind.
 */
#include "ReceditorsFixture.h"

#include "common/ChannelDataCols.h"

#include "vtlib/dsp/ExternalFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QToolButton>
#include <QToolTip>

using namespace receditorstest;
namespace CC = ChannelDataCols;

namespace {

class ElecMetaWidgetTest : public RecordingFixture {
protected:
    // An MT recording whose channel map lists E4, E2, E1, E3 in that order.
    QModelIndex shuffled(int layout = 0) {
        // Each stored channel gets a length of 10 m times its storage position plus one, so E4 =
        // 10, E2 = 20, E1 = 30 and E3 = 40, and a row's length shows which stored channel it came
        // from.
        auto& r = recording("S");
        const char* tags[] = {"E4", "E2", "E1", "E3"};
        for (int i = 0; i < 4; ++i) {
            r.channels[i].tag = tags[i];
            r.channels[i].length1 = 10.0 * (i + 1);
        }
        r.layoutType = layout;
        return load(r);
    }
    static int gridRowOf(QGridLayout* grid, QWidget* w) {
        int row = -1, col, rs, cs;
        grid->getItemPosition(grid->indexOf(w), &row, &col, &rs, &cs);
        return row;
    }
};

} // namespace

TEST_F(ElecMetaWidgetTest, RowsFollowTagOrderAndShowTheChannel) {
    const QModelIndex rec = shuffled();
    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutFieldQC);
    host.mapper.setCurrentIndex(rec.row());
    ElecMetaWidget* elec = host.elec;
    EXPECT_FALSE(elec->isHidden());
    // Tags come back sorted, not in the stored order E4, E2, E1, E3.
    ASSERT_EQ(elec->tags(), (QStringList{"E1", "E2", "E3", "E4"}));
    auto* grid = elec->findChild<QGridLayout*>("elecChannelsGrid");
    for (int i = 0; i < 4; ++i) {
        const QString tag = QStringLiteral("E%1").arg(i + 1);
        // The first tag's row sits at grid row 2, so E1 is at 2 and E4 is at 5.
        EXPECT_EQ(gridRowOf(grid, elec->row(tag)->widget(ElecMetaWidget::TagKey)), i + 2) << tag.toStdString();
    }
    // E1 was the third channel written: 30 m on its positive side.
    EXPECT_DOUBLE_EQ(elec->getData("E1", ElecMetaWidget::DistPosKey).toDouble(), 30.0);
    EXPECT_EQ(elec->getData("E1", ElecMetaWidget::TagKey).toString(), "E1");
    // An unknown tag gives an invalid value rather than a default.
    EXPECT_FALSE(elec->getData("E9", ElecMetaWidget::DistPosKey).isValid());
    EXPECT_FALSE(elec->getData("E1", 5).isValid()); // a separator line has no value

    auto* filters = elec->findChild<QComboBox*>("externalFilterCombo");
    QStringList names;
    for (int i = 0; i < filters->count(); ++i)
        names << filters->itemText(i);
    // One item per row of the processing library's filter table; the index is the stored type.
    QStringList table;
    // The combo's items must match the library's filter table name for name and in order, so a
    // combo index can be stored as the filter type.
    for (const auto& f : ExternalFilter::filterArray)
        table << QString::fromLatin1(f.name);
    EXPECT_EQ(names, table);
    EXPECT_EQ(names.size(), 4);
    EXPECT_EQ(names.first(), "None");
    // The info button is hidden for the default layout.
    EXPECT_TRUE(elec->infoButton()->isHidden());

    // The panel serves MT recordings only.
    const QModelIndex csamt = load(recording("C", CSAMT));
    // Moving to a CSAMT recording hides the panel and empties its tag list.
    host.mapper.setCurrentIndex(csamt.row());
    EXPECT_TRUE(elec->isHidden());
    EXPECT_TRUE(elec->tags().isEmpty());
}

// In the cases, White Noise accepts any distances, while both the orthogonal and parallel layouts
// reject only the case where both sides are zero.
TEST_F(ElecMetaWidgetTest, ValidatesTheDistancesTheEditorsShow) {
    const QModelIndex rec = shuffled();
    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutFieldQC);
    host.mapper.setCurrentIndex(rec.row());
    ElecMetaWidget* elec = host.elec;
    const struct {
        double pos, neg;
        bool orthogonal, parallel, whiteNoise;
    } cases[] = {
        {0, 0, false, false, true},
        {0, 5, true, true, true},
        {5, 0, true, true, true},
    };
    for (const auto& c : cases) {
        // Both distances are set in every case, so no case depends on the values left by the one
        // before it.
        elec->editValue("E2", ElecMetaWidget::DistPosKey, c.pos);
        elec->editValue("E2", ElecMetaWidget::DistNegKey, c.neg);
        EXPECT_EQ(elec->validateELines(LAYOUT_ORTHOGONAL), c.orthogonal) << c.pos << " " << c.neg;
        EXPECT_EQ(elec->validateELines(LAYOUT_PARALLEL), c.parallel) << c.pos << " " << c.neg;
        EXPECT_EQ(elec->validateELines(LAYOUT_WHITE_NOISE), c.whiteNoise) << c.pos << " " << c.neg;
    }
    // A switched-off row never fails: its boxes are disabled.
    elec->editValue("E2", ElecMetaWidget::DistPosKey, 0.0);
    // Both distances of E2 are now zero, which fails the orthogonal layout in the first case;
    // disabling the row makes validation pass anyway.
    elec->row("E2")->setEnabled(false);
    EXPECT_TRUE(elec->validateELines(LAYOUT_ORTHOGONAL));
}

TEST_F(ElecMetaWidgetTest, SwitchedOffAndWhiteNoiseRows) {
    auto& r = recording("W");
    // Layout type 2 is the White Noise layout this test expects.
    r.layoutType = 2;
    r.channel("E3").on = false;
    const QModelIndex rec = load(r);
    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutFieldQC);
    host.area.show();
    host.mapper.setCurrentIndex(rec.row());
    ElecMetaWidget* elec = host.elec;
    const auto e3 = elec->row("E3");
    EXPECT_FALSE(e3->isEnabled());
    // Key 6 of a switched-off row shows "N/A", and its distance reads 0.
    EXPECT_EQ(e3->value(6).toString(), "N/A");
    EXPECT_EQ(e3->value(ElecMetaWidget::DistPosKey).toDouble(), 0.0);
    // White Noise: the distance boxes are locked, so even zero distances pass.
    elec->row("E1")->setValue(ElecMetaWidget::DistPosKey, 0.0);
    elec->row("E1")->setValue(ElecMetaWidget::DistNegKey, 0.0);
    EXPECT_FALSE(elec->row("E1")->widget(ElecMetaWidget::DistPosKey)->isEnabled());
    EXPECT_TRUE(elec->validateELines(LAYOUT_ORTHOGONAL));

    QToolButton* info = elec->infoButton();
    EXPECT_FALSE(info->isHidden());
    EXPECT_TRUE(info->isEnabled());
    EXPECT_FALSE(info->icon().isNull());
    // Clicking the info button shows the tooltip, which is then hidden so it does not carry into
    // later tests.
    info->click();
    EXPECT_EQ(QToolTip::text(), "Dipole length is set to 100 m during White Noise processing.");
    QToolTip::hideText();
}
