// A processed site over a 2-D earth, its workbenches rotated by 0, 10, 30 and 45 degrees in the
// cross-power editor and the site exported with File > Export: every rotated element carries the
// error of the fit in its workbench's frame, and the tipper, which is not rotated, the same error
// at every angle; opened again from the stored results, the export is the same.
#include "MtSiteExports.h"
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "sites/CPProxyModel.h"
#include "sites/MTProcessSite.h"
#include "sites/MaskItemRole.h"
#include "support/ModalDriver.h"
#include "support/ValueBlocks.h"
#include "vtlib/engine/CrossPowerCompact_t.h"
#include "vtlib/engine/MTEditing.h"
#include "xpeditor/CrossPowerEditorWindow.h"
#include "xpeditor/DialogNewWorkbench.h"
#include "xpeditor/WorkBenchManager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QToolButton>

#include <array>
#include <cmath>
#include <complex>

namespace userpaths {
namespace {

using cd = std::complex<double>;
using orvtest::blockValues;
constexpr double kPi = 3.14159265358979323846;
enum { EX, EY, HX, HY, HZ, RX, RY };

const QString kSite = "{5ea04417-7777-4222-8333-944455556666}";
const QString kSiteName = "Strike";
// A 2-D earth, strike along x, and its tipper.
const std::array<cd, 4> kZ{0.0, cd(6, 5), cd(-2, -1.5), 0.0};
const cd kTx(0.2, 0.05), kTy(-0.1, 0.02);
// Per window: the power of Hx and of Hy (uncorrelated, recorded without noise at the remote
// station too), and the noise on Ex, Ey and Hz that the magnetic field does not explain.
constexpr double kP = 2.0, kNoiseX = 0.3, kNoiseY = 0.02, kNoiseZ = 0.004;
constexpr int kRecords = 16, kWindowsPerRecord = 8, kWindows = kRecords * kWindowsPerRecord;
const double kFrequencies[] = {0.5, 2.0, 8.0};

// The mean cross powers of such windows.
MatrixMT earthCrossPowers() {
    Eigen::Matrix<cd, 7, 2> M = Eigen::Matrix<cd, 7, 2>::Zero();
    M(EX, 0) = kZ[0], M(EX, 1) = kZ[1], M(EY, 0) = kZ[2], M(EY, 1) = kZ[3];
    M(HX, 0) = M(RX, 0) = 1.0;
    M(HY, 1) = M(RY, 1) = 1.0;
    M(HZ, 0) = kTx, M(HZ, 1) = kTy;
    MatrixMT S = kP * M * M.adjoint();
    S(EX, EX) += kNoiseX;
    S(EY, EY) += kNoiseY;
    S(HZ, HZ) += kNoiseZ;
    return S;
}

// The site as processing leaves it: every record of a frequency holds the same cross powers.
void writeSite(const QString& projectPath) {
    ProcParams params;
    params.uuid = kSite;
    params.siteName = kSiteName;
    params.processType = PROCESS_ORTHOGONAL;
    params.hzType = HZ_PRIMARY_STATION;
    params.referenceType = REFERENCE_MAGNETIC;
    params.hasRemote = true;
    params.startTime = 1600000000u;
    params.stopTime = params.startTime + kRecords * 60u;
    MTProcessSite::SegmentMap segments;
    std::map<double, CrossPowerAvgOut> averages;
    for (double f : kFrequencies) {
        std::vector<CrossPowerOut_t> records(kRecords);
        for (int k = 0; k < kRecords; ++k) {
            records[size_t(k)].frequency = f;
            records[size_t(k)].time = params.startTime + 60.0 * k;
            records[size_t(k)].crossPower = CrossPowerCompact_t(earthCrossPowers());
            records[size_t(k)].numEstimates = kWindowsPerRecord;
        }
        averages[f] = MTEditing::GetMaskedFinalMatrix(f, records, std::vector<bool>(records.size(), true), 0.0,
                                                      MT_ROTATION_NONE, true);
        segments[f] = records;
    }
    const QString folder = projectPath + "/_process_sites/" + kSite;
    ASSERT_TRUE(QDir().mkpath(folder));
    MTProcessSite writer(folder, params);
    ASSERT_TRUE(writer.finishAndSave(averages, segments, {}));
}

// A workbench made in the editor's workbench dock, rotated by a user defined angle.
void addRotatedWorkbench(CrossPowerEditorWindow* editor, const QString& name, double degrees) {
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<DialogNewWorkbench*>(w) != nullptr; },
                [name, degrees](QWidget* w) {
                    w->findChild<QLineEdit*>("workbenchNameInput")->setText(name);
                    w->findChild<QComboBox*>("rotationTypeComboBox")->setCurrentIndex(0);
                    w->findChild<QDoubleSpinBox*>("rotationAngleSpinbox")->setValue(degrees);
                    w->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
                });
    editor->workBenchManager()->findChild<QToolButton*>("addWorkbench")->click();
    ASSERT_TRUE(driver.done());
    ASSERT_EQ(editor->workbenchProxy()->getSelectedIndex().data().toString(), name);
}

struct Expected {
    std::array<cd, 4> z;
    std::array<double, 4> zVar;
    double phsErrXY, phsErrYX; // degrees
    double tipperVar;
};

