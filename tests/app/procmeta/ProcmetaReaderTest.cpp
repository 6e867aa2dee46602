// Steps every processing-metadata reader shares: comb filter, reference, robust settings and
// the one-row-per-recording rule.
#include "procmeta/ProcmetaData.h"
#include "procmeta/ProcmetaReader.h"
#include "recordings/MtRecordingDataItem.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// `parseJson` is overridden with an empty body so the shared steps can be called one at a time on
// a `ProcmetaData`.
struct StepReader : ProcmetaReader {
    using ProcmetaReader::ProcmetaReader;
    void parseJson(const QJsonObject&) override {}
};

// Counts the `CountedRow` objects currently alive, so the test can see whether a row was leaked or
// deleted.
int liveRows = 0;
struct CountedRow : MtRecordingDataItem {
    CountedRow() { ++liveRows; }
    ~CountedRow() override { --liveRows; }
};

} // namespace

TEST(ProcmetaReaderTest, CombFilter) {
    struct Case {
        QJsonObject doc;
        int comb;
        QString text;
    };
    // A key of 0, an absent key and 55 all give -1 with "None"; only 50 and 60 are kept, with
    // their "Hz" text.
    const Case cases[] = {{{{"comb_filter", 0}}, -1, "None"},
                          {{}, -1, "None"},
                          {{{"comb_filter", 55}}, -1, "None"},
                          {{{"comb_filter", 50}}, 50, "50 Hz"},
                          {{{"comb_filter", 60}}, 60, "60 Hz"}};
    for (const Case& c : cases) {
        ProcmetaData d;
        // The preset 50 shows that every case overwrites the comb, even when the key is absent.
        d.combFilter = 50;
        StepReader(d).parseCombFilterInfo(c.doc);
        EXPECT_EQ(d.combFilter, c.comb);
        EXPECT_EQ(d.combFilterText, c.text);
    }
}

TEST(ProcmetaReaderTest, ReferenceKind) {
    struct Case {
        QJsonObject doc;
        ReferenceType type;
        QString text;
    };
    // The match is case-sensitive: "Magnetic" leaves the type electric, although the text reads
    // "Magnetic". An absent key gives electric with empty text.
    const Case cases[] = {{{{"reference_type", "magnetic"}}, REFERENCE_MAGNETIC, "Magnetic"},
                          {{{"reference_type", "Magnetic"}}, REFERENCE_ELECTRIC, "Magnetic"},
                          {{{"reference_type", "electric"}}, REFERENCE_ELECTRIC, "Electric"},
                          {{}, REFERENCE_ELECTRIC, ""}};
    for (const Case& c : cases) {
        ProcmetaData d;
        d.referenceType = REFERENCE_MAGNETIC;
        StepReader(d).parseReferenceInfo("reference_type", c.doc);
        EXPECT_EQ(d.referenceType, c.type) << c.text.toStdString();
        EXPECT_EQ(d.referenceText, c.text);
    }
}

TEST(ProcmetaReaderTest, RobustSettingsOfEachGeneration) {
    struct Case {
        QJsonObject doc;
        bool enabled;
        float threshold, ratio;
        int typeId;
    };
    // Under the older "1st_pass" keys, enabling takes the threshold from minco, sets the ratio to
    // 1.0 and ignores the type id; disabled gives zeros. Under the newer keys, a threshold above 0
    // enables the settings and reads the ratio and type. A threshold of 0 alone leaves them
    // disabled with a ratio of 1.0. `fine_pass` false disables everything, and true enables even
    // at threshold 0. The type id keeps 8 bits, so 300 − 256 gives 44.
    const Case cases[] = {
        {{}, false, 0, 0, 0},
        {{{"robust_1st_pass_enabled", true}, {"robust_1st_pass_minco", 0.8}, {"robust_type_id", 3}}, true, 0.8f, 1.0f, 0},
        {{{"robust_1st_pass_enabled", false}, {"robust_1st_pass_minco", 0.8}}, false, 0, 0, 0},
        {{{"robust_quality_threshold", 0.3}, {"robust_max_rejection_ratio", 0.6}, {"robust_type_id", 2}},
         true, 0.3f, 0.6f, 2},
        {{{"robust_quality_threshold", 0.0}, {"robust_max_rejection_ratio", 0.6}}, false, 0, 1.0f, 0},
        {{{"robust_quality_threshold", 0.4}, {"robust_fine_pass_enabled", false}, {"robust_max_rejection_ratio", 0.6}},
         false, 0, 0, 0},
        {{{"robust_quality_threshold", 0.0}, {"robust_fine_pass_enabled", true}, {"robust_type_id", 300}},
         true, 0, 0, 44}, // 8 bits
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        ProcmetaData d;
        // The preset threshold and enabled flag show that every case resets them.
        d.robustThreshold = 9;
        d.robustEnabled = true;
        StepReader(d).parseRobustInfo(c.doc);
        EXPECT_EQ(d.robustEnabled, c.enabled);
        EXPECT_FLOAT_EQ(d.robustThreshold, c.threshold);
        EXPECT_FLOAT_EQ(d.robustMaxRejectionRatio, c.ratio);
        EXPECT_EQ(d.robustTypeId, c.typeId);
    }
}

TEST(ProcmetaReaderTest, OneRowPerRecordingAndNoneLost) {
    ProcmetaData d;
    StepReader reader(d);
    auto* first = new CountedRow;
    // `addRecording` returns the row kept for an ID. A second, different row for "A_1" is deleted
    // rather than stored, while passing the kept row again leaves it alive.
    EXPECT_EQ(reader.addRecording("A_1", first, {}), first);
    EXPECT_EQ(reader.addRecording("A_1", new CountedRow, {}), first); // not adopted: deleted
    EXPECT_EQ(reader.addRecording("A_1", first, {}), first);          // the same row twice stays
    EXPECT_EQ(liveRows, 1);
    EXPECT_EQ(d.recordingItems.size(), 1);
    // Deleting the one stored row brings the count to 0, so no row was lost and none was freed
    // twice.
    qDeleteAll(d.recordingItems);
    EXPECT_EQ(liveRows, 0);
}
