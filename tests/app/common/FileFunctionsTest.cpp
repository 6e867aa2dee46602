/*
 * Tests free helper functions one group at a time: project and recording folder checks, write
 * probes, copying into a folder, name cleaning, list helpers, plane geometry, screen placement,
 * sensor look-ups and the encryption wrappers. Each test works in its own temporary folder or on
 * literal values. The cipher test removes its settings key before and after, so other tests see
 * the default key.
 */
#include "QtPrinters.h"
#include "common/VeltropUtil.h"

#include "vtlib/base/VtException.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QScreen>
#include <QSettings>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}
QByteArray readFile(const QString& path) {
    QFile f(path);
    // A failed open returns a marker text instead of an empty array, so a comparison shows that
    // the file could not be read.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}
} // namespace

// A folder becomes a project once it holds .project, and a recording folder inside it then counts
// as part of a project.
TEST(FileFunctions, ProjectAndRecordingFolders) {
    QTemporaryDir tmp;
    const QString project = tmp.filePath("proj");
    const QString recording = project + "/12345_2021-06-01-120000";
    QDir().mkpath(recording);
    EXPECT_FALSE(VeltropUtil::isOrvantaDirectory(project));
    EXPECT_FALSE(VeltropUtil::isRecInOrvProject(recording));
    writeFile(project + "/.project", "");
    EXPECT_TRUE(VeltropUtil::isOrvantaDirectory(project));
    EXPECT_TRUE(VeltropUtil::isRecInOrvProject(recording));

    // Only existence counts: a marker that is itself a folder still marks a project.
    const QString other = tmp.filePath("other");
    QDir().mkpath(other + "/.project");
    EXPECT_TRUE(VeltropUtil::isOrvantaDirectory(other));

    // The accepted name is five digits, an underscore and a date-time of fixed length. Each
    // rejected case changes one part: four digits, no underscore, a trailing letter, an extra
    // digit, or a leading letter.
    const std::vector<std::pair<const char*, bool>> names = {
        {"12345_2021-06-01-120000", true},   {"1234_2021-06-01-120000", false},
        {"123452021-06-01-120000", false},   {"12345_2021-06-01-120000x", false},
        {"12345_2021-06-01-1200000", false}, {"x12345_2021-06-01-120000", false},
    };
    for (const auto& [name, ok] : names)
        EXPECT_EQ(VeltropUtil::isDirNameRecordingFormat(name), ok) << name;
}

