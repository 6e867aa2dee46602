// The electric-pair and magnetic channel dialogs driven offscreen over loaded recordings.
#include "setup/DialogExEyChannelSelection.h"
#include "setup/DialogMagSelection.h"

#include "SetupLibrary.h"

#include "setup/ProcSetupProxyModel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

using setuptest::SetupLibrary;
using setuptest::utc;

// Recording 10131 gains E3 and E4, so each column shows radio buttons 1 to 4 and hides button 5.
// The lambdas find the Ex and Ey buttons by their object names.
TEST(DialogExEyChannelSelectionTest, ColumnsExcludeEachOther) {
    SetupLibrary lib;
    auto& r = lib.add("10131", utc(2021, 3, 4, 8, 0), 3600);
    r.addChannel(5, "E3");
    r.addChannel(6, "E4");
    lib.load();
    ProcSetupProxyModel proxy(PROCESS_PARALLEL);
    proxy.setSourceModel(&lib.model);

    DialogExEyChannelSelection dlg;
    dlg.setRow(&proxy, 0);
    const auto ex = [&dlg](int n) { return dlg.findChild<QRadioButton*>(QString("e%1LRadioBtn").arg(n)); };
    const auto ey = [&dlg](int n) { return dlg.findChild<QRadioButton*>(QString("e%1R_RadioButton").arg(n)); };
    QPushButton* ok = dlg.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(ex(n)->isVisibleTo(&dlg), n <= 4) << n;
        EXPECT_EQ(ey(n)->isVisibleTo(&dlg), n <= 4) << n;
    }
    // No channel is picked yet, so OK stays off and the selected Ex is a null string.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(dlg.getSelectedEx().isNull());

    // Picking a channel in one column disables the same channel in the other column; moving Ex
    // from 2 to 3 re-enables Ey 2.
    ex(2)->click();
    EXPECT_FALSE(ey(2)->isEnabled());
    ex(3)->click();
    EXPECT_TRUE(ey(2)->isEnabled());
    EXPECT_FALSE(ey(3)->isEnabled());
    EXPECT_FALSE(ok->isEnabled()); // Ey still open
    ey(1)->click();
    EXPECT_FALSE(ex(1)->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
    setuptest::shot(&dlg, "exey_dialog");
    // Button n stands for channel En, so Ex button 3 yields E3 and Ey button 1 yields E1.
    EXPECT_EQ(dlg.getSelectedEx(), "E3");
    EXPECT_EQ(dlg.getSelectedEy(), "E1");

    // Excluded channels stay out of both columns whatever is clicked later.
    dlg.disableChannels("E4", "");
    EXPECT_FALSE(ex(4)->isEnabled());
    EXPECT_FALSE(ey(4)->isEnabled());
    // Moving Ey from 1 to 2 frees Ex 1, yet Ex 4 stays disabled after the exclusion.
    ey(2)->click();
    EXPECT_FALSE(ex(4)->isEnabled());
    EXPECT_TRUE(ex(1)->isEnabled());
}

