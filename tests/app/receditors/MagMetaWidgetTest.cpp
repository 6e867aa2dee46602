/*
 * Tests the magnetic-channel panel: its grid of channel rows in groups of three with an azimuth
 * line after each group, the azimuth rules for CSAMT and MT, the calibration buttons, and reading,
 * editing and submitting sensor values. withMagnetics trims a recording's H channels to a chosen
 * set before loading it. The gridRow helpers find the grid row of a widget or of a line layout
 * nested in the grid. Each test moves a PanelHost's mapper to the row, which fills the panel.
 */
#include "ReceditorsFixture.h"

#include "common/ChannelDataCols.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

#include <algorithm>

using namespace receditorstest;
namespace CC = ChannelDataCols;

namespace {

class MagMetaWidgetTest : public RecordingFixture {
protected:
    // A recording of the kind with only the magnetic channels named.
    QModelIndex withMagnetics(const std::string& station, Kind kind, const std::vector<std::string>& keep) {
        auto& r = recording(station, kind);
        // Only channels whose tag starts with 'H' and that are missing from the keep list are
        // removed; erase returns the next iterator, so the loop advances only when nothing was
        // erased.
        for (auto it = r.channels.begin(); it != r.channels.end();) {
            const bool magnetic = it->tag[0] == 'H';
            if (magnetic && std::find(keep.begin(), keep.end(), it->tag) == keep.end())
                it = r.channels.erase(it);
            else
                ++it;
        }
        return load(r);
    }
    static int gridRow(QGridLayout* grid, QLayoutItem* item) {
        int row = -1, col, rs, cs;
        const int i = grid->indexOf(item);
        // An item that is not in the grid gives -1 instead of a position.
        if (i < 0)
            return -1;
        grid->getItemPosition(i, &row, &col, &rs, &cs);
        return row;
    }
    static int gridRow(QGridLayout* grid, QWidget* w) { return gridRow(grid, grid->itemAt(grid->indexOf(w))); }
    // The icons are compared by their 16×16 images, since QIcon has no equality operator.
    static bool sameIcon(const QIcon& a, const char* path) {
        return a.pixmap(16, 16).toImage() == QIcon(QString::fromLatin1(path)).pixmap(16, 16).toImage();
    }
};

} // namespace

