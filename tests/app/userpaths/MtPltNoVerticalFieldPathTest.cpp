// A site that declares a vertical channel whose spectra hold no vertical field, written as a PLT
// with File > Export: no tipper part is written as a value, both parts of TZX and TZY carry the
// empty value.
#include "MtSiteExports.h"
#include "UserPathFixture.h"

#include "sites/MTProcessSite.h"
#include "support/SyntheticProcessedSites.h"

#include <QRegularExpression>

namespace userpaths {
namespace {

using MtPltNoVerticalFieldPath = UserPath;

// The rows of the PLT's table: the lines after its column titles up to the end mark.
std::vector<QStringList> tableRows(const QString& text) {
    const QStringList lines = text.split('\n');
    const int titles = lines.indexOf(QRegularExpression("^!.*FREQ.*"));
    std::vector<QStringList> rows;
    for (int i = titles + 1; titles > 0 && i < lines.size() && lines[i] != ">END"; ++i)
        rows.push_back(lines[i].split(' ', Qt::SkipEmptyParts));
    return rows;
}

TEST_F(MtPltNoVerticalFieldPath, BothTipperPartsAreEmptyWhereTheSpectraHoldNoVerticalField) {
    orvtest::ProcessedProject folder;
    ASSERT_TRUE(folder.writeMTSite("Quiet Hz", orvtest::siteUuid(1), 4, 8,
                                   [](ProcParams& p) { p.hzType = HZ_PRIMARY_STATION; }));
    Project project{"Quiet Hz", folder.path(), "{quiet-hz}", false};
    ASSERT_TRUE(ProjectManager::writeMarker(project.path, project));
    ProjectWindow window(project);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.getAvailableMTSites().size() == 1; }, 30000));

    MtSiteExports exports(dialogAnswers);
    const std::map<QString, QString> plts = exports.plt(window);
    ASSERT_EQ(plts.size(), 1u);
    const QString plt = plts.begin()->second;
    const std::vector<QStringList> rows = tableRows(plt);
    ASSERT_EQ(rows.size(), 4u) << plt.toStdString();
    for (const QStringList& cells : rows) {
        ASSERT_EQ(cells.size(), 14) << cells.join(' ').toStdString();
        // TZXR TZXI TZYR TZYI
        EXPECT_EQ(cells.mid(10), (QStringList{"1.00000E+32", "1.00000E+32", "1.00000E+32", "1.00000E+32"}))
            << cells.join(' ').toStdString();
    }
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
