// PNT set-up: default channels, channel-count rules, time frame and the parameters it fills.
#include "pnt/DialogPNTSetup.h"

#include "pnt/PntTimerSlider.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingRowMetaTypes.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {
// The form's widgets, found by their object names as a user's tools would find them.
struct Form {
    // Form keeps only a reference to the dialog, so a Form must not outlive the dialog it was
    // built from; each test builds it right after the dialog.
    explicit Form(const QDialog& d) : d(d) {}
    // The lookup goes by object name over all descendants. A missing widget is recorded as a
    // non-fatal failure naming it, and the field is left null while the test carries on.
    template <typename T> T* get(const char* name) const {
        T* w = d.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // This is declared before the widget fields on purpose. Their default initialisers call get(),
    // which reads d, and members are initialised in declaration order.
    const QDialog& d;
// Each use gives a field whose member name is also the object name looked up. For example,
// ORV_FORM_WIDGET(QLabel, durationLbl) becomes QLabel* durationLbl = get<QLabel>("durationLbl").
// The macro is undefined right after the list.
#define ORV_FORM_WIDGET(Type, name) Type* name = get<Type>(#name);
    ORV_FORM_WIDGET(QCheckBox, applyCalCheckBx)
    ORV_FORM_WIDGET(QPushButton, buttonProcess)
    ORV_FORM_WIDGET(QPushButton, buttonCancel)
    ORV_FORM_WIDGET(QLabel, durationLbl)
    ORV_FORM_WIDGET(QLineEdit, siteNameLineEdit)
    ORV_FORM_WIDGET(QGroupBox, hGroupBox)
    ORV_FORM_WIDGET(QCheckBox, e1checkBox)
    ORV_FORM_WIDGET(QCheckBox, e2checkBox)
    ORV_FORM_WIDGET(QCheckBox, e3checkBox)
    ORV_FORM_WIDGET(QCheckBox, e4checkBox)
    ORV_FORM_WIDGET(QCheckBox, h1checkBox)
    ORV_FORM_WIDGET(QCheckBox, h2checkBox)
    ORV_FORM_WIDGET(QCheckBox, h3checkBox)
    ORV_FORM_WIDGET(QCheckBox, h4checkBox)
    ORV_FORM_WIDGET(QCheckBox, h5checkBox)
    ORV_FORM_WIDGET(QCheckBox, h6checkBox)
    ORV_FORM_WIDGET(PntTimerSlider, sliderStart)
    ORV_FORM_WIDGET(PntTimerSlider, sliderStop)
    ORV_FORM_WIDGET(QDateTimeEdit, timeStart)
    ORV_FORM_WIDGET(QDateTimeEdit, timeStop)
#undef ORV_FORM_WIDGET
};

// The row's start and stop and every expected time are derived from this one UTC instant, so
// checks read as kStart plus a number of seconds.
const QDateTime kStart(QDate(2024, 3, 4), QTime(10, 0, 0), Qt::UTC);

// Brace lists fill these fields in order: tag, on, sensor, serial. For example, {"H1", true,
// "KCR-140", 5011} is an H1 that is on and has serial 5011, while {"E1", false} is an E1 that is
// off with the default sensor and serial 0.
struct Channel {
    QString tag;
    bool on = true;
    QString sensor = "KCR-140";
    int serial = 0;
};

// A recording row with its channel rows in map order, as the recording list shows them.
struct Recording {
    // The constructor builds the channel map from JSON, then one 97-column recording row carrying
    // one 45-column child row per channel. By default the recording runs 630 s (10 min 30 s) and
    // has receiver type 11; a test passes 3 to see the magnetic group hidden.
    explicit Recording(const QList<Channel>& channels, int seconds = 630, int receiverType = 11) {
        nlohmann::json doc;
        doc["channel_map"]["version"] = 1;
        // The mapping and chans arrays are filled in the order of the list, so map index i and the
        // i-th child row always describe the same tag.
        for (int i = 0; i < channels.size(); ++i) {
            doc["channel_map"]["mapping"].push_back({{"idx", i}, {"tag", channels[i].tag.toStdString()}});
            doc["chconfig"]["chans"].push_back({{"tag", channels[i].tag.toStdString()}, {"on", channels[i].on ? 1 : 0}});
        }
        ChannelMap map;
        map.loadFromJson(doc);

        QList<QStandardItem*> row;
        // Columns 0 to 96 make 97 items, so the highest column written below (96) exists. Columns
        // that are not set stay as empty items.
        for (int c = 0; c <= 96; ++c)
            row << new QStandardItem();
        row[0]->setText("1234_2024-03-04-100000");
        row[3]->setText("Station A");
        row[12]->setData(kStart, Qt::UserRole);
        // The stop is kStart plus seconds. With the default 630 s, it falls at 10:10:30.
        row[13]->setData(kStart.addSecs(seconds), Qt::UserRole);
        row[21]->setData(receiverType, Qt::DisplayRole);
        row[22]->setText("1234");
        row[39]->setData(true, Qt::DisplayRole);
        // As the recording model holds it: the scheme's own type.
        row[40]->setData(QVariant::fromValue(decimationScheme(0x12345u)), Qt::DisplayRole);
        // The map is stored as a ChannelMap value under UserRole, the same role used for the start
        // and stop times.
        row[46]->setData(QVariant::fromValue(map), Qt::UserRole);
        row[96]->setText("/nonexistent/recording");
        for (const Channel& ch : channels) {
            QList<QStandardItem*> chRow;
            for (int c = 0; c <= 44; ++c)
                chRow << new QStandardItem();
            chRow[0]->setText(ch.tag);
            // Tags starting with 'E' get type 0 and every other tag gets 1. So H2, and any other
            // non-E tag, counts as the second type.
            chRow[1]->setData(ch.tag.startsWith('E') ? 0 : 1, Qt::UserRole);
            chRow[2]->setData(ch.on, Qt::UserRole);
            chRow[5]->setData(ch.sensor, Qt::UserRole);
            chRow[10]->setData(ch.serial, Qt::UserRole);
            // Child rows hang under the column-0 item in list order, which is the order the
            // recording list shows them.
            row[0]->appendRow(chRow);
        }
        // The model holds exactly one row, so index() always refers to this recording.
        model.appendRow(row);
    }
    QPersistentModelIndex index() { return QPersistentModelIndex(model.index(0, 0)); }
    QStandardItemModel model;
};

// Three electric and five magnetic channels, all on. Only H1 has a non-zero serial, which is why
// only its label is checked with a serial number in it.
QList<Channel> fullSet() {
    return {{"E1"}, {"E2"}, {"E3"}, {"H1", true, "KCR-140", 5011}, {"H2"}, {"H3"}, {"H4"}, {"H5"}};
}

// The calibration box is left out so only channel boxes are counted. The names are sorted so the
// result does not depend on the order of the dialog's children.
QStringList checkedBoxes(DialogPNTSetup& d) {
    QStringList out;
    for (QCheckBox* box : d.findChildren<QCheckBox*>())
        if (box->isChecked() && box->objectName() != "applyCalCheckBx")
            out << box->objectName();
    out.sort();
    return out;
}
} // namespace

