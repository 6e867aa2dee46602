// The demo's transmitter as a newcomer meets it: its frequency in the TDEM page's site list and
// in the TDEM stack editor, its type in the layout pane of either transmitter recording.
#include "StackEditorSteps.h"
#include "TimelineClick.h"
#include "UserPathFixture.h"

#include "support/WidgetFit.h"
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMStackRejectionDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>

namespace userpaths {
namespace {

using TransmitterFieldsPath = UserPath;

// The text the page's site list shows for the site under the column of that header.
QString siteCell(QWidget* page, ProcessDataModel* sites, const QString& siteId, const QString& header) {
    auto* tree = page->findChild<ProcessDataTree*>("dataTree");
    auto* proxy = tree ? qobject_cast<QAbstractProxyModel*>(tree->model()) : nullptr;
    if (!proxy)
        return "no site list";
    const QModelIndex row = proxy->mapFromSource(sites->indexOfSite(siteId));
    for (int c = 0; c < proxy->columnCount(); ++c)
        if (proxy->headerData(c, Qt::Horizontal).toString() == header && !tree->isColumnHidden(c))
            return row.siblingAtColumn(c).data().toString();
    return "no shown column " + header;
}

// The transmitter type the layout pane shows for the transmitter recording, on the page of its
// technique; what else it shows when that page is not the one on show.
QString shownTxType(ProjectWindow* page, const std::string& folder, const char* pageName, const char* label) {
    clickBar(page, QDir(qs(folder)).dirName());
    if (::testing::Test::HasFatalFailure())
        return "not selected";
    auto* pages = page->layoutPanel()->findChild<QStackedWidget*>("jexTechniqueStackedWidget");
    if (!pages || !pages->isVisible() || pages->currentWidget()->objectName() != pageName)
        return QStringLiteral("page %1 on show").arg(pages ? pages->currentWidget()->objectName() : "none");
    page->layoutPanel()->findChild<QScrollArea*>("scrollArea")->ensureWidgetVisible(pages, 50, 50);
    return pages->currentWidget()->findChild<QLabel*>(label)->text();
}

TEST_F(TransmitterFieldsPath, TheDemosTransmitterFrequencyAndTypeShowWhereverAPageHasThem) {
    const auto window = importIntoNewProject(
        "Transmitters", {demo().csamtTx, demo().tdem, demo().tdemTx, demo().calibration}, 3);
    ASSERT_NE(window, nullptr);
    window->resize(1366, 768);
    window->show();

    EXPECT_EQ(shownTxType(window.get(), demo().tdemTx, "page_TDEM", "tdem_TxName").toStdString(), "KX3");
    pictures(window.get(), "library-pane-TX02");
    EXPECT_EQ(shownTxType(window.get(), demo().csamtTx, "page_CSAMT", "csamt_TxName").toStdString(), "KX3");
    pictures(window.get(), "library-pane-TX01");

    window->setCurrentTab(ProjectWindow::ProcessedTDEMTab);
    TDEMDataTab* tab = window->getTDEMSiteTab();
    const QString siteId = QDir(qs(demo().tdem)).dirName() + "_H1";
    ASSERT_TRUE(waitUntil([&] { return bool(tab->getSite(siteId)); }, 30000));
    EXPECT_EQ(siteCell(tab, window->processDataModel(), siteId, "Tx Frequency").toStdString(), "25 Hz");
    pictures(window.get(), "tdem-page");

    clickEdit(tab, window->processDataModel(), siteId);
    ASSERT_FALSE(HasFatalFailure());
    auto* editor = qobject_cast<TDEMStackRejectionDialog*>(tab->openEditor(siteId));
    ASSERT_NE(editor, nullptr) << "Edit did not open the stack editor";
    EXPECT_EQ(editor->findChild<QComboBox*>("freqCombo")->currentText().toStdString(), "25 Hz");
    orvtest::pictureWhenAsked(editor, "tdem-stack-editor");
    editor->close();
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
