/*
 * Checks the text encryption helpers against fixed answers, round trips, bad input and Base64. An
 * encrypted text is 16 alphanumeric IV characters followed by Base64 of the ciphertext.
 * vt_encrypted_text_size gives the buffer size including the terminator. vt_decrypt returns a C
 * string, while vt_decrypt_bin also reports the byte length. Failures return false and print a
 * message on stdout, which the tests capture and compare.
 */
#include "vtlib/base/VtEncryption.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Computed once with the OpenSSL command line:
//   printf '<plain>' | openssl enc -aes-256-cbc -K <hex of key> -iv <hex of IV> -base64 -A
struct KnownAnswer {
    const char* key;
    const char* ciphertext; // IV characters + Base64
    std::string plain;      // as encrypted, NUL included for texts
};

// Two entries use the default key and one uses a different 32-character key, so the key argument
// is exercised as well.
const KnownAnswer KNOWN[] = {
    {VT_DEFAULT_ENCRYPTION_KEY, "A1b2C3d4E5f6G7h8OC6G45ccvYWw9UA4VmIUwA==", std::string("field-pass!\0", 12)},
    {VT_DEFAULT_ENCRYPTION_KEY,
     "A1b2C3d4E5f6G7h8USXftQywnB9y2fFmxbrOz44hGAAWWLn2idZ33FFS6yc=", "abcdefghijklmnopqrstu"},
    {"0123456789ABCDEFGHIJKLMNOPQRSTUV",
     "zzzzYYYY00001111A3hOMvMDCrq5xehtr1bLMA==", std::string("rx-7\0", 5)},
};

// The buffer is pre-filled with 0x7f, so the strlen cut keeps only what vt_encrypt wrote up to its
// terminator.
std::string encrypt(const std::string& plain, const char* key = VT_DEFAULT_ENCRYPTION_KEY) {
    std::string out(vt_encrypted_text_size(plain.size()), '\x7f');
    EXPECT_TRUE(vt_encrypt(plain.c_str(), &out[0], key));
    out.resize(std::strlen(out.c_str()));
    return out;
}

} // namespace

TEST(VtEncryption, DecryptsKnownAnswers) {
    for (const auto& k : KNOWN) {
        char out[64];
        int length = -1;
        // The length from vt_decrypt_bin counts the trailing NUL when the plain text was encrypted
        // with one.
        ASSERT_TRUE(vt_decrypt_bin(k.ciphertext, out, sizeof(out), &length, k.key)) << k.ciphertext;
        EXPECT_EQ(std::string(out, static_cast<size_t>(length)), k.plain);
        ASSERT_TRUE(vt_decrypt(k.ciphertext, out, sizeof(out), k.key));
        EXPECT_STREQ(out, k.plain.c_str());
    }
}

TEST(VtEncryption, RoundTripAndSizes) {
    const struct {
        std::string plain;
        size_t size;
    } cases[] = {{"", 40},
                 {"123456789012345", 60},
                 {"1234567890123456", 60},
                 {"p@ss w\xc3\xb6rd", 40},
                 {std::string(100, 'x'), 16 + 4 * 38}};
    for (const auto& c : cases) {
        const std::string text = encrypt(c.plain);
        EXPECT_EQ(text.size(), c.size) << c.plain;
        EXPECT_EQ(text.size() + 1, vt_encrypted_text_size(c.plain.size()));
        for (int i = 0; i < VT_ENCRYPTION_IV_LENGTH; ++i)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(text[i]))) << text;
        std::string back(text.size(), '\x7f');
        ASSERT_TRUE(vt_decrypt(text.c_str(), &back[0], back.size()));
        EXPECT_STREQ(back.c_str(), c.plain.c_str());
    }
    // A key from the settings works the same way, and only with itself.
    const char* other = "abcdefghijklmnopqrstuvwxyz012345";
    const std::string text = encrypt("secret", other);
    char back[64];
    ASSERT_TRUE(vt_decrypt(text.c_str(), back, sizeof(back), other));
    EXPECT_STREQ(back, "secret");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Decrypting with the default key may fail or give different text. Either outcome passes, and
    // the captured output keeps its message out of the test log.
    const bool wrongKey = vt_decrypt(text.c_str(), back, sizeof(back));
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(wrongKey && std::string(back) == "secret");
}

TEST(VtEncryption, FreshIvForEveryEncryption) {
    // Both calls fall in the same second; the texts must still differ.
    const std::string a = encrypt("same"), b = encrypt("same");
    EXPECT_NE(a.substr(0, 16), b.substr(0, 16));
    EXPECT_NE(a, b);
}

TEST(VtEncryption, RefusesBadInput) {
    const std::string good = KNOWN[1].ciphertext;
    std::string altered = good;
    // Flips a byte of the first block, which lands in the padding of the second.
    altered[28] = altered[28] == 'A' ? 'B' : 'A';
    const struct {
        std::string in;
        size_t capacity;
        const char* key;
    } cases[] = {
        {good, 31, VT_DEFAULT_ENCRYPTION_KEY}, // cipher text of 32 bytes does not fit
        {altered, 64, VT_DEFAULT_ENCRYPTION_KEY},
        {good.substr(0, 16), 64, VT_DEFAULT_ENCRYPTION_KEY},
        {"short", 64, VT_DEFAULT_ENCRYPTION_KEY},
        {good.substr(0, 30), 64, VT_DEFAULT_ENCRYPTION_KEY}, // not whole blocks
        {good, 64, "too short a key"},
    };
    for (const auto& c : cases) {
        char out[64];
        std::memset(out, 'x', sizeof(out));
        int length = -7;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool ok = vt_decrypt_bin(c.in.c_str(), out, c.capacity, &length, c.key);
        testing::internal::GetCapturedStderr();
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok) << c.in;
        // The message text, including its trailing space, is compared exactly.
        EXPECT_EQ(said, "Decryption Failed \n") << c.in;
        EXPECT_EQ(length, -7);
        EXPECT_EQ(out[0], '\0');
        for (size_t i = c.capacity; i < sizeof(out); ++i)
            EXPECT_EQ(out[i], 'x') << "wrote past the capacity";
    }
    char out[64];
    testing::internal::CaptureStdout();
    EXPECT_FALSE(vt_encrypt("x", out, "short key"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Encryption Failed \n");
}

TEST(VtEncryption, Base64) {
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\0\xff\x10", 3), "AP8Q"}};
    for (const auto& c : cases) {
        // base64encode returns a BUF_MEM that the caller frees with BUF_MEM_free. base64decode
        // returns a buffer the caller frees with std::free.
        BUF_MEM* enc = base64encode(c.bytes.data(), static_cast<unsigned>(c.bytes.size()));
        ASSERT_NE(enc, nullptr);
        EXPECT_STREQ(enc->data, c.text.c_str());
        BUF_MEM_free(enc);
        int n = -1;
        char* dec = base64decode(c.text.c_str(), static_cast<int>(c.text.size()), &n);
        ASSERT_NE(dec, nullptr);
        EXPECT_EQ(std::string(dec, static_cast<size_t>(n)), c.bytes);
        std::free(dec);
    }
    // A negative input length makes base64decode return nullptr, even when there is no length
    // out-pointer.
    EXPECT_EQ(base64decode("Zg==", -1, nullptr), nullptr);
}