// Across all eight channels of the full set, the defaults check E1 and E2 plus H1 to H3. Boxes for
// tags the recording lacks (E4, H6) are hidden rather than disabled.
TEST(DialogPNTSetupTest, DefaultsCheckTwoElectricAndThreeMagneticChannels) {
    Recording r(fullSet());
    DialogPNTSetup d(&r.model, r.index(), nullptr, LayoutProjectLibrary);
    const Form form(d);
    const Form* ui = &form;
    EXPECT_EQ(checkedBoxes(d), (QStringList{"e1checkBox", "e2checkBox", "h1checkBox", "h2checkBox", "h3checkBox"}));
    EXPECT_TRUE(ui->buttonProcess->isEnabled());
    EXPECT_EQ(ui->buttonProcess->toolTip(), "Process PNT");
    EXPECT_EQ(d.windowTitle(), "Station A Serial 1234");
    EXPECT_EQ(ui->siteNameLineEdit->text(), "1234 - Station A");
    EXPECT_EQ(ui->h1checkBox->text(), "H1 (KCR-140 - 5011)");
    EXPECT_TRUE(ui->e4checkBox->isHidden());
    EXPECT_TRUE(ui->h6checkBox->isHidden());
    EXPECT_EQ(ui->applyCalCheckBx->text(), "Apply calibration to magnetics");

    // Eight boxes are too many, one is too few.
    for (QCheckBox* box : {ui->e3checkBox, ui->h4checkBox, ui->h5checkBox})
        box->setChecked(true);
    // The five default boxes plus E3, H4 and H5 make eight checked boxes, one over the limit of
    // seven named in the tooltip.
    EXPECT_FALSE(ui->buttonProcess->isEnabled());
    EXPECT_EQ(ui->buttonProcess->toolTip(), "PNT processing is limited to 7 channels at a time");
    // Unchecking these seven leaves E1 alone, a single channel.
    for (QCheckBox* box : {ui->e2checkBox, ui->e3checkBox, ui->h1checkBox, ui->h2checkBox, ui->h3checkBox,
                           ui->h4checkBox, ui->h5checkBox})
        box->setChecked(false);
    EXPECT_FALSE(ui->buttonProcess->isEnabled());
    EXPECT_EQ(ui->buttonProcess->toolTip(), "Not enough channels selected");
    EXPECT_FALSE(ui->applyCalCheckBx->isEnabled()); // no magnetic channel left
    ui->h2checkBox->setChecked(true);
    // Checking H2 makes two channels, which the button accepts. Having a magnetic channel again
    // re-enables the calibration box.
    EXPECT_TRUE(ui->applyCalCheckBx->isEnabled());
    EXPECT_TRUE(ui->buttonProcess->isEnabled());
}

