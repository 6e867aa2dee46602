// The component tabs of the metadata viewer: which tabs a site gets, the rows and the panels.
#include "sites/RecordingComponentTabHandler.h"
#include "sites/RecordingComponentTabWidget.h"

#include "FakeRecordingRow.h"

#include "common/RecordingDataCol.h"
#include "recordings/RecordingDataItem.h"
#include "sites/ProcessSite.h"
#include "sites/ViewCalButton.h"

#include <QGeoCoordinate>
#include <QLabel>
#include <QPair>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Subclasses ProcessSite only so the test can assign siteType after the base constructor has taken
// the handler.
class TestSite : public ProcessSite {
public:
    TestSite(const ProcmetaHandler& h, PSiteType type) : ProcessSite("/nowhere/_process_sites/s", h) {
        siteType = type;
    }
};

// A channel with only its tag, type and recording id set, so fields such as azimuth and the
// calibration files keep their defaults.
ChannelProcessInfo channel(const QString& tag, ChannelType type, const QString& recording) {
    ChannelProcessInfo c;
    c.channelInfo.tag = tag;
    c.channelInfo.channelType = type;
    c.recordingId = recording;
    return c;
}

// Instrument id "1234" comes back as the receiver calibration button's serial. RxType 255 and
// filter type 9 are codes the first test shows reading as "Unknown".
FakeRecordingRow* row(const QString& id, double declination) {
    auto* r = new FakeRecordingRow;
    r->set(RecordingDataCol::UniqueID, id);
    r->set(RecordingDataCol::InstrumentID, "1234");
    r->set(RecordingDataCol::Declination, declination);
    r->set(RecordingDataCol::RxType, 255, Qt::UserRole);
    r->set(RecordingDataCol::ElectricFilterType, 9, Qt::UserRole);
    return r;
}

// Fills a handler's data with the given channels and one fake row per distinct recording, then
// builds a TestSite of the given type. PNT sites get process type 1 and all others 0.
QSharedPointer<ProcessSite> site(const QMap<ProcessingComponents, ChannelProcessInfo>& channels, PSiteType type,
                                 bool hasRemote = false, int referenceType = 0) {
    ProcmetaHandler h;
    ProcmetaData& d = h.getData();
    d.loadFailed = false;
    d.uuid = "{s}";
    d.hasRemote = hasRemote;
    d.referenceType = ReferenceType(referenceType);
    d.processType = type == PSITE_PNT ? 1 : 0;
    double declination = 1.0;
    // QMap walks its keys in ascending order, so recordings receive their declinations in key
    // order.
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        d.channels.insert(it.key(), it.value());
        d.recordingIds.insert(it.key(), it->recordingId);
        // The declination is raised before each insert, so the first recording gets 1.1234567
        // (shown as "1.123457") and the second 1.2469134.
        if (!d.recordingItems.contains(it->recordingId))
            d.recordingItems.insert(it->recordingId, row(it->recordingId, declination += 0.1234567));
    }
    return QSharedPointer<TestSite>::create(h, type);
}

QStringList titles(const QTabWidget& tabs) {
    QStringList out;
    for (int i = 0; i < tabs.count(); ++i)
        out << tabs.tabText(i);
    return out;
}

QStringList rowLabels(QTableWidget* table) {
    QStringList out;
    for (int i = 0; i < table->rowCount(); ++i)
        out << (table->verticalHeaderItem(i) ? table->verticalHeaderItem(i)->text() : QString::number(i + 1));
    return out;
}

QString label(QWidget* w, const char* name) {
    // The label must exist under that object name, since its text is read straight away.
    return w->findChild<QLabel*>(name)->text();
}
} // namespace

// 255 and -1 fall outside the receiver table and 9 outside the filter table, while code 0 is named
// in both.
TEST(RecordingComponentTabTest, NamesOutsideTheTablesReadUnknown) {
    EXPECT_EQ(RecordingComponentTabWidget::receiverName(255), "Unknown");
    EXPECT_EQ(RecordingComponentTabWidget::receiverName(-1), "Unknown");
    EXPECT_EQ(RecordingComponentTabWidget::filterName(9), "Unknown");
    EXPECT_FALSE(RecordingComponentTabWidget::receiverName(0).isEmpty());
    EXPECT_NE(RecordingComponentTabWidget::filterName(0), "Unknown");
}

