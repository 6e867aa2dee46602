// The demo's MT site processed through the wizard and the queue and written with File > Export:
// its vertical channel recorded its sensor's noise alone, as over a layered earth, so the EDI holds
// a tipper near 0 with a real error; the program's notes of a "Full JSON format" information block
// stay in its object, through the export and through the EDI merger; an unrotated PLT names no
// rotation.
#include "MergerSteps.h"
#include "MtSiteExports.h"
#include "UserPathFixture.h"

#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataRoles.h"
#include "sites/MTProcessSite.h"
#include "support/ActionByText.h"
#include "support/ModalDriver.h"
#include "support/ValueBlocks.h"
#include "vtlib/engine/MTShared.h"
#include "writers/MTMergingTool.h"

#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace userpaths {
namespace {

using orvtest::blockValues;

class MtDemoTipperPath : public UserPath {
protected:
    void TearDown() override {
        delete main;
        UserPath::TearDown();
    }
    ManageMainWindow* main = nullptr;
};

// The object of a JSON information block; MAXINFO must count its characters.
QJsonObject jsonInfo(const QString& edi) {
    const int at = edi.indexOf(">INFO");
    const QString block = edi.mid(at, edi.indexOf(">=DEFINEMEAS") - at);
    const int maxInfo = QRegularExpression("^>INFO +MAXINFO=(\\d+)\n").match(block).captured(1).toInt();
    const QString text = block.mid(block.indexOf('\n') + 1).trimmed() + "\n";
    EXPECT_EQ(maxInfo, text.size()) << block.toStdString();
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    EXPECT_TRUE(document.isObject()) << block.toStdString();
    return document.object();
}

// The frequencies a block's "LEFT OUT" notes name.
QStringList leftOutNamed(const QJsonObject& info) {
    QStringList named;
    for (const QJsonValue& note : info.value("processing_notes").toArray()) {
        const QRegularExpressionMatch m =
            QRegularExpression("^LEFT OUT: (.*) Hz, whose").match(note.toString());
        if (m.hasMatch())
            named << m.captured(1).split(", ");
    }
    return named;
}

TEST_F(MtDemoTipperPath, TheTipperIsNearZeroWithAnErrorAndTheNotesStayInTheJsonBlock) {
    ProjectWindow* page = processDemoMt(main, "Demo tipper", {"MT01 tipper"});
    ASSERT_NE(page, nullptr);
    ProjectWindow& window = *page;
    const QSharedPointer<MTProcessSite> site = window.getAvailableMTSites().first();
    EXPECT_EQ(window.processDataModel()
                  ->indexOfSite(site->getUuid())
                  .siblingAtColumn(TipperColumn)
                  .data()
                  .toString(),
              "Yes");

    // File > Export, MT exchange, EDI, "INFO layout:" Full JSON.
    MtSiteExports exports(dialogAnswers);
    const std::map<QString, QString> files = exports.edi(window, 1);
    ASSERT_EQ(files.size(), 1u);
    const QString edi = files.begin()->second;
    const std::vector<double> freq = blockValues(edi, ">FREQ");
    ASSERT_GT(freq.size(), 20u) << edi.left(3000).toStdString();
    std::vector<double> tipper[6];
    const char* const labels[6] = {">TXR.EXP", ">TXI.EXP", ">TXVAR.EXP",
                                   ">TYR.EXP", ">TYI.EXP", ">TYVAR.EXP"};
    for (int b = 0; b < 6; ++b) {
        tipper[b] = blockValues(edi, labels[b]);
        ASSERT_EQ(tipper[b].size(), freq.size()) << labels[b];
    }
    const auto& averages = site->getOutputByID(0).resultHandler.results;
    int withError = 0;
    for (size_t k = 0; k < freq.size(); ++k) {
        SCOPED_TRACE(std::to_string(freq[k]) + " Hz");
        const auto average = averages.lower_bound(freq[k] * (1 - 1e-5));
        ASSERT_NE(average, averages.end());
        const double independent =
            independentEstimates(double(average->second.numEstimates),
                                 overlapInflationAt(site->overlapInflations(), average->first));
        for (int axis = 0; axis < 2; ++axis) {
            const std::complex<double> t(tipper[3 * axis][k], tipper[3 * axis + 1][k]);
            const double variance = tipper[3 * axis + 2][k];
            // The earth gives no vertical field: what the channel holds is the sensor's noise, a
            // hundredth of the horizontal field. Never the exact 0 of a channel that holds nothing.
            EXPECT_LT(std::abs(t), 0.1) << labels[3 * axis];
            EXPECT_GT(std::abs(t), 0.0) << labels[3 * axis];
            if (independent <= 2.0)
                continue;
            // A real error: finite, and the estimate of a zero tipper lies within a few of them.
            if (!(variance > 0.0 && variance < 1e31)) {
                ADD_FAILURE() << labels[3 * axis + 2] << " " << variance;
                continue;
            }
            EXPECT_LT(std::abs(t), 5.0 * std::sqrt(variance)) << labels[3 * axis] << " " << variance;
            ++withError;
        }
    }
    EXPECT_GT(withError, 40);

    // The frequencies whose windows count as two or fewer estimates are in the section or named as
    // left out, inside the JSON object; only frequencies the section lacks are named.
    const QJsonObject info = jsonInfo(edi);
    const QStringList named = leftOutNamed(info);
    const auto written = [&freq](double f) {
        return std::any_of(freq.begin(), freq.end(), [f](double g) { return std::fabs(g - f) <= 1e-5 * f; });
    };
    for (const auto& entry : averages) {
        const QString name = QString::number(entry.first, 'g', 6);
        const double independent = independentEstimates(
            double(entry.second.numEstimates), overlapInflationAt(site->overlapInflations(), entry.first));
        if (entry.second.numEstimates > 0 && independent <= 2.0) {
            EXPECT_NE(written(entry.first), named.contains(name)) << name.toStdString();
        }
        if (written(entry.first)) {
            EXPECT_FALSE(named.contains(name)) << name.toStdString();
        }
    }

    // The combined PLT of the unrotated workbench: no rotation line.
    const std::map<QString, QString> plts = exports.plt(window);
    ASSERT_EQ(plts.size(), 1u);
    const QString plt = plts.begin()->second;
    EXPECT_TRUE(plt.contains(">!****MT RESULTS****!\n!")) << plt.left(1500).toStdString();
    EXPECT_FALSE(plt.contains("ROTATED BY")) << plt.left(1500).toStdString();

    // Tools > EDI Merger: the export joined with itself at its middle frequency, with Browse and Merge.
    orvtest::TempDir dir("orv_merge");
    const QString source = QString::fromStdString(dir.path()) + "/site.edi";
    const QString merged = QString::fromStdString(dir.path()) + "/merged.edi";
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(edi.toUtf8());
    }
    QString count;
    mergeWithTool(main, dialogAnswers, source, source, freq[freq.size() / 2], merged, &count);
    EXPECT_EQ(count, QString("%1 frequencies in the merged file").arg(freq.size()));
    const QString out = readText(merged);
    EXPECT_EQ(blockValues(out, ">FREQ"), freq);
    const QJsonObject mergedInfo = jsonInfo(out);
    EXPECT_EQ(leftOutNamed(mergedInfo), named);
    EXPECT_EQ(mergedInfo.value("processing_notes").toArray().size(), named.isEmpty() ? 0 : 1)
        << QJsonDocument(mergedInfo).toJson().toStdString();
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