TEST_F(MagMetaWidgetTest, GroupsOfThreeWithTheirAzimuthLines) {
    struct Case {
        const char* name;
        Kind kind;
        std::vector<std::string> tags;
        std::vector<int> rows;         // grid rows of the channel rows, in tag order
        std::vector<int> azimuthRows;  // grid rows of the azimuth lines H1, H4
        std::vector<int> azimuthCols;  // their recording columns
        int sourceRow;                 // grid row of the magnetic-source line, -1 none
    };
    const Case cases[] = {
        {"CSAMT H1-H3", CSAMT, {"H1", "H2", "H3"}, {1, 2, 3}, {4}, {48}, 5},
        {"MT H1-H6", MT6H, {"H1", "H2", "H3", "H4", "H5", "H6"}, {1, 2, 3, 5, 6, 7}, {4, 8}, {48, 49}, -1},
        {"MT H1, H2", MT6H, {"H1", "H2"}, {1, 2}, {3}, {48}, -1},
        {"MT H1-H4", MT6H, {"H1", "H2", "H3", "H4"}, {1, 2, 3, 5}, {4, 6}, {48, 49}, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QModelIndex rec = withMagnetics("G" + std::to_string(n++), c.kind, c.tags);
        PanelHost host(&proxy, &sensorProxy, nullptr, LayoutProjectLibrary);
        host.mapper.setCurrentIndex(rec.row());
        MagMetaWidget* mag = host.mag;
        auto* grid = mag->findChild<QGridLayout*>("magChannelsGrid");
        EXPECT_FALSE(mag->isHidden());
        const QStringList tags = mag->tags();
        ASSERT_EQ(tags.size(), static_cast<int>(c.rows.size()));
        for (int i = 0; i < tags.size(); ++i)
            EXPECT_EQ(gridRow(grid, mag->row(tags[i])->widget(MagMetaWidget::TagKey)), c.rows[i]) << i;
        for (size_t g = 0; g < 2; ++g) {
            QDoubleSpinBox* box = mag->azimuthBox(g == 0 ? "H1" : "H4");
            // Groups past the recording's count have no azimuth box, so azimuthBox returns null
            // for them.
            if (g >= c.azimuthRows.size()) {
                EXPECT_EQ(box, nullptr);
                continue;
            }
            ASSERT_NE(box, nullptr);
            // Bound by the panel's own recording mapper, not the form's.
            EXPECT_EQ(host.mapper.mappedSection(box), -1);
            // An unmapped widget gives -1, so the largest section across the panel's own mappers
            // is the box's column.
            int section = -1;
            for (auto* m : mag->findChildren<QDataWidgetMapper*>())
                section = std::max(section, m->mappedSection(box));
            EXPECT_EQ(section, c.azimuthCols[g]);
            int row = -1;
            // Each azimuth box sits inside a horizontal line layout in the grid, so the row is
            // that of the line that holds the box.
            for (int i = 0; i < grid->count(); ++i)
                if (auto* line = qobject_cast<QHBoxLayout*>(grid->itemAt(i)->layout()); line && line->indexOf(box) >= 0)
                    row = gridRow(grid, grid->itemAt(i));
            EXPECT_EQ(row, c.azimuthRows[g]);
        }
        EXPECT_EQ(mag->hasMagSourceLine(), c.sourceRow >= 0);
        if (c.sourceRow >= 0) {
            auto* button = mag->findChild<QWidget*>("magSourceBtn");
            ASSERT_NE(button, nullptr);
            int row = -1;
            for (int i = 0; i < grid->count(); ++i)
                if (auto* line = qobject_cast<QHBoxLayout*>(grid->itemAt(i)->layout()); line && line->indexOf(button) >= 0)
                    row = gridRow(grid, grid->itemAt(i));
            EXPECT_EQ(row, c.sourceRow);
            QSignalSpy source(mag, &MagMetaWidget::magSourceChanged);
            // One click on the source button emits magSourceChanged exactly once.
            static_cast<QAbstractButton*>(button)->click();
            EXPECT_EQ(source.count(), 1);
        }
    }
}

TEST_F(MagMetaWidgetTest, CsamtAzimuthFollowsTheGridAndMtAzimuthFollowsTheChannels) {
    const QModelIndex csamt = load(recording("C", CSAMT));
    auto& mt = recording("M", MT6H);
    for (const char* t : {"H4", "H5", "H6"})
        mt.channel(t).on = false;
    const QModelIndex mtRec = load(mt);
    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutProjectLibrary);
    host.mapper.setCurrentIndex(csamt.row());
    QDoubleSpinBox* box = host.mag->azimuthBox("H1");
    // For CSAMT the azimuth box is disabled with a 0 to 360 range and a tooltip, while MT allows
    // editing up to 45.
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->minimum(), 0.0);
    EXPECT_EQ(box->maximum(), 360.0);
    EXPECT_EQ(box->toolTip(), "For CSAMT recordings, the H-Azimuth is derived from the grid azimuth (E-field azimuth) "
                              "to ensure E and H channels remain orthgonal.");
    host.mapper.setCurrentIndex(mtRec.row());
    EXPECT_TRUE(host.mag->azimuthBox("H1")->isEnabled());
    // With H4 to H6 switched off, the second group's azimuth box is disabled.
    EXPECT_FALSE(host.mag->azimuthBox("H4")->isEnabled());
    EXPECT_EQ(host.mag->azimuthBox("H1")->maximum(), 45.0);
    EXPECT_TRUE(host.mag->azimuthBox("H1")->toolTip().isEmpty());
}

