// The demo's CSAMT line in the library: the timeline and the layout pane name the line and the
// range of stations its dipoles sit on, and the pane's magnetic tables list the single coil input
// the recording lists.
#include "TimelineClick.h"
#include "UserPathFixture.h"

#include "receditors/MagMetaWidget.h"
#include "recordings/TimelineTextItem.h"
#include "support/WidgetFit.h"

#include <QLabel>
#include <QScrollArea>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace userpaths {
namespace {

using CsamtLinePath = UserPath;

TEST_F(CsamtLinePath, TheLineNamesItsStationsAndTheMagneticTablesListItsSingleCoil) {
    // The demo's card as a receiver writes it that lists only the coil input it records.
    const QString card = home("card/" + QDir(qs(demo().csamt)).dirName());
    QDir().mkpath(home("card"));
    std::filesystem::copy(demo().csamt, card.toStdString(), std::filesystem::copy_options::recursive);
    const std::string recmeta = (card + "/recmeta.json").toStdString();
    nlohmann::json j = nlohmann::json::parse(std::ifstream(recmeta));
    for (nlohmann::json* list : {&j["channel_map"]["mapping"], &j["chconfig"]["chans"]}) {
        nlohmann::json kept = nlohmann::json::array();
        for (const nlohmann::json& channel : *list)
            if (channel["tag"] != "H2" && channel["tag"] != "H3")
                kept.push_back(channel);
        *list = kept;
    }
    std::ofstream(recmeta) << j.dump(2);
    const auto window =
        importIntoNewProject("CSAMT line", {card.toStdString(), demo().csamtTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->resize(1366, 768);
    window->show();
    const QString id = QDir(qs(demo().csamt)).dirName();
    clickBar(window.get(), id);
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(window->timeline()->bar(id)->label()->toPlainText().toStdString(), "L1: S1-S2");
    DialogLayout* pane = window->layoutPanel();
    EXPECT_TRUE(pane->findChild<QComboBox*>("cmbList")->currentText().startsWith("L1: S1-S2 ("))
        << pane->findChild<QComboBox*>("cmbList")->currentText().toStdString();

    // The single coil is listed under the tables' captions, its sensor on show.
    auto* magnetic = pane->findChild<MagMetaWidget*>("magWidget");
    ASSERT_NE(magnetic, nullptr);
    ASSERT_TRUE(magnetic->isVisible());
    EXPECT_EQ(magnetic->tags().join(",").toStdString(), "H1");
    ASSERT_TRUE(magnetic->row("H1"));
    QWidget* sensor = magnetic->row("H1")->widget(MagMetaWidget::SensorCol);
    pane->findChild<QScrollArea*>("scrollArea")->ensureWidgetVisible(sensor, 50, 150);
    EXPECT_TRUE(sensor->isVisible());
    QStringList captions;
    for (const QLabel* label : magnetic->findChildren<QLabel*>())
        if (label->isVisible() && (label->text() == "Sensor" || label->text() == "Gain"))
            captions << label->text();
    EXPECT_EQ(captions.size(), 2) << orvtest::lines(captions);
    pictures(window.get(), "library-pane-CS01");
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
