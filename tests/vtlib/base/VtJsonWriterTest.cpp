/*
 * Tests VtJsonWriter's output. Numbers are formatted like printf %.8g, with NaN and infinities
 * written as null. Strings are escaped to valid JSON, with bad UTF-8 replaced. Whole values are
 * dumped compactly with keys sorted and ", " / ": " separators. The test also covers number
 * arrays, and writeFile, which leaves no .tmp file beside its result and throws when the target
 * directory is missing.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtJsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <unistd.h>

using nlohmann::json;
using nlohmann::ordered_json;

TEST(VtJsonWriter, NumbersAsPrintfEightDigits) {
    const double inf = std::numeric_limits<double>::infinity();
    // Eight significant digits round 99999999.5 up to 1e+08, and 5e-324 prints as its exact
    // subnormal value.
    const std::pair<double, const char*> cases[] = {
        {123456789.0, "1.2345679e+08"},
        {0.1, "0.1"},
        {1e-5, "1e-05"},
        {3.0, "3"},
        {-0.0, "-0"},
        {-2.5, "-2.5"},
        {99999999.5, "1e+08"},
        {1.5e300, "1.5e+300"},
        {5e-324, "4.9406565e-324"},
        {-1.7976931348623157e308, "-1.7976931e+308"},
        {std::nan(""), "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const auto& c : cases) {
        std::string out;
        VtJsonWriter::appendNumber(out, c.first);
        EXPECT_EQ(out, c.second);
    }
}

TEST(VtJsonWriter, NumbersMatchPrintfOnRandomValues) {
    const char* env = std::getenv("ORV_TEST_SEED");
    // The seed comes from ORV_TEST_SEED when it is set, otherwise from random_device. The trace
    // prints the seed so a failure can be rerun.
    const unsigned seed =
        env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (set ORV_TEST_SEED to repeat)");
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<uint64_t> bits;
    std::uniform_real_distribution<double> small(-1e4, 1e4);
    char expected[64], got[VtJsonWriter::NUMBER_BUFFER_SIZE];
    // Odd iterations use random bit patterns, which reach subnormals and extreme exponents. Even
    // iterations use values in ±1e4. Non-finite results are skipped, because printf and the
    // writer's null differ on those.
    for (int i = 0; i < 200000; ++i) {
        double v;
        if (i % 2) {
            const uint64_t b = bits(rng);
            std::memcpy(&v, &b, sizeof v);
        } else {
            v = small(rng);
        }
        if (!std::isfinite(v))
            continue;
        std::snprintf(expected, sizeof expected, "%.8g", v);
        VtJsonWriter::formatNumber(v, got);
        ASSERT_STREQ(got, expected) << "bits of value differ at i=" << i;
    }
}

TEST(VtJsonWriter, StringEscapes) {
    // DEL (0x7f) passes through unescaped, while U+2028 and U+2029 are escaped. Each byte of an
    // invalid sequence becomes one U+FFFD, so an overlong pair gives two and an encoded surrogate
    // gives three.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\x01\x1f\0", 3), "\"\\u0001\\u001f\\u0000\""},
        {"\x7f", "\"\x7f\""},
        {"H\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"H\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"x\xe2\x80\xa8y\xe2\x80\xa9", "\"x\\u2028y\\u2029\""},
        {"\xff", "\"\\ufffd\""},
        {"\xe2\x80", "\"\\ufffd\\ufffd\""},            // cut short
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},            // overlong
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""}, // surrogate
    };
    for (const auto& c : cases) {
        std::string out;
        VtJsonWriter::appendString(out, c.first);
        EXPECT_EQ(out, c.second);
        EXPECT_TRUE(json::accept(out)) << out;
    }
}

TEST(VtJsonWriter, DumpsValuesCompactAndSorted) {
    ordered_json o;
    o["b"] = 1;
    o["a"] = json::array({0.1, 2, nullptr, true, false, "s"});
    o["\xc3\xa9"] = json::object();
    o["B"] = json::array();
    o["nested"] = {{"z", 123456789.0}, {"y", -3}};
    o["big"] = {{"max", std::numeric_limits<int64_t>::max()}, {"umax", std::numeric_limits<uint64_t>::max()}};
    // Keys sort by raw bytes, so "B" comes before "a" and the UTF-8 key comes last. 64-bit
    // integers are printed in full instead of through %.8g.
    const std::string expected = "{\"B\": [], \"a\": [0.1, 2, null, true, false, \"s\"], \"b\": 1, "
                                 "\"big\": {\"max\": 9223372036854775807, \"umax\": 18446744073709551615}, "
                                 "\"nested\": {\"y\": -3, \"z\": 1.2345679e+08}, \"\xc3\xa9\": {}}";
    EXPECT_EQ(VtJsonWriter::dump(o), expected);
    const json j = o; // the same value in the key-sorted container
    EXPECT_EQ(VtJsonWriter::dump(j), expected);
    EXPECT_EQ(VtJsonWriter::dump(json(std::nan(""))), "null");
    EXPECT_EQ(VtJsonWriter::dump(json("q\"")), "\"q\\\"\"");

    const json back = json::parse(expected);
    // Eight significant digits turn 123456789 into 123456790 on the way back in.
    EXPECT_EQ(back["nested"]["z"].get<double>(), 123456790.0);
    EXPECT_EQ(back["big"]["umax"].get<uint64_t>(), std::numeric_limits<uint64_t>::max());
}

TEST(VtJsonWriter, NumberArrays) {
    const double d[] = {1e-5, 0.1, 123456789.0, std::nan("")};
    const float f[] = {0.1f, 2.0f};
    std::string out;
    VtJsonWriter::appendNumberArray(out, d, 4);
    VtJsonWriter::appendNumberArray(out, f, 2);
    // A count of zero writes [].
    VtJsonWriter::appendNumberArray(out, d, 0);
    EXPECT_EQ(out, "[1e-05, 0.1, 1.2345679e+08, null][0.1, 2][]");
}

TEST(VtJsonWriter, WriteFileReplacesOnlyWhenComplete) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vtjson_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "out.json").string();
    VtJsonWriter::writeFile(path, json{{"k", 1.5}}, "Test JSON");
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"k\": 1.5}");
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    try {
        // A missing parent directory makes writeFile throw, and the description string forms the
        // message prefix.
        VtJsonWriter::writeFile((dir / "missing" / "x.json").string(), json::object(), "Test JSON");
        FAIL();
    } catch (const VtException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open Test JSON file: ", 0), 0u) << e.what();
    }
    fs::remove_all(dir);
}
