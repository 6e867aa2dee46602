/*
 * Encrypts secrets with AES-256-CBC under a 32-character key and a fresh 16-character IV,
 * producing the IV text followed by Base64 cipher text, and decrypts that form back. The public
 * functions are thin wrappers: encryptBytes and decryptText do the work, and base64encode and
 * base64decode convert between cipher bytes and text. Decryption reads the IV back from the first
 * 16 characters of the input, so the key is all a caller has to keep. Failures print OpenSSL's
 * error queue and a message, then return false rather than throw.
 */
#include "vtlib/base/VtEncryption.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

namespace {

constexpr char IV_ALPHABET[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Must equal the number of characters in IV_ALPHABET without its NUL; drawIv's rejection limit is
// computed from it.
constexpr int IV_ALPHABET_SIZE = 62;
constexpr int AES_BLOCK = 16;

// Deleter that lets unique_ptr free the cipher context on every return path, the early failure
// returns included.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// A byte buffer wiped before release: it may hold a secret.
struct SecretBuffer {
    explicit SecretBuffer(size_t n) : bytes(n) {}
    ~SecretBuffer() {
        if (!bytes.empty())
            OPENSSL_cleanse(bytes.data(), bytes.size());
    }
    unsigned char* data() { return bytes.data(); }
    std::vector<unsigned char> bytes;
};

bool validKey(const char* key) {
    return key && std::strlen(key) == static_cast<size_t>(VT_ENCRYPTION_KEY_LENGTH);
}

// Uniform over the alphabet: bytes at or above 248 (= 4 * 62) are drawn again, so no
// character is favoured by the modulo.
bool drawIv(char iv[VT_ENCRYPTION_IV_LENGTH]) {
    // 256 - 256 % 62 = 248, the largest multiple of 62 that fits in a byte; e.g. byte 250 is
    // skipped, while byte 70 gives IV_ALPHABET[70 % 62], the entry at index 8.
    constexpr int limit = 256 - 256 % IV_ALPHABET_SIZE;
    int filled = 0;
    unsigned char pool[64];
    while (filled < VT_ENCRYPTION_IV_LENGTH) {
        if (RAND_bytes(pool, sizeof(pool)) != 1)
            return false;
        for (unsigned char b : pool) {
            if (b >= limit)
                continue;
            iv[filled++] = IV_ALPHABET[b % IV_ALPHABET_SIZE];
            if (filled == VT_ENCRYPTION_IV_LENGTH)
                break;
        }
    }
    // The pool held the bytes the IV was made from, so it is wiped before return.
    OPENSSL_cleanse(pool, sizeof(pool));
    return true;
}

bool encryptFailed() {
    ERR_print_errors_fp(stderr);
    std::cout << "Encryption Failed " << std::endl;
    return false;
}

// length counts the bytes to encrypt, and vt_encrypt includes the NUL in it; the IV characters
// themselves serve as the 16 IV bytes of CBC, which is why decryption can take them straight from
// the text.
bool encryptBytes(const unsigned char* data, int length, char* out, const char* key) {
    if (!data || !out || length < 0 || !validKey(key))
        return encryptFailed();
    char iv[VT_ENCRYPTION_IV_LENGTH];
    if (!drawIv(iv))
        return encryptFailed();

    CtxPtr ctx(EVP_CIPHER_CTX_new());
    // Padding adds 1 to 16 bytes, so length + 16 always holds the cipher text; e.g. 6 bytes
    // encrypt to 16, and 16 bytes to 32.
    std::vector<unsigned char> cipher(static_cast<size_t>(length) + AES_BLOCK);
    int n1 = 0, n2 = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key),
                           reinterpret_cast<const unsigned char*>(iv)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), cipher.data(), &n1, data, length) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), cipher.data() + n1, &n2) != 1)
        return encryptFailed();

    // base64encode NUL-terminates its text, so strlen below finds its end.
    BUF_MEM* text =
        base64encode(reinterpret_cast<const char*>(cipher.data()), static_cast<unsigned>(n1 + n2));
    if (!text)
        return encryptFailed();
    std::memcpy(out, iv, VT_ENCRYPTION_IV_LENGTH);
    // Copies the Base64 text with its NUL, so out ends up holding the 16 IV characters, the text
    // and the terminator, which is what vt_encrypted_text_size counts.
    std::memcpy(out + VT_ENCRYPTION_IV_LENGTH, text->data, std::strlen(text->data) + 1);
    BUF_MEM_free(text);
    return true;
}

bool decryptFailed(char* out, size_t capacity) {
    ERR_print_errors_fp(stderr);
    std::cout << "Decryption Failed " << std::endl;
    if (out && capacity > 0)
        out[0] = '\0';
    return false;
}