// A channel that is off keeps a visible but disabled box and is not checked by default. Here, with
// E1 off, the default check moves on to E2 and E3.
TEST(DialogPNTSetupTest, ChannelsThatAreOffAreShownDisabled) {
    Recording r({{"E1", false}, {"E2"}, {"E3"}, {"H1", false}, {"H2", true, "KCR-170", 77}});
    DialogPNTSetup d(&r.model, r.index(), nullptr, LayoutFieldQC);
    const Form form(d);
    const Form* ui = &form;
    EXPECT_FALSE(ui->e1checkBox->isEnabled());
    EXPECT_FALSE(ui->e1checkBox->isHidden());
    EXPECT_EQ(checkedBoxes(d), (QStringList{"e2checkBox", "e3checkBox", "h2checkBox"}));
    // H1 is off and has serial 0, and its label shows N/A instead of sensor and serial.
    EXPECT_EQ(ui->h1checkBox->text(), "H1 (N/A)");
    EXPECT_EQ(ui->h2checkBox->text(), "H2 (KCR-170 - 77)");
    // The field QC layout words the calibration box differently from the project library layout
    // used elsewhere.
    EXPECT_EQ(ui->applyCalCheckBx->text(), "Apply generic calibration to magnetics");
}

// The sliders count whole minutes, so a 630 s recording gives a maximum of 630 / 60 = 10. At the
// top, the stop is still the recording's true end at 630 s, not 600 s.
TEST(DialogPNTSetupTest, SlidersAndEditorsKeepTheTimeFrameInWholeMinutes) {
    Recording r(fullSet(), 630); // 10 min 30 s
    DialogPNTSetup d(&r.model, r.index(), nullptr, LayoutProjectLibrary);
    const Form form(d);
    const Form* ui = &form;
    EXPECT_EQ(ui->sliderStart->maximum(), 10);
    EXPECT_EQ(ui->sliderStop->maximum(), 10);
    EXPECT_EQ(ui->sliderStop->value(), 10);
    EXPECT_EQ(d.chosenStop(), kStart.addSecs(630));
    EXPECT_EQ(ui->durationLbl->text(), "Duration: 10m 30s");

    // One step down from the top moves the stop a minute back from the true end: 630 − 60 = 570 s,
    // not 9 × 60 = 540 s.
    ui->sliderStop->setValue(9);
    EXPECT_EQ(d.chosenStop(), kStart.addSecs(570));
    EXPECT_EQ(ui->timeStop->dateTime(), kStart.addSecs(570));
    EXPECT_EQ(d.getDuration(), 570);

    // A typed stop at 300 s moves the slider to 300 / 60 = 5, and the chosen stop follows the
    // editor.
    ui->timeStop->setDateTime(kStart.addSecs(300));
    EXPECT_EQ(ui->sliderStop->value(), 5);
    EXPECT_EQ(d.chosenStop(), kStart.addSecs(300));

    // The start slider dragged onto the stop stays one step before it.
    ui->sliderStart->setValue(5);
    // Step 4 puts the start at 4 × 60 = 240 s, a minute before the 300 s stop.
    EXPECT_EQ(ui->sliderStart->value(), 4);
    EXPECT_EQ(d.chosenStart(), kStart.addSecs(240));

    // A start typed 30 s before the stop is put 60 s before it.
    ui->timeStart->setDateTime(kStart.addSecs(270));
    EXPECT_EQ(ui->timeStart->dateTime(), kStart.addSecs(240));
    EXPECT_EQ(d.chosenStart(), kStart.addSecs(240));
}