// isPathWritable must keep an existing file named test.tmp unchanged and leave no other entry,
// hidden ones included, in the folder it probes.
TEST(FileFunctions, WriteProbesNeverTouchTheUsersFiles) {
    QTemporaryDir tmp;
    // A user's own file with the name the probe once used.
    writeFile(tmp.filePath("test.tmp"), "field notes");
    EXPECT_TRUE(VeltropUtil::isPathWritable(tmp.path()));
    EXPECT_EQ(readFile(tmp.filePath("test.tmp")), QByteArray("field notes"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.tmp"});

    EXPECT_FALSE(VeltropUtil::isPathWritable(tmp.filePath("missing")));
    // A missing folder and the unwritable /proc both give false.
    EXPECT_FALSE(VeltropUtil::isPathWritable("/proc"));

    // isFileWritable opens read-write: it creates a missing file, never truncates one.
    writeFile(tmp.filePath("data.bin"), "1234");
    EXPECT_TRUE(VeltropUtil::isFileWritable(tmp.filePath("data.bin")));
    EXPECT_EQ(readFile(tmp.filePath("data.bin")), QByteArray("1234"));
    // A file whose folder does not exist cannot be created, so the probe gives false.
    EXPECT_FALSE(VeltropUtil::isFileWritable(tmp.filePath("missing/x.bin")));
}

TEST(FileFunctions, CopyFileToDirectory) {
    QTemporaryDir tmp;
    const QString target = tmp.filePath("target");
    QDir().mkpath(target);
    writeFile(tmp.filePath("cal.txt"), "new");

    // An empty or missing source gives false without copying.
    EXPECT_FALSE(VeltropUtil::copyFileToDirectory("", target, false));
    EXPECT_FALSE(VeltropUtil::copyFileToDirectory(tmp.filePath("none.txt"), target, false));
    EXPECT_TRUE(VeltropUtil::copyFileToDirectory(tmp.filePath("cal.txt"), target, false));
    EXPECT_EQ(readFile(target + "/cal.txt"), QByteArray("new"));

    writeFile(target + "/cal.txt", "old");
    // Without the overwrite flag, an existing target is kept and false is returned; with the flag,
    // the target is replaced.
    EXPECT_FALSE(VeltropUtil::copyFileToDirectory(tmp.filePath("cal.txt"), target, false));
    EXPECT_EQ(readFile(target + "/cal.txt"), QByteArray("old"));
    EXPECT_TRUE(VeltropUtil::copyFileToDirectory(tmp.filePath("cal.txt"), target, true));
    EXPECT_EQ(readFile(target + "/cal.txt"), QByteArray("new"));

    // A target that cannot be removed: a non-empty folder of the same name.
    const QString blocked = tmp.filePath("blocked");
    // A non-empty folder named like the file cannot be removed, so the copy throws VT_COPY_FAILED
    // with a message built from an empty path.
    QDir().mkpath(blocked + "/cal.txt/inner");
    try {
        VeltropUtil::copyFileToDirectory(tmp.filePath("cal.txt"), blocked, true);
        FAIL() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_COPY_FAILED);
        EXPECT_EQ(e.message, VeltropUtil::getExceptionFileErrorMsg(VT_COPY_FAILED, QString()));
    }
}

TEST(FileFunctions, NameCleaning) {
    // Every forbidden character is removed, repeats included, while the plain name shows that
    // spaces and dots stay.
    QString text = "a\\b/c*d:e<f>g?h|i\"j**//k";
    VeltropUtil::removeForbiddenCharacters(text);
    EXPECT_EQ(text, "abcdefghijk");
    QString plain = "site 1.csv";
    VeltropUtil::removeForbiddenCharacters(plain);
    EXPECT_EQ(plain, "site 1.csv");
    // All whitespace goes, inside the text as well as at its ends.
    EXPECT_EQ(VeltropUtil::stripWhiteSpace(" \t a \n b\t\tc \n"), "abc");
}

TEST(FileFunctions, Lists) {
    // Shared values are counted once, so the two a's against one a give 1.
    EXPECT_EQ(VeltropUtil::getNumCommonElements({"a", "a", "b"}, {"a", "c"}), 1);
    EXPECT_EQ(VeltropUtil::getNumCommonElements({}, {"a"}), 0);

    // Only a repeated non-zero serial counts: two zeros give false and two threes give true, while
    // empty and single lists give false.
    const std::vector<std::pair<QList<int>, bool>> serials = {
        {{0, 0, 5}, false}, {{3, 5, 3}, true}, {{}, false}, {{7}, false}, {{1, 2, 3}, false},
    };
    for (const auto& [list, dup] : serials)
        EXPECT_EQ(VeltropUtil::duplicateSerialExist(list), dup);

    QStringList list{"a", "b", "a", "c", "d"};
    // Every occurrence is removed, and names not in the list are ignored.
    VeltropUtil::removeFromStringList(list, {"a", "d", "x"});
    EXPECT_EQ(list, (QStringList{"b", "c"}));

    const QStringList strings{"x", "y"};
    const QList<QVariant> variants = VeltropUtil::getVariantListFromStringList(strings);
    ASSERT_EQ(variants.size(), 2);
    EXPECT_EQ(variants[1].type(), QVariant::String);
    EXPECT_EQ(VeltropUtil::getStringListFromVariantList(variants), strings);

    QStringListModel model(strings);
    // Persistent indexes follow their rows: after a row is inserted above, rows 1 and 0 become 2
    // and 1, kept in input order.
    const auto persistent = VeltropUtil::persistModelIndexList({model.index(1), model.index(0)});
    model.insertRows(0, 1);
    ASSERT_EQ(persistent.size(), 2);
    EXPECT_EQ(persistent[0].row(), 2);
    EXPECT_EQ(persistent[1].row(), 1);
}

TEST(FileFunctions, PlaneGeometry) {
    // The angle is measured from the y axis: 90 moves along x, as (1, 2) moved by 10 gives (11,
    // 2), and 0 moves along y.
    const QPointF east = VeltropUtil::translatePos(QPointF(1, 2), 90, 10);
    EXPECT_NEAR(east.x(), 11, 1e-12);
    EXPECT_NEAR(east.y(), 2, 1e-12);
    const QPointF north = VeltropUtil::translatePos(QPointF(0, 0), 0, 5);
    EXPECT_NEAR(north.y(), 5, 1e-12);

    // Qt's screen orientation: +90 degrees takes the x axis onto +y.
    const QPointF r = VeltropUtil::rotatePointAroundOrig(QPointF(1, 0), 90);
    EXPECT_NEAR(r.x(), 0, 1e-12);
    EXPECT_NEAR(r.y(), 1, 1e-12);
}

TEST(FileFunctions, ScreensAndCentring) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(VeltropUtil::pointExistsInScreenGeometry(screen.topLeft()));
    EXPECT_TRUE(VeltropUtil::pointExistsInScreenGeometry(screen.bottomRight()));
    // The bottomRight of a QRect is its last pixel, so it lies on the screen while the next
    // diagonal point does not.
    EXPECT_FALSE(VeltropUtil::pointExistsInScreenGeometry(screen.bottomRight() + QPoint(1, 1)));

    QWidget widget;
    widget.resize(200, 100);
    VeltropUtil::putWidgetToCenter(&widget, false);
    // The expected position uses integer halves: a 1920 by 1080 screen at the origin gives (860,
    // 490) for this 200 by 100 widget.
    EXPECT_EQ(widget.pos(),
              QPoint(screen.left() + screen.width() / 2 - 100, screen.top() + screen.height() / 2 - 50));

    QWidget full;
    full.showFullScreen();
    const QPoint before = full.pos();
    // With true, a full-screen widget keeps its position.
    VeltropUtil::putWidgetToCenter(&full, true);
    EXPECT_EQ(full.pos(), before);
}