TEST(DialogMagSelectionTest, OffersMagneticsAndValidatesTheChoice) {
    // Each case sets the receiver model and whether H4 and H5 exist. It then gives the expected
    // visibility and enabled state of the second-band radio button.
    struct Case {
        const char* model; // receiver model code
        bool withH4H5;
        bool bandShown, bandEnabled;
    };
    // ZMK01 without H4 and H5 shows the button but disables it; ZMK01 and ZMK05 with them enable
    // it.
    const Case cases[] = {
        {"ZMK03", true, false, false}, // a receiver without the second band
        {"ZMK01", true, true, true},
        {"ZMK01", false, true, false},
        {"ZMK05", true, true, true},
    };
    for (const Case& c : cases) {
        SetupLibrary lib;
        auto& r = lib.add("10131", utc(2021, 3, 4, 8, 0), 3600, c.model);
        if (c.withH4H5) {
            r.addChannel(5, "H4");
            r.addChannel(6, "H5");
        }
        // H3 is switched off so that the combo box check below can show off channels being left
        // out.
        r.channel("H3").on = false;
        lib.load();
        DialogMagSelection dlg(&lib.model, QPersistentModelIndex(lib.model.index(0, 0)));
        auto* band2 = dlg.findChild<QRadioButton*>("sameBand2RadioBtn");
        EXPECT_EQ(band2->isVisibleTo(&dlg), c.bandShown) << c.model;
        if (c.bandShown) {
            EXPECT_EQ(band2->isEnabled(), c.bandEnabled) << c.model;
        }

        // Off channels and electric channels are never offered.
        auto* hx = dlg.findChild<QComboBox*>("hxComboBox");
        // Entries read "site - id - tag", as checked further down, so the last two characters are
        // the channel tag.
        QStringList offered;
        for (int i = 0; i < hx->count(); ++i)
            offered << hx->itemText(i).right(2);
        EXPECT_EQ(offered, c.withH4H5 ? QStringList({"H1", "H2", "H4", "H5"}) : QStringList({"H1", "H2"}));
        // No magnetic channel is preselected.
        EXPECT_EQ(hx->currentIndex(), -1);
    }

    SetupLibrary lib;
    // A single recording at site Hilltop on a ZMK01 receiver, with no added channels.
    lib.add("10131", utc(2021, 3, 4, 8, 0), 3600, "ZMK01", "Hilltop");
    lib.load();
    DialogMagSelection dlg(&lib.model, QPersistentModelIndex(lib.model.index(0, 0)));
    auto* hx = dlg.findChild<QComboBox*>("hxComboBox");
    auto* hy = dlg.findChild<QComboBox*>("hyComboBox");
    auto* warning = dlg.findChild<QLabel*>("warningLbl");
    auto* ok = dlg.findChild<QPushButton*>("okBtn");
    // Before any choice, the warning names the mandatory pair.
    EXPECT_EQ(warning->text(), "Hx and Hy are mandatory channels");
    EXPECT_EQ(hx->itemText(0), "Hilltop - 10131 - H1");
    hx->setCurrentIndex(0);
    hy->setCurrentIndex(0);
    // Both boxes on H1 are rejected as a duplicate, and OK stays disabled.
    EXPECT_EQ(warning->text(), "Hx and Hy cannot be duplicate");
    setuptest::shot(&dlg, "mag_dialog");
    EXPECT_FALSE(ok->isEnabled());
    dlg.setChannelLabels("Rx", "Ry");
    EXPECT_EQ(dlg.findChild<QLabel*>("hxLbl")->text(), "Rx:");
    EXPECT_EQ(dlg.findChild<QLabel*>("hyLbl")->text(), "Ry:");
    // checkSelection is called so that the warning is rebuilt with the new labels Rx and Ry.
    dlg.checkSelection();
    EXPECT_EQ(warning->text(), "Rx and Ry cannot be duplicate");
    // Hy on index 1, which is H2, makes the pair valid, so OK is enabled and the warning hidden.
    hy->setCurrentIndex(1);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(warning->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.getHx(), "H1");
    EXPECT_EQ(dlg.getHy(), "H2");

    // The custom azimuth is a whole degree between -45 and 45.
    auto* spin = dlg.findChild<QSpinBox*>("manualAzimuthSpin");
    // The azimuth spin box is enabled only while the manual radio button is checked.
    EXPECT_FALSE(spin->isEnabled());
    dlg.findChild<QRadioButton*>("manuallRadioBtn")->setChecked(true);
    EXPECT_TRUE(spin->isEnabled());
    // 80 lies outside the allowed range, so it is held at the upper limit of 45.
    spin->setValue(80);
    EXPECT_DOUBLE_EQ(dlg.getAzimuth(), 45.0);
    spin->setValue(-30);
    EXPECT_DOUBLE_EQ(dlg.getAzimuth(), -30.0);
}