// With calibration checked and the full set, Process accepts the dialog and copies the site name,
// the row's times, decimation scheme and recording id into the parameters.
TEST(DialogPNTSetupTest, ProcessFillsTheParameters) {
    Recording r(fullSet());
    DialogPNTSetup d(&r.model, r.index(), nullptr, LayoutProjectLibrary);
    const Form form(d);
    const Form* ui = &form;
    ui->applyCalCheckBx->setChecked(true);
    ui->siteNameLineEdit->setText("Noise test");
    ui->buttonProcess->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const ProcParams& p = d.params();
    EXPECT_EQ(p.siteName, "Noise test");
    EXPECT_TRUE(p.decimated);
    EXPECT_FALSE(p.hasRemote);
    EXPECT_EQ(p.processType, PROCESS_PARALLEL);
    EXPECT_EQ(p.referenceType, REFERENCE_MAGNETIC);
    // Start and stop are compared as whole seconds since the epoch, taken from the row's columns
    // 12 and 13.
    EXPECT_EQ(p.startTime, kStart.toTime_t());
    EXPECT_EQ(p.stopTime, kStart.addSecs(630).toTime_t());
    EXPECT_EQ(p.localTime, 0);
    EXPECT_EQ(p.timeZone.offsetFromUtc(kStart), 0);
    EXPECT_EQ(p.combFilter, -1);
    EXPECT_TRUE(p.calibrationUsed);
    // This is the same scheme value stored in column 40, read back through its own type.
    EXPECT_EQ(uint32_t(p.decimationScheme), 0x12345u);
    EXPECT_TRUE(p.uuid.isEmpty());
    EXPECT_TRUE(p.recordings.contains("1234_2024-03-04-100000"));
    ASSERT_EQ(p.channels.size(), 5);
    QStringList tags;
    for (const ChanParams& c : p.channels)
        tags << QString::fromStdString(c.tag);
    // The parameters carry only the checked channels, in tag order.
    EXPECT_EQ(tags, (QStringList{"E1", "E2", "H1", "H2", "H3"}));
}

// The tags have gaps (E1, E3, H2, E6). Only three channels reach the parameters, and they fill
// components 0, 1 and 2 one after another with no holes.
TEST(DialogPNTSetupTest, TagsWithGapsKeepEveryCheckedChannel) {
    Recording r({{"E1"}, {"E3"}, {"H2"}, {"E6"}});
    DialogPNTSetup d(&r.model, r.index(), nullptr, LayoutFieldQC);
    // A temporary Form is enough here because only the button is needed.
    Form(d).buttonProcess->click();
    const ProcParams& p = d.params();
    ASSERT_EQ(p.channels.size(), 3);
    EXPECT_EQ(p.channels.value(ProcessingComponents(0)).tag, "E1");
    EXPECT_EQ(p.channels.value(ProcessingComponents(1)).tag, "E3");
    EXPECT_EQ(p.channels.value(ProcessingComponents(2)).tag, "H2");
    EXPECT_EQ(p.processType, PROCESS_PARALLEL_WHITE_NOISE); // calibration not applied
    // Without calibration, H2 carries no calibration file name.
    EXPECT_TRUE(p.channels.value(ProcessingComponents(2)).rxCalFile.empty());
}

// Receiver type 3 makes the dialog hide the whole magnetic group. Processing E1 and E2 alone then
// gives the white-noise type and no calibration.
TEST(DialogPNTSetupTest, ReceiverWithoutMagneticsHidesTheMagneticGroup) {
    Recording r({{"E1"}, {"E2"}}, 630, 3);
    DialogPNTSetup d(&r.model, r.index(), nullptr, LayoutProjectLibrary);
    EXPECT_TRUE(Form(d).hGroupBox->isHidden());
    Form(d).buttonProcess->click();
    EXPECT_EQ(d.params().processType, PROCESS_PARALLEL_WHITE_NOISE);
    EXPECT_FALSE(d.params().calibrationUsed);
}

// Cancel rejects the dialog and leaves the parameters untouched, with no channels.
TEST(DialogPNTSetupTest, CancelRejects) {
    Recording r(fullSet());
    DialogPNTSetup d(&r.model, r.index(), nullptr, LayoutProjectLibrary);
    d.show();
    Form(d).buttonCancel->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(d.params().channels.isEmpty());
}