TEST(RecordingComponentTabTest, TabsOfEachKindOfSite) {
    const QMap<ProcessingComponents, ChannelProcessInfo> local{
        {Ex, channel("Ex", CHANNEL_TYPE_ELECTRIC, "R1")}, {Ey, channel("Ey", CHANNEL_TYPE_ELECTRIC, "R1")},
        {Hx, channel("Hx", CHANNEL_TYPE_MAGNETIC, "R2")}, {Hy, channel("Hy", CHANNEL_TYPE_MAGNETIC, "R2")}};
    {
        auto channels = local;
        // A third recording, R9, supplies the remote channels. Together with hasRemote and
        // reference type 1 below, this yields the "Remote Reference ( H )" tab.
        channels.insert(Rx, channel("Hx", CHANNEL_TYPE_MAGNETIC, "R9"));
        channels.insert(Ry, channel("Hy", CHANNEL_TYPE_MAGNETIC, "R9"));
        RecordingComponentTabHandler tabs;
        const auto shown = site(channels, PSITE_MT, true, 1);
        tabs.constructTabs(shown);
        EXPECT_EQ(titles(tabs), (QStringList{"Electrics", "Magnetics", "Remote Reference ( H )"}));
        auto* table = tabs.widget(1)->findChild<QTableWidget*>("tableWidget");
        // No Hz: Hy stands in for it.
        EXPECT_EQ(rowLabels(table), (QStringList{"Hx", "Hy", "Hz"}));
        // Column 10 holds each row's calibration button, as the next test reads it.
        EXPECT_EQ(table->columnCount(), 11);
    }
    {
        // No remote reference: the local electrics served as reference.
        RecordingComponentTabHandler tabs;
        // Without Rx and Ry channels or a remote, the third tab lists Rx and Ry with the local Ex
        // and Ey in their first column.
        const auto shown = site(local, PSITE_MT);
        tabs.constructTabs(shown);
        EXPECT_EQ(titles(tabs), (QStringList{"Electrics", "Magnetics", "Local Reference ( E )"}));
        auto* table = tabs.widget(2)->findChild<QTableWidget*>("tableWidget");
        EXPECT_EQ(rowLabels(table), (QStringList{"Rx", "Ry"}));
        EXPECT_EQ(table->item(0, 0)->text(), "Ex");
        EXPECT_EQ(table->item(1, 0)->text(), "Ey");
    }
    {
        // Magnetic channels stored under the Ex, Ey and Hx keys still give a PNT site a single
        // Magnetics tab, whose three rows have no header items.
        const QMap<ProcessingComponents, ChannelProcessInfo> pnt{{Ex, channel("H1", CHANNEL_TYPE_MAGNETIC, "R1")},
                                                                 {Ey, channel("H2", CHANNEL_TYPE_MAGNETIC, "R1")},
                                                                 {Hx, channel("H3", CHANNEL_TYPE_MAGNETIC, "R1")}};
        RecordingComponentTabHandler tabs;
        const auto shown = site(pnt, PSITE_PNT);
        tabs.constructTabs(shown);
        EXPECT_EQ(titles(tabs), QStringList{"Magnetics"});
        auto* table = tabs.widget(0)->findChild<QTableWidget*>("tableWidget");
        EXPECT_EQ(table->rowCount(), 3);
        EXPECT_EQ(table->verticalHeaderItem(0), nullptr);
    }
}

TEST(RecordingComponentTabTest, RowsAndPanels) {
    QMap<ProcessingComponents, ChannelProcessInfo> channels{{Hx, channel("Hx", CHANNEL_TYPE_MAGNETIC, "R1")},
                                                            {Hy, channel("Hy", CHANNEL_TYPE_MAGNETIC, "R2")}};
    // 12.345 is shown with two decimals as "12.35"; Hy keeps its default azimuth and reads "0.00".
    channels[Hx].azimuth = 12.345;
    // Only Hy has calibration files, so only its row and panel get enabled buttons. Hx's cell is a
    // disabled "Not Available" button that takes no focus.
    channels[Hy].receiverCalFile = "rx.json";
    channels[Hy].sensorCalFile = "coil.json";
    channels[Hy].channelInfo.dcCode = 0;
    RecordingComponentTabHandler tabs;
    const auto shown = site(channels, PSITE_PNT);
    // The site's recording items are the FakeRecordingRow objects made by row(), so the cast
    // returns to their own type. Only R2 gets a location, so R1 shows "Not Available".
    static_cast<FakeRecordingRow*>(shown->procmetaHandler().getData().recordingItems.value("R2"))
        ->set(RecordingDataCol::Location, QVariant::fromValue(QGeoCoordinate(-45.5, 170.25, 120)), Qt::UserRole);
    tabs.constructTabs(shown);
    QWidget* tab = tabs.widget(0);
    auto* table = tab->findChild<QTableWidget*>("tableWidget");
    auto* rxCal = tab->findChild<ViewCalButton*>("rxCalBtn");
    EXPECT_EQ(label(tab, "recID"), "R1");
    EXPECT_EQ(label(tab, "azimuth"), "12.35");
    EXPECT_EQ(label(tab, "declination"), "1.123457");
    EXPECT_EQ(label(tab, "rxType"), "Unknown");
    EXPECT_EQ(label(tab, "lat"), "Not Available");
    EXPECT_EQ(label(tab, "extElecFilter"), "Unknown");
    EXPECT_EQ(table->item(0, 4)->text(), "Not Available");
    EXPECT_FALSE(rxCal->isEnabled());
    auto* noFile = qobject_cast<ViewCalButton*>(table->cellWidget(0, 10));
    ASSERT_TRUE(noFile);
    EXPECT_FALSE(noFile->isEnabled());
    EXPECT_EQ(noFile->text(), "Not Available");
    EXPECT_EQ(noFile->focusPolicy(), Qt::NoFocus);

    // Selecting row 1 moves the panel to R2: its location is shown as latitude with a degree sign
    // and altitude in metres.
    table->selectRow(1);
    EXPECT_EQ(label(tab, "recID"), "R2");
    EXPECT_EQ(label(tab, "azimuth"), "0.00");
    EXPECT_EQ(label(tab, "lat"), QString("-45.5 ") + QChar(0x00B0));
    EXPECT_EQ(label(tab, "alt"), "120 m");
    EXPECT_TRUE(rxCal->isEnabled());
    EXPECT_EQ(rxCal->text(), "View");
    // The serial is the instrument id "1234" set in row().
    EXPECT_EQ(rxCal->serial(), 1234);
    EXPECT_TRUE(qobject_cast<ViewCalButton*>(table->cellWidget(1, 10))->isEnabled());

    // A cleared selection keeps the last recording.
    table->clearSelection();
    EXPECT_EQ(label(tab, "recID"), "R2");
}