// Decrypts into a scratch buffer and copies to `out` only what fits, so a ciphertext
// from a file can never write past the caller's buffer.
bool decryptText(const char* in, char* out, size_t capacity, const char* key, bool terminate,
                 int* outLength) {
    if (!in || !out || capacity == 0 || !validKey(key))
        return decryptFailed(out, capacity);
    const size_t inLength = std::strlen(in);
    // At least one character must follow the 16 IV characters, and the remainder must fit in an
    // int for base64decode.
    if (inLength <= static_cast<size_t>(VT_ENCRYPTION_IV_LENGTH) ||
        inLength - VT_ENCRYPTION_IV_LENGTH > 0x7fffffff)
        return decryptFailed(out, capacity);

    int cipherLength = 0;
    char* cipher = base64decode(in + VT_ENCRYPTION_IV_LENGTH,
                                static_cast<int>(inLength - VT_ENCRYPTION_IV_LENGTH), &cipherLength);
    // base64decode allocates with calloc, so the buffer is released with free on every return.
    std::unique_ptr<char, decltype(&std::free)> cipherOwner(cipher, &std::free);
    // Padding makes every valid cipher text whole blocks; the plain text is at least
    // one byte shorter, which leaves room for the terminating NUL.
    if (!cipher || cipherLength <= 0 || cipherLength % AES_BLOCK != 0 ||
        static_cast<size_t>(cipherLength) > capacity)
        return decryptFailed(out, capacity);

    CtxPtr ctx(EVP_CIPHER_CTX_new());
    // One block larger than the cipher text, to hold what EVP_DecryptUpdate and
    // EVP_DecryptFinal_ex write; SecretBuffer wipes the plain text when the function returns.
    SecretBuffer plain(static_cast<size_t>(cipherLength) + AES_BLOCK);
    int n1 = 0, n2 = 0;
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key),
                           reinterpret_cast<const unsigned char*>(in)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), plain.data(), &n1, reinterpret_cast<const unsigned char*>(cipher),
                          cipherLength) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), plain.data() + n1, &n2) != 1)
        return decryptFailed(out, capacity);

    // n1 + n2 is below cipherLength, which is at most capacity, so out[length] stays in bounds;
    // e.g. 32 cipher bytes with capacity 32 give at most 31 plain bytes.
    const size_t length = static_cast<size_t>(n1 + n2);
    std::memcpy(out, plain.data(), length);
    if (terminate)
        out[length] = '\0';
    if (outLength)
        *outLength = static_cast<int>(length);
    return true;
}

} // namespace

size_t vt_encrypted_text_size(size_t n) {
    // Padded cipher size for n + 1 bytes (text plus NUL), then its padded Base64 length, plus the
    // IV and a NUL; e.g. n = 5 gives cipher 16, Base64 24, and a total of 16 + 24 + 1 = 41.
    const size_t cipher = AES_BLOCK * ((n + 1) / AES_BLOCK + 1);
    return VT_ENCRYPTION_IV_LENGTH + 4 * ((cipher + 2) / 3) + 1;
}

bool vt_encrypt(const char* plain, char* out, const char* key) {
    if (!plain)
        return encryptFailed();
    const size_t n = std::strlen(plain);
    // n + 1 must fit in an int for encryptBytes.
    if (n >= 0x7fffffff)
        return encryptFailed();
    // The NUL is encrypted with the text, so the cipher text covers n + 1 bytes.
    return encryptBytes(reinterpret_cast<const unsigned char*>(plain), static_cast<int>(n + 1), out, key);
}

bool vt_encrypt_bin(const char* data, int length, char* out, const char* key) {
    return encryptBytes(reinterpret_cast<const unsigned char*>(data), length, out, key);
}

bool vt_decrypt(const char* in, char* out, size_t outCapacity, const char* key) {
    return decryptText(in, out, outCapacity, key, true, nullptr);
}

bool vt_decrypt_bin(const char* in, char* out, size_t outCapacity, int* outLength, const char* key) {
    return decryptText(in, out, outCapacity, key, false, outLength);
}

BUF_MEM* base64encode(const char* data, unsigned length) {
    BIO* b64 = BIO_new(BIO_f_base64());
    BIO* sink = BIO_new(BIO_s_mem());
    if (!b64 || !sink) {
        BIO_free(b64);
        BIO_free(sink);
        return nullptr;
    }
    // No line breaks in the output, which keeps the ciphertext text on one line.
    BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BIO* chain = BIO_push(b64, sink);
    BUF_MEM* buffer = nullptr;
    const bool ok =
        (length == 0 || BIO_write(chain, data, static_cast<int>(length)) == static_cast<int>(length)) &&
        BIO_flush(chain) == 1;
    if (ok) {
        BIO_get_mem_ptr(sink, &buffer);
        // Detaches the memory buffer from the sink so BIO_free_all below leaves it alone; from
        // here the caller owns it.
        BIO_set_close(sink, BIO_NOCLOSE);
    }
    BIO_free_all(chain);
    if (!buffer)
        return nullptr;
    const size_t textLength = buffer->length;
    // Adds one byte for a terminating NUL; BUF_MEM_grow sets length to the new size, so length is
    // put back to the text length afterwards.
    if (BUF_MEM_grow(buffer, textLength + 1) == 0) {
        BUF_MEM_free(buffer);
        return nullptr;
    }
    buffer->data[textLength] = '\0';
    buffer->length = textLength;
    return buffer;
}

char* base64decode(const char* text, int length, int* outLength) {
    if (!text || length < 0)
        return nullptr;
    // Base64 decodes 4 characters to at most 3 bytes; e.g. 24 characters give at most 18 bytes, so
    // 19 are allocated, with a spare zero.
    const size_t capacity = static_cast<size_t>(length) * 3 / 4 + 1;
    char* buffer = static_cast<char*>(std::calloc(capacity, 1));
    if (!buffer)
        return nullptr;
    BIO* b64 = BIO_new(BIO_f_base64());
    BIO* source = BIO_new_mem_buf(text, length);
    if (!b64 || !source) {
        BIO_free(b64);
        BIO_free(source);
        std::free(buffer);
        return nullptr;
    }
    BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BIO* chain = BIO_push(b64, source);
    size_t got = 0;
    // Bounded by the buffer: Base64 never decodes to more than 3/4 of its length.
    while (got < capacity) {
        const int n = BIO_read(chain, buffer + got, static_cast<int>(capacity - got));
        // A read of 0 or less ends the loop, and the bytes read so far are returned, so
        // undecodable input can give a short result rather than null.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    BIO_free_all(chain);
    if (outLength)
        *outLength = static_cast<int>(got);
    return buffer;
}