// In axes turned by theta, R = [c s; -s c]: Z' = R Z R^T; H stays isotropic of power P, the noise
// on Ex' is c^2 nx + s^2 ny and on Ey' s^2 nx + c^2 ny. The least-squares error of each element of
// a row is that noise power, unbiased for the row's two unknowns, over N P. The tipper, Hz against
// the unrotated H, keeps its own at every angle.
Expected expectedAt(double degrees) {
    const double theta = degrees * kPi / 180, c = std::cos(theta), s = std::sin(theta);
    const cd xx = kZ[0], xy = kZ[1], yx = kZ[2], yy = kZ[3];
    Expected e;
    e.z = {c * c * xx + c * s * (xy + yx) + s * s * yy, c * c * xy - s * s * yx + c * s * (yy - xx),
           c * c * yx - s * s * xy + c * s * (yy - xx), s * s * xx - c * s * (xy + yx) + c * c * yy};
    const double rowX = (c * c * kNoiseX + s * s * kNoiseY) / ((kWindows - 2) * kP);
    const double rowY = (s * s * kNoiseX + c * c * kNoiseY) / ((kWindows - 2) * kP);
    e.zVar = {rowX, rowX, rowY, rowY};
    // A phase scatters by the complex error over twice the squared modulus.
    e.phsErrXY = std::sqrt(rowX / (2 * std::norm(e.z[1]))) * 180 / kPi;
    e.phsErrYX = std::sqrt(rowY / (2 * std::norm(e.z[2]))) * 180 / kPi;
    e.tipperVar = kNoiseZ / ((kWindows - 2) * kP);
    return e;
}

const struct {
    const char* workbench;
    double degrees;
} kAngles[] = {{"R0", 0}, {"R10", 10}, {"R30", 30}, {"R45", 45}};

// Every rotated workbench's file checked against the errors of its frame.
void expectErrorsOfEachFrame(const std::map<QString, QString>& files) {
    for (const auto& angle : kAngles) {
        SCOPED_TRACE(angle.workbench);
        const auto file = files.find(kSiteName + "_" + angle.workbench + ".edi");
        ASSERT_NE(file, files.end()) << "no EDI file of the workbench";
        const QString& edi = file->second;
        const Expected e = expectedAt(angle.degrees);
        const std::vector<double> freq = blockValues(edi, ">FREQ");
        ASSERT_EQ(freq.size(), std::size(kFrequencies)) << edi.toStdString();
        const auto near = [](double got, double want, const char* what, size_t k) {
            // Five significant digits are written.
            EXPECT_NEAR(got, want, 2e-5 * std::fabs(want) + 1e-12) << what << " at row " << k;
        };
        const char* names[4] = {"ZXX", "ZXY", "ZYX", "ZYY"};
        for (const char* label : {">ZROT", ">ZXXR", ">ZXXI", ">ZXX.VAR", ">ZXYR", ">ZXYI", ">ZXY.VAR", ">ZYXR",
                                  ">ZYXI", ">ZYX.VAR", ">ZYYR", ">ZYYI", ">ZYY.VAR", ">PHSXY.ERR", ">PHSYX.ERR",
                                  ">TXR.EXP", ">TYR.EXP", ">TXVAR.EXP", ">TYVAR.EXP"})
            ASSERT_EQ(blockValues(edi, label).size(), freq.size()) << label;
        for (size_t k = 0; k < freq.size(); ++k) {
            near(blockValues(edi, ">ZROT")[k], angle.degrees, "ZROT", k);
            for (size_t i = 0; i < 4; ++i) {
                const QString n = names[i];
                const double scale = std::abs(kZ[1]);
                EXPECT_NEAR(blockValues(edi, ">" + n + "R")[k], e.z[i].real(), 2e-5 * scale) << names[i];
                EXPECT_NEAR(blockValues(edi, ">" + n + "I")[k], e.z[i].imag(), 2e-5 * scale) << names[i];
                near(blockValues(edi, ">" + n + ".VAR")[k], e.zVar[i], names[i], k);
            }
            near(blockValues(edi, ">PHSXY.ERR")[k], e.phsErrXY, "PHSXY.ERR", k);
            near(blockValues(edi, ">PHSYX.ERR")[k], e.phsErrYX, "PHSYX.ERR", k);
            near(blockValues(edi, ">TXVAR.EXP")[k], e.tipperVar, "TXVAR.EXP", k);
            near(blockValues(edi, ">TYVAR.EXP")[k], e.tipperVar, "TYVAR.EXP", k);
            near(blockValues(edi, ">TXR.EXP")[k], kTx.real(), "TXR.EXP", k);
            near(blockValues(edi, ">TYR.EXP")[k], kTy.real(), "TYR.EXP", k);
        }
    }
}

using RotatedErrorsPath = UserPath;

TEST_F(RotatedErrorsPath, RotatedWorkbenchesExportTheErrorsOfTheirFrame) {
    const Project project = newProject("Rotated errors");
    writeSite(project.path);
    if (HasFatalFailure())
        return;
    {
        ProjectWindow window(project);
        window.resize(1200, 700);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return window.getAvailableMTSites().size() == 1; }, 30000));

        // The site's editor, opened with Edit; one workbench per angle; closed, which saves.
        window.setCurrentTab(ProjectWindow::ProcessedMTTab);
        clickEdit(window.getMTSiteTab(), window.processDataModel(), kSite);
        if (HasFatalFailure())
            return;
        QPointer<CrossPowerEditorWindow> editor =
            qobject_cast<CrossPowerEditorWindow*>(window.getMTSiteTab()->editorWindow(kSite));
        ASSERT_TRUE(editor);
        for (const auto& angle : kAngles) {
            addRotatedWorkbench(editor, angle.workbench, angle.degrees);
            if (HasFatalFailure())
                return;
        }
        editor->close();
        ASSERT_TRUE(waitUntil([&] { return editor.isNull(); }, 10000));

        expectErrorsOfEachFrame(MtSiteExports(dialogAnswers).edi(window));
    }
    // The project opened again: the results stored by the editor are read back.
    ProjectWindow window(project);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.getAvailableMTSites().size() == 1; }, 30000));
    expectErrorsOfEachFrame(MtSiteExports(dialogAnswers).edi(window));
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