TEST(FileFunctions, SensorLookUps) {
    // Indices 1 to 18 are supported; 0, -1 and 19 are not.
    for (const int i : {-1, 0, 19})
        EXPECT_FALSE(VeltropUtil::isSensorTypeIndexSupported(i)) << i;
    for (const int i : {1, 18})
        EXPECT_TRUE(VeltropUtil::isSensorTypeIndexSupported(i)) << i;

    EXPECT_EQ(VeltropUtil::getSensorTypeFromName("KCR-40H"), 2);
    // Name look-up is case-sensitive: a lower-case name gives 0, as an unknown name does.
    EXPECT_EQ(VeltropUtil::getSensorTypeFromName("kcr-40h"), 0);
    EXPECT_EQ(VeltropUtil::getSensorTypeFromName("Unknown"), 0);
    EXPECT_EQ(VeltropUtil::getSensorTypeFromName("NTK3000"), 18);

    // Model look-up accepts a revision after the model number, as -B or rev 2, but not lower case
    // or an empty string.
    EXPECT_EQ(VeltropUtil::getSensorTypeFromModel("WQS02-B"), 4); // model number with a revision
    EXPECT_EQ(VeltropUtil::getSensorTypeFromModel("WQS09-A rev 2"), 17);
    EXPECT_EQ(VeltropUtil::getSensorTypeFromModel("wqs02"), 0);
    EXPECT_EQ(VeltropUtil::getSensorTypeFromModel(""), 0);

    EXPECT_TRUE(VeltropUtil::digitalComEnabled("KCR-145"));
    EXPECT_FALSE(VeltropUtil::digitalComEnabled("KCR-40H"));
    EXPECT_FALSE(VeltropUtil::digitalComEnabled("No such sensor"));
}

TEST(FileFunctions, DetectedSensor) {
    struct Case {
        QJsonObject channel;
        const char* sensor;
    };
    // A type_name_detected value is taken as is. Otherwise the digital model decides: Not Present
    // without a present analog model, KCR-145 for this model with an analog one, and the analog
    // name when the digital model is unknown.
    const Case cases[] = {
        {{{"type_name_detected", "KCR-40H"}}, "KCR-40H"},
        {{}, ""},
        {{{"model_detected_digital", "WQS06-C"}}, "Not Present"},
        {{{"model_detected_digital", "WQS06-C"}, {"model_detected_analog", "Not Present"}}, "Not Present"},
        {{{"model_detected_digital", "WQS06-C"}, {"model_detected_analog", "B45"}}, "KCR-145"},
        {{{"model_detected_digital", "XYZ"}, {"model_detected_analog", "B45"}}, "B45"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VeltropUtil::deduceDetectedSensor(c.channel), QString(c.sensor));
}

TEST(FileFunctions, CipherWrappersRoundTripWithTheConfiguredKey) {
    QSettings settings;
    // Removing the key makes the wrappers use their default key.
    settings.remove(VeltropUtil::CIPHER_KEY_SETTING);

    // Empty input gives an empty string.
    EXPECT_EQ(VeltropUtil::orv_vt_encrypt(QByteArray()), QString());

    const QString secret = QString::fromUtf8("p@ss wörd");
    const QString cipher = VeltropUtil::orv_vt_encrypt(secret.toUtf8());
    EXPECT_EQ(cipher.size(), 16 + 24); // one cipher block
    EXPECT_EQ(VeltropUtil::orv_vt_decrypt(cipher), secret);

    // Any length goes in whole; a zero byte ends the text.
    const QByteArray big(20000, 'x');
    EXPECT_EQ(VeltropUtil::orv_vt_decrypt(VeltropUtil::orv_vt_encrypt(big)), QString(20000, 'x'));
    // The byte array keeps all five bytes, so the zero really is encrypted and the decrypted text
    // stops before it.
    EXPECT_EQ(VeltropUtil::orv_vt_decrypt(VeltropUtil::orv_vt_encrypt(QByteArray("ab\0cd", 5))), "ab");

    // Another key from the settings: texts of the default key no longer open.
    settings.setValue(VeltropUtil::CIPHER_KEY_SETTING, "0123456789abcdefghijABCDEFGHIJ01");
    // sync writes the new key to storage before the wrappers look it up.
    settings.sync();
    // The earlier text no longer decrypts to the secret, while a new text round-trips under the
    // new key.
    EXPECT_NE(VeltropUtil::orv_vt_decrypt(cipher), secret);
    const QString other = VeltropUtil::orv_vt_encrypt("site-7");
    EXPECT_EQ(VeltropUtil::orv_vt_decrypt(other), "site-7");
    // A key of the wrong length falls back to the default.
    settings.setValue(VeltropUtil::CIPHER_KEY_SETTING, "short");
    EXPECT_EQ(VeltropUtil::orv_vt_decrypt(cipher), secret);
    // Removing the key again leaves the default for later tests.
    settings.remove(VeltropUtil::CIPHER_KEY_SETTING);
}
