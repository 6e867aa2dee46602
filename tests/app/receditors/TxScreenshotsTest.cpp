/*
 * Shows the transmitter panels and three dialogs on screen and grabs each one as a pixmap. Each
 * grab is saved as a PNG only when ORV_SCREENSHOT_DIR is set. Otherwise the test only checks that
 * every window is exposed and every grab succeeds.
 */
#include "SelectorTestSupport.h"
#include "TxFixture.h"

#include "maps/ProcSetupMap.h"
#include "maps/VtStaticMapLayer.h"
#include "receditors/DialogAdvTDEMProcSettings.h"
#include "receditors/DialogCSAMTMagneticSelector.h"
#include "receditors/DialogJEXSelector.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace receditorstest;

// The transmitter panels and dialogs as a user sees them; written as PNG files when
// ORV_SCREENSHOT_DIR names a folder.
class TxScreenshotsTest : public TxFixture {
protected:
    // Waits for the window to be exposed, then 50 ms more for painting, before grabbing it.
    void grab(QWidget* w, const char* name) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        QTest::qWait(50);
        const QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
        const QPixmap shot = w->grab();
        EXPECT_FALSE(shot.isNull());
        if (!dir.isEmpty())
            shot.save(QDir(dir).absoluteFilePath(QString::fromLatin1(name)));
    }
};

TEST_F(TxScreenshotsTest, PanelsAndDialogs) {
    const nlohmann::json loop = {{"tx_loop_width_m", 100.0}, {"tx_loop_len_m", 120.0}, {"tx_loop_turns", 2},
                                 {"current_A", 15.5},        {"ramp_time_us", 120.0},  {"pos_dist", 500.0},
                                 {"neg_dist", 480.0},        {"azimuth", 12.0}};
    // Loads a JEX recording of each survey type, a TDEM recording linked to the first, and three
    // CSAMT recordings starting 100 s apart, the last with only two frequencies.
    const QModelIndex j = load(jex("J", 3, kStart, 3600, {2.5f}, loop));
    const QModelIndex jc = load(jex("JC", 2, kStart + 7200, 3600, {4.0f}, loop, "KX3"));
    const QModelIndex t = load(tdem("T", kStart + 300, 1200, {2.5f}, loop, {{"manual_gate_delay_s", 0.00002}}));
    const QModelIndex c1 = load(csamt("C1", kStart + 20000, 600, {1, 2, 4}));
    load(csamt("C2", kStart + 20100, 600, {1, 2, 4}));
    load(csamt("C3", kStart + 20200, 600, {1, 2}));
    link(t, {id(j)}, j);

    PanelHost host(&proxy, &sensorProxy, nullptr, LayoutProjectLibrary);
    // A fixed size, so the panels are captured at the same dimensions on each run.
    host.area.resize(760, 640);
    host.area.show();
    // Moving the mapper to each row shows that recording's panel in the area.
    host.mapper.setCurrentIndex(j.row());
    grab(&host.area, "receditors_jex_tdem.png");
    host.mapper.setCurrentIndex(jc.row());
    grab(&host.area, "receditors_jex_csamt.png");
    host.mapper.setCurrentIndex(t.row());
    grab(&host.area, "receditors_tdem.png");

    DialogCSAMTMagneticSelector mag(&proxy, QPersistentModelIndex(c1), &sensorProxy, QString(), nullptr);
    // Each selector dialog is shown until its map is painted, so the map appears in the grab.
    showUntilMapPainted(mag);
    grab(&mag, "receditors_mag_selector.png");
    DialogJEXSelector jexSel(&proxy, QPersistentModelIndex(t), QString(), nullptr);
    showUntilMapPainted(jexSel);
    grab(&jexSel, "receditors_jex_selector.png");
    DialogAdvTDEMProcSettings adv(&proxy, QPersistentModelIndex(t), nullptr);
    adv.show();
    grab(&adv, "receditors_adv_tdem.png");
}

} // namespace
