// The EDI merger driven by its buttons (Browse for A and B, the split typed, Merge): the merged
// file says what it lacks after the split (tippers, left-out frequencies), keeps its own notes of a
// JSON information block inside the object beside the user's, reads those of files the previous
// release wrote, and the dialog counts the frequencies it writes.
#include "writers/MTMergingTool.h"

#include "WriterFixtures.h"
#include "common/VtFileDialog.h"
#include "support/TempDir.h"
#include "support/WidgetFit.h"
#include "writers/EDIWriter.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace writertest;

namespace {

constexpr double SPLIT = 5.0;
constexpr double EMPTY = 1.0E32;
// Power of the vertical field that the tipper does not predict: its residual.
constexpr double HZ_RESIDUAL = 0.5;

const char* const TIPPER_BLOCKS[] = {">TXR.EXP", ">TXI.EXP", ">TXVAR.EXP",
                                     ">TYR.EXP", ">TYI.EXP", ">TYVAR.EXP"};
const char* const ERROR_BLOCKS[] = {">ZXX.VAR",   ">ZXY.VAR",   ">ZYX.VAR",   ">ZYY.VAR",
                                    ">RHOXY.ERR", ">RHOYX.ERR", ">RHOXX.ERR", ">RHOYY.ERR",
                                    ">PHSXY.ERR", ">PHSYX.ERR", ">PHSXX.ERR", ">PHSYY.ERR"};

double frequency(double hi, double lo, int i) {
    return hi * std::pow(lo / hi, i / 9.0);
}

QString named(double f) {
    return QString::number(f, 'g', 6);
}

uint64_t estimatesAt(int i) {
    return 100 + 7 * i;
}

// A site's export: ten frequencies from hi down to lo over the half-space, tipper (0.1, 0.05)
// and (-0.2, 0) where the vertical field was recorded, residuals on E and Hz so that every error
// is finite. Frequencies `few` rest on two windows and are left out.
EDIWriter siteExport(double hi, double lo, bool verticalField, const std::set<int>& few = {}) {
    EDIWriter w;
    w.headLines = QStringList{"DATAID=\"S\"", "STDVERS=\"SEG 1.0\""};
    w.hasHz = verticalField;
    // The reader ends an information block at the measurements.
    w.measurement = ">=DEFINEMEAS\n    MAXCHAN=7\n\n>HMEAS ID=1.000 CHTYPE=HX X=0.0 Y=0.0 Z=0.0 AZM=0\n\n";
    for (int i = 0; i < 10; ++i) {
        CrossPowerAvgOut a =
            matrixOf(halfSpace(), verticalField, 1.0 + 0.3 * i, few.count(i) ? 2 : estimatesAt(i));
        a.matrix(Ex, Ex) += 40.0;
        a.matrix(Ey, Ey) += 25.0;
        if (verticalField)
            a.matrix(Hz, Hz) += HZ_RESIDUAL;
        w.spectra[frequency(hi, lo, i)] = a;
    }
    return w;
}

// The information layout "Full JSON format": the document's characters counted in MAXINFO.
QString jsonInfo(const QJsonObject& object) {
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    return ">INFO  MAXINFO=" + QString::number(text.size()) + "\n" + text + "\n\n";
}

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The text without the error blocks of the MT section (label line and values).
QByteArray withoutErrors(const QString& text) {
    const QStringList errors(std::begin(ERROR_BLOCKS), std::end(ERROR_BLOCKS));
    QStringList kept;
    bool dropping = false;
    for (const QString& line : text.split('\n')) {
        if (line.startsWith('>'))
            dropping = errors.contains(line.section(' ', 0, 0));
        if (!dropping)
            kept << line;
    }
    return kept.join('\n').toUtf8();
}

void writeText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The text with every value of the block `label` set to `value`.
QString withBlockValue(const QString& text, const QString& label, double value) {
    QStringList lines = text.split('\n');
    const int at = lines.indexOf(QRegularExpression("^" + QRegularExpression::escape(label) + " .*"));
    if (at < 0)
        return text;
    const int n = lines[at].section("//", 1).trimmed().toInt();
    int done = 0;
    for (int j = at + 1; j < lines.size() && done < n; ++j) {
        const int count = lines[j].split(' ', Qt::SkipEmptyParts).size();
        lines[j] = QString("  %1").arg(value, 0, 'E', 5).repeated(count);
        done += count;
    }
    return lines.join('\n');
}

// The file's information block, from ">INFO" up to the measurements.
QString infoOf(const QString& edi) {
    const int at = edi.indexOf(">INFO");
    return at < 0 ? QString() : edi.mid(at, edi.indexOf(">=DEFINEMEAS") - at);
}

// A JSON information block's object; empty when the block is not one.
QJsonObject jsonOf(const QString& info, int* maxInfo = nullptr, int* characters = nullptr) {
    const int body = info.indexOf('\n') + 1;
    const QString text = info.mid(body).trimmed() + "\n";
    if (maxInfo)
        *maxInfo = QRegularExpression("MAXINFO=(\\d+)").match(info).captured(1).toInt();
    if (characters)
        *characters = int(text.size());
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The file as the previous release wrote it with a JSON information block: the program's notes
// on lines of their own after the document, which MAXINFO does not count.
QString inPreviousLayout(const QString& edi) {
    const QString info = infoOf(edi);
    QJsonObject object = jsonOf(info);
    QString lines;
    for (const QJsonValue& note : object.take("processing_notes").toArray())
        lines += "    " + note.toString() + "\n";
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    QString edi2 = edi;
    return edi2.replace(info,
                        ">INFO  MAXINFO=" + QString::number(text.size()) + "\n" + text + "\n" + lines + "\n");
}

// The file as a release between wrote it: the program's notes listed under "notes", in place of
// the user's text.
QString inListedLayout(const QString& edi) {
    const QString info = infoOf(edi);
    QJsonObject object = jsonOf(info);
    object.insert("notes", object.take("processing_notes"));
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    QString edi2 = edi;
    return edi2.replace(info, ">INFO  MAXINFO=" + QString::number(text.size()) + "\n" + text + "\n\n");
}

struct MergeButtons : ::testing::Test {
    void SetUp() override {
        QCoreApplication::setApplicationVersion("v2.56.1.3");
        VtFileDialog::setAnswerer([this](const VtFileDialog::Request&) {
            return answers.isEmpty() ? QStringList() : answers.takeFirst();
        });
    }
    void TearDown() override {
        VtFileDialog::setAnswerer(nullptr);
        QCoreApplication::setApplicationVersion(QString());
    }
    QString file(const QString& name) const { return QString::fromStdString(dir.path()) + "/" + name; }

    // A and B picked with their Browse buttons, the split typed, Merge clicked: the merged text.
    QString merge(MTMergingTool& tool, const QString& a, const QString& b, double split = SPLIT) {
        answers << QStringList{file(a)};
        tool.findChild<QPushButton*>("browseABtn")->click();
        answers << QStringList{file(b)};
        tool.findChild<QPushButton*>("browseBBtn")->click();
        tool.findChild<QDoubleSpinBox*>("splitSpinBox")->setValue(split);
        answers << QStringList{file("merged.edi")};
        QFile::remove(file("merged.edi"));
        tool.findChild<QPushButton*>("mergeBtn")->click();
        EXPECT_TRUE(answers.isEmpty());
        return readText(file("merged.edi"));
    }
    static QString label(const MTMergingTool& tool, const char* name) {
        return tool.findChild<QLabel*>(name)->text();
    }

    QList<QStringList> answers;
    orvtest::TempDir dir;
};

TEST_F(MergeButtons, FrequenciesFromASourceWithoutVerticalFieldHaveNoTipperAndAreNamed) {
    // B's site recorded no vertical field: its file has no tipper blocks, or, written by an
    // earlier release for a site that declared one, a tipper of exactly 0 without a variance.
    EDIWriter declared = siteExport(10.0, 0.01, false);
    declared.hasHz = true;
    QString zeroTipper = QString::fromUtf8(declared.text());
    zeroTipper.remove(infoOf(zeroTipper)); // which named none
    for (const char* label : {">TXR.EXP", ">TXI.EXP", ">TYR.EXP", ">TYI.EXP"})
        zeroTipper = withBlockValue(zeroTipper, label, 0.0);
    ASSERT_EQ(blockValues(zeroTipper, ">TXR.EXP"), std::vector<double>(10, 0.0));
    ASSERT_EQ(blockValues(zeroTipper, ">TXVAR.EXP"), std::vector<double>(10, EMPTY));
    const struct {
        const char* name;
        QByteArray b;
    } cases[] = {
        {"no tipper blocks", siteExport(10.0, 0.01, false).text()},
        {"a tipper of 0 without variance", zeroTipper.toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        siteExport(1000.0, 1.0, true).save(file("a.edi"));
        writeText(file("b.edi"), c.b);
        MTMergingTool tool;
        const QString merged = merge(tool, "a.edi", "b.edi");
        const std::vector<double> freq = blockValues(merged, ">FREQ");
        ASSERT_EQ(freq.size(), 16u) << merged.toStdString();

        // B's frequencies, highest first, as the information block names them.
        QStringList withoutTipper;
        for (int i = 1; i < 10; ++i)
            withoutTipper << named(frequency(10.0, 0.01, i));
        EXPECT_TRUE(infoOf(merged).contains("    NO TIPPER: " + withoutTipper.join(", ") +
                                            " Hz, whose spectra hold no vertical field\n"))
            << infoOf(merged).toStdString();
        EXPECT_EQ(
            label(tool, "errorLabel").toStdString(),
            "b.edi holds no vertical field at 9 of the 9 frequencies taken from it: the merged file has "
            "no tipper there (named in its information block).");
        EXPECT_EQ(label(tool, "mergedCountLabel").toStdString(), "16 frequencies in the merged file");
        for (const QSize size : {QSize(1200, 700), QSize(1366, 768)}) {
            tool.resize(size);
            tool.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(orvtest::cutTexts(&tool).isEmpty()) << orvtest::lines(orvtest::cutTexts(&tool));
            orvtest::pictureWhenAsked(&tool, "merger-no-tipper");
        }

        std::vector<double> values[6];
        for (int b = 0; b < 6; ++b) {
            values[b] = blockValues(merged, TIPPER_BLOCKS[b]);
            ASSERT_EQ(values[b].size(), freq.size()) << TIPPER_BLOCKS[b];
        }
        for (size_t k = 0; k < freq.size(); ++k) {
            SCOPED_TRACE(std::to_string(freq[k]) + " Hz");
            if (freq[k] < SPLIT) {
                for (int b = 0; b < 6; ++b)
                    EXPECT_EQ(values[b][k], EMPTY) << TIPPER_BLOCKS[b];
                continue;
            }
            // A's earth, and the variances a residual power r over the magnetic cross-power S of n
            // estimates gives: r [S^-1]_xx / (n - 2), S = s (4, 0.3+0.7i; 0.3-0.7i, 2.5) with
            // det S = 9.42 s^2.
            int i = 0;
            while (i < 10 && std::fabs(frequency(1000.0, 1.0, i) - freq[k]) > 1e-5 * freq[k])
                ++i;
            ASSERT_LT(i, 10);
            const double s = 1.0 + 0.3 * i, n = double(estimatesAt(i));
            const double varX = HZ_RESIDUAL * 2.5 / (9.42 * s) / (n - 2.0);
            const double varY = HZ_RESIDUAL * 4.0 / (9.42 * s) / (n - 2.0);
            EXPECT_NEAR(values[0][k], 0.1, 1e-5);
            EXPECT_NEAR(values[1][k], 0.05, 1e-5);
            EXPECT_NEAR(values[2][k], varX, 1e-4 * varX);
            EXPECT_NEAR(values[3][k], -0.2, 1e-5);
            EXPECT_NEAR(values[4][k], 0.0, 1e-5);
            EXPECT_NEAR(values[5][k], varY, 1e-4 * varY);
        }
    }
}

TEST_F(MergeButtons, TheMergedFileNamesTheFrequenciesEachSourceLeftOutOnItsSide) {
    // A leaves out 215 Hz (kept above the split) and 2.15 Hz (B supplies that side); B leaves out
    // 10 Hz (not taken) and 0.464 Hz (taken).
    const double lostAbove = frequency(1000.0, 1.0, 2), lostBelow = frequency(10.0, 0.01, 4);
    const QString leftOut = "LEFT OUT: " + named(lostAbove) + ", " + named(lostBelow) +
                            " Hz, whose impedances rest on too few windows to give an error";
    const QString warning = "Errors too narrow";
    // What the users typed as the sites' notes.
    const QString typedA = "Fence 40 m north.\n\"Gate\" locked; LEFT OUT: nothing", typedB = "Windy";
    const QJsonObject metaA{{"project", "Survey"}, {"notes", typedA}},
        metaB{{"project", "Survey"}, {"notes", typedB}, {"warning", warning}};
    enum Layout { Compact, Json, PreviousJson, ListedJson };
    const struct {
        const char* name;
        QString infoA, infoB;
        Layout layout;
    } cases[] = {
        {"compact information blocks", ">INFO MAXINFO=2\n    PROJECT NAME: Survey\n\n",
         ">INFO MAXINFO=2\n    WARNING: " + warning + "\n\n", Compact},
        {"full JSON information blocks", jsonInfo(metaA), jsonInfo(metaB), Json},
        // B merged before from a file with a warning of its own.
        {"full JSON information blocks of the previous release", jsonInfo(metaA),
         EDIWriter::withInfoLines(jsonInfo(metaB), {"    WARNING: c.edi (below 0.1 Hz): Old errors"}),
         PreviousJson},
        {"full JSON information blocks with the notes listed", jsonInfo(metaA),
         EDIWriter::withInfoLines(jsonInfo(metaB), {"    WARNING: c.edi (below 0.1 Hz): Old errors"}),
         ListedJson},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EDIWriter a = siteExport(1000.0, 1.0, true, {2, 8});
        a.infoBlock = c.infoA;
        EDIWriter b = siteExport(10.0, 0.01, true, {0, 4});
        b.infoBlock = c.infoB;
        if (c.layout == PreviousJson) {
            writeText(file("a.edi"), inPreviousLayout(QString::fromUtf8(a.text())).toUtf8());
            writeText(file("b.edi"), inPreviousLayout(QString::fromUtf8(b.text())).toUtf8());
            const QString info = infoOf(readText(file("a.edi")));
            ASSERT_TRUE(info.contains("}\n\n    LEFT OUT: ")) << info.toStdString();
        } else if (c.layout == ListedJson) {
            writeText(file("a.edi"), inListedLayout(QString::fromUtf8(a.text())).toUtf8());
            writeText(file("b.edi"), inListedLayout(QString::fromUtf8(b.text())).toUtf8());
            const QString info = infoOf(readText(file("b.edi")));
            ASSERT_EQ(jsonOf(info).value("notes").toArray().size(), 2) << info.toStdString();
        } else {
            a.save(file("a.edi"));
            b.save(file("b.edi"));
        }
        // Each source names its own, inside the object of a JSON block, beside the user's notes.
        for (const char* name : {"a.edi", "b.edi"}) {
            if (c.layout == PreviousJson || c.layout == ListedJson)
                break;
            const QString info = infoOf(readText(file(name)));
            int maxInfo = 0, characters = 0;
            const QJsonObject object = jsonOf(info, &maxInfo, &characters);
            EXPECT_EQ(!object.isEmpty(), c.layout == Json) << name << "\n" << info.toStdString();
            if (c.layout == Json) {
                EXPECT_EQ(maxInfo, characters) << name;
                EXPECT_EQ(object.value("processing_notes").toArray().size(), 1) << info.toStdString();
                EXPECT_EQ(object.value("notes"), QJsonValue(name == QString("a.edi") ? typedA : typedB));
            }
        }

        MTMergingTool tool;
        const QString merged = merge(tool, "a.edi", "b.edi");
        EXPECT_EQ(blockValues(merged, ">FREQ").size(), 14u);
        EXPECT_EQ(label(tool, "mergedCountLabel").toStdString(), "14 frequencies in the merged file");
        const QString info = infoOf(merged);
        const QString warned = "WARNING: b.edi (below 5 Hz): " + warning;
        if (c.layout == Compact) {
            EXPECT_EQ(info.toStdString(), (">INFO MAXINFO=4\n    PROJECT NAME: Survey\n    " + warned +
                                           "\n    " + leftOut + "\n\n")
                                              .toStdString());
            continue;
        }
        int maxInfo = 0, characters = 0;
        const QJsonObject object = jsonOf(info, &maxInfo, &characters);
        ASSERT_FALSE(object.isEmpty()) << info.toStdString();
        EXPECT_EQ(maxInfo, characters);
        EXPECT_EQ(object.value("project").toString(), "Survey");
        // A list under the user's key was the program's, not what the user typed.
        const QJsonValue typed =
            c.layout == ListedJson ? QJsonValue(QJsonValue::Undefined) : QJsonValue(typedA);
        EXPECT_EQ(object.value("notes"), typed) << info.toStdString();
        QJsonArray notes{warned, leftOut};
        if (c.layout == PreviousJson || c.layout == ListedJson)
            notes.insert(1, "WARNING: b.edi (below 5 Hz): c.edi (below 0.1 Hz): Old errors");
        EXPECT_EQ(object.value("processing_notes").toArray(), notes) << info.toStdString();
    }
}

TEST_F(MergeButtons, OutsideFilesWithoutCountsOrErrorsKeepTheirFrequenciesAndTheCountIsOfThoseWritten) {
    // Another program's files: no AVGT, no error blocks.
    const auto outside = [](const EDIWriter& w) {
        return withoutErrors(
            QString::fromUtf8(asOtherProgram(w.text())).remove(QRegularExpression(" AVGT=\\d+")));
    };
    writeText(file("a.edi"), outside(siteExport(1000.0, 1.0, false)));
    writeText(file("b.edi"), outside(siteExport(10.0, 0.01, false)));
    MTMergingTool tool;
    const QString merged = merge(tool, "a.edi", "b.edi");
    EXPECT_EQ(blockValues(merged, ">FREQ").size(), 16u) << merged.toStdString();
    EXPECT_EQ(merged.count(">SPECTRA "), 16);
    EXPECT_EQ(label(tool, "mergedCountLabel").toStdString(), "16 frequencies in the merged file");
    EXPECT_EQ(
        label(tool, "errorLabel").toStdString(),
        "a.edi gives neither errors nor the number of estimates averaged (AVGT) at 7 of the 7 frequencies "
        "taken from it: the merged file holds the empty value for their errors.\n"
        "b.edi gives neither errors nor the number of estimates averaged (AVGT) at 9 of the 9 frequencies "
        "taken from it: the merged file holds the empty value for their errors.");

    // Our own file without its error blocks, one frequency averaged from two windows: the merged
    // file leaves that one out, names it, and the dialog does not count it.
    const double two = frequency(10.0, 0.01, 6);
    QString b = QString::fromUtf8(withoutErrors(QString::fromUtf8(siteExport(10.0, 0.01, false).text())));
    const int at = b.indexOf(">SPECTRA FREQ=" + QString::number(two, 'g', 12) + " ");
    ASSERT_GE(at, 0);
    const QRegularExpressionMatch count = QRegularExpression("AVGT=\\d+").match(b, at);
    b.replace(count.capturedStart(), count.capturedLength(), "AVGT=2");
    writeText(file("b.edi"), b.toUtf8());
    siteExport(1000.0, 1.0, false).save(file("a.edi"));
    MTMergingTool own;
    const QString mergedOwn = merge(own, "a.edi", "b.edi");
    EXPECT_EQ(blockValues(mergedOwn, ">FREQ").size(), 15u);
    EXPECT_EQ(label(own, "mergedCountLabel").toStdString(), "15 frequencies in the merged file");
    EXPECT_TRUE(infoOf(mergedOwn).contains("    LEFT OUT: " + named(two) + " Hz, whose"))
        << infoOf(mergedOwn).toStdString();
}

} // namespace
