/*
 * Checks the file dialog's name rules: the character checker with each repair method, the
 * reserved-name lookup, and the message box validateFileName shows for each kind of refusal. The
 * expected box texts are kept whole, so any change of wording fails a case.
 */
#include "support/ModalDriver.h"

#include "QtPrinters.h"
#include "common/VtFileDialog.h"

#include <gtest/gtest.h>

namespace {
const QString RESERVED_CHARS_TEXT =
    "File name must not contain reserved characters: <, >, :, \", /, \\, |, ?, *";
const QString RESERVED_NAMES_TEXT =
    "File name must not be reserved filenames: CON, PRN, AUX, NUL, COM1, COM2, COM3, "
    "COM4, COM5, COM6, COM7, COM8, COM9, LPT1, LPT2, LPT3, LPT4, LPT5, LPT6, LPT7, "
    "LPT8, LPT9, ., ..";
const QString EMPTY_TEXT = "Empty filenames or filenames starting with '.' are not allowed.";
} // namespace

TEST(NameRules, TheCheckerDetectsAndRepairs) {
    using D = VtFileDialog;
    struct Case {
        const char* name;
        D::RepalceIllegalCharMethod method;
        bool found;
        const char* result;
    };
    // Each method repairs the same input its own way. ReplaceWithSimilar turns " into ', < and >
    // into ( and ), and | into _, while ReplaceWithSpace and RemoveIllegal put a space or nothing
    // in their place. A slash and a newline count as illegal too.
    const Case cases[] = {
        {"a\"b<c>|d", D::ReplaceWithSimilar, true, "a'b(c)_d"},
        {"a\"b<c>|d", D::ReplaceWithSpace, true, "a b c  d"},
        {"a\"b<c>|d", D::RemoveIllegal, true, "abcd"},
        {"a\"b<c>|d", D::DetectOnly, true, "a\"b<c>|d"},
        {"/data/site 1/report.csv", D::RemoveIllegal, true, "datasite 1report.csv"},
        {"x:y?z*w\\v", D::ReplaceWithSimilar, true, "x_y_z_w_v"},
        {"line\nfeed", D::ReplaceWithSimilar, true, "line_feed"},
        {"site 1.csv", D::RemoveIllegal, false, "site 1.csv"},
        {"a:b", static_cast<D::RepalceIllegalCharMethod>(-1), true, "a:b"},
    };
    for (const Case& c : cases) {
        QString name = c.name;
        // The checker edits the name in place through the pointer, which is why each case copies
        // it first. An out-of-range method number still reports a find but changes nothing.
        EXPECT_EQ(D::containsInvalidCharacters(&name, c.method), c.found) << c.name;
        EXPECT_EQ(name, QString(c.result)) << c.name;
        // A repaired name passes a second time.
        if (c.method != D::DetectOnly && c.method >= 0) {
            EXPECT_FALSE(D::containsInvalidCharacters(&name, D::DetectOnly)) << c.name;
        }
    }
    EXPECT_TRUE(D::checkForillegalFileName("LPT9"));
    EXPECT_TRUE(D::checkForillegalFileName(".."));
    // The lookup is exact and case-sensitive, so lowercase con and CON1 are not reserved. The 24
    // entries are CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, . and ..
    EXPECT_FALSE(D::checkForillegalFileName("con"));
    EXPECT_FALSE(D::checkForillegalFileName("CON1"));
    EXPECT_EQ(D::illegalFileNames.size(), 24);
}

TEST(NameRules, RefusalsShowTheirExactTexts) {
    struct Case {
        QString name;
        const char* title;
        QString text; // empty: accepted
    };
    const std::vector<Case> cases = {
        {"   ", "Invalid Filename", EMPTY_TEXT},
        {"", "Invalid Filename", EMPTY_TEXT},
        {"a:b", "Invalid Filename", RESERVED_CHARS_TEXT},
        {"two\nlines", "Invalid Filename", RESERVED_CHARS_TEXT},
        {"CON", "Unsupported Filename", RESERVED_NAMES_TEXT},
        {"..", "Unsupported Filename", RESERVED_NAMES_TEXT},
        {"con", "", ""},
        {"CON1", "", ""},
        {"report", "", ""},
    };
    for (const Case& c : cases) {
        // A fresh driver for each case gives it its own time limit and box record. An accepted
        // name queues no step, so a box shown by mistake would sit until the limit rejects it, and
        // then timedOut() fails the case.
        ModalDriver driver;
        if (!c.text.isEmpty())
            driver.answerBox();
        const bool accepted = VtFileDialog::validateFileName(c.name);
        EXPECT_EQ(accepted, c.text.isEmpty()) << c.name.toStdString();
        EXPECT_FALSE(driver.timedOut());
        if (c.text.isEmpty()) {
            EXPECT_TRUE(driver.boxes().empty());
            continue;
        }
        ASSERT_EQ(driver.boxes().size(), 1u) << c.name.toStdString();
        EXPECT_EQ(driver.boxes()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(driver.boxes()[0].title, QString(c.title));
        EXPECT_EQ(driver.boxes()[0].text, c.text);
    }
}