TEST_F(MagMetaWidgetTest, CalibrationButtonsAskTheLibrary) {
    auto& r = recording("K");
    r.channel("H1").sensorSerial = 12345;
    r.channel("H2").sensorSerial = 0;
    const QModelIndex rec = load(r);
    auto& wn = recording("N");
    wn.layoutType = 2;
    wn.channel("H1").sensorSerial = 12345;
    const QModelIndex whiteNoise = load(wn);
    auto calibrations = sensorCalibrationLibrary(tmp, "12345");
    // A precondition: the library holds a default calibration for serial 12345 on this receiver
    // type.
    ASSERT_FALSE(calibrations->getDefaultSensorCalPath(RECEIVER_KVR4M, 12345).isEmpty());

    PanelHost host(&proxy, &sensorProxy, calibrations.get(), LayoutProjectLibrary);
    host.mapper.setCurrentIndex(rec.row());
    MagMetaWidget* mag = host.mag;
    auto button = [mag](const char* tag) { return static_cast<QToolButton*>(mag->row(tag)->widget(MagMetaWidget::CalKey)); };
    EXPECT_TRUE(sameIcon(button("H1")->icon(), ":/icons/fugue/tick.png"));
    EXPECT_EQ(button("H1")->toolTip(), "Matching calibration found");
    EXPECT_TRUE(sameIcon(button("H2")->icon(), ":/icons/fugue/cross.png"));
    EXPECT_EQ(button("H2")->toolTip(), "No matching calibration found");
    EXPECT_FALSE(button("H1")->isHidden());

    // The request carries the saved serial, not the one being typed.
    QSignalSpy request(mag, &MagMetaWidget::calButtonPressed);
    // The typed 777 is not yet submitted, so the request sends the stored 12345.
    mag->editValue("H1", MagMetaWidget::SerialCol, 777);
    button("H1")->click();
    ASSERT_EQ(request.count(), 1);
    EXPECT_EQ(request[0][0].toInt(), 12345);

    host.mapper.setCurrentIndex(whiteNoise.row());
    // A White Noise recording keeps the match, but its tooltip says it is not applied.
    EXPECT_EQ(button("H1")->toolTip(), "Matching calibration found, not applied for Whtie Noise");

    // Field QC has no library: every channel shows the cross, and the buttons are hidden.
    PanelHost field(&proxy, &sensorProxy, nullptr, LayoutFieldQC);
    field.mapper.setCurrentIndex(rec.row());
    auto* fieldButton = static_cast<QToolButton*>(field.mag->row("H1")->widget(MagMetaWidget::CalKey));
    EXPECT_TRUE(sameIcon(fieldButton->icon(), ":/icons/fugue/cross.png"));
    EXPECT_TRUE(fieldButton->isHidden());
}

TEST_F(MagMetaWidgetTest, GetDataReadsTheEditors) {
    const QModelIndex rec = load(recording("D"));
    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutFieldQC);
    host.mapper.setCurrentIndex(rec.row());
    MagMetaWidget* mag = host.mag;
    // UserRole gives the sensor type, and role 0 gives that type's row in the sensor proxy.
    EXPECT_EQ(mag->getData("H1", MagMetaWidget::SensorCol, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(mag->getData("H1", MagMetaWidget::SensorCol, 0).toInt(), sensorProxy.getRowByType(1));
    EXPECT_EQ(mag->getData("H1", MagMetaWidget::SerialCol).toString(), "1004");
    EXPECT_FALSE(mag->getData("H9", MagMetaWidget::SerialCol, 0).isValid());

    QSignalSpy sensorChanged(mag, &MagMetaWidget::sensorTypeChanged);
    QSignalSpy serialChanged(mag, &MagMetaWidget::sensorSerialChanged);
    // Picks the type of a proxy row other than type 1's row: row 1 when type 1 sits at row 0,
    // otherwise row 0.
    const int other = sensorProxy.index(sensorProxy.getRowByType(1) == 0 ? 1 : 0, 0).data(Qt::UserRole).toInt();
    ASSERT_TRUE(mag->editValue("H2", MagMetaWidget::SensorCol, other));
    ASSERT_EQ(sensorChanged.count(), 1);
    EXPECT_EQ(sensorChanged[0][0].toString(), "H2");
    EXPECT_EQ(mag->getData("H2", MagMetaWidget::SensorCol, Qt::UserRole).toInt(), other);
    mag->editValue("H3", MagMetaWidget::SerialCol, 4321);
    EXPECT_EQ(serialChanged.count(), 1);

    // The serial box takes five digits at most.
    auto* serial = static_cast<QLineEdit*>(mag->row("H3")->widget(MagMetaWidget::SerialCol));
    int pos = 0;
    QString text = "100000";
    // Six digits are not acceptable, and a letter makes the text invalid.
    EXPECT_NE(serial->validator()->validate(text, pos), QValidator::Acceptable);
    text = "12a";
    EXPECT_EQ(serial->validator()->validate(text, pos), QValidator::Invalid);

    // Submitting writes the edited H2 type and H3 serial, while the untouched H1 keeps its loaded
    // 1004.
    host.submit();
    EXPECT_EQ(proxy.chanData(rec, "H2", CC::ChanSensorTypeIdx).toInt(), other);
    EXPECT_EQ(proxy.chanData(rec, "H3", CC::ChanSensorSerial).toInt(), 4321);
    EXPECT_EQ(proxy.chanData(rec, "H1", CC::ChanSensorSerial).toInt(), 1004);
}
