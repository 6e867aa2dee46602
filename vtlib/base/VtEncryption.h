#pragma once

#include <openssl/buffer.h>

#include <cstddef>

// Symmetric encryption of secrets (passwords, SSH keys of any length) written into receiver
// configuration files.
// A ciphertext text is 16 IV characters (digits and ASCII letters) followed by the
// Base64 form of the AES-256-CBC cipher text and a NUL.

// Default key; callers that keep the key in a setting pass it explicitly. Any key is
// 32 characters, used directly as the AES-256 key bytes.
constexpr const char* VT_DEFAULT_ENCRYPTION_KEY = "Qm7RtZp2Lk9WxVb4Nc6HsJd8Fg3YeTu5";
constexpr int VT_ENCRYPTION_KEY_LENGTH = 32;
constexpr int VT_ENCRYPTION_IV_LENGTH = 16;

// Bytes `out` must hold for vt_encrypt of a text of n characters (NUL included).
size_t vt_encrypted_text_size(size_t n);

// Encrypts the text and its terminating NUL into `out` (see vt_encrypted_text_size).
// On failure prints "Encryption Failed ", leaves `out` untouched and returns false.
bool vt_encrypt(const char* plain, char* out, const char* key = VT_DEFAULT_ENCRYPTION_KEY);
// Encrypts exactly `length` bytes.
bool vt_encrypt_bin(const char* data, int length, char* out, const char* key = VT_DEFAULT_ENCRYPTION_KEY);

// Decrypts a ciphertext text into `out`, which holds `outCapacity` bytes; a cipher text
// longer than that is refused. On success `out` holds the decrypted text, NUL-terminated;
// on failure prints "Decryption Failed ", leaves an empty text and returns false.
bool vt_decrypt(const char* in, char* out, size_t outCapacity, const char* key = VT_DEFAULT_ENCRYPTION_KEY);
// As vt_decrypt, for binary data: *outLength receives the number of bytes (not written on failure).
bool vt_decrypt_bin(const char* in, char* out, size_t outCapacity, int* outLength,
                    const char* key = VT_DEFAULT_ENCRYPTION_KEY);

// Base64 on one line; the caller frees the result with BUF_MEM_free (null on failure).
BUF_MEM* base64encode(const char* data, unsigned length);
// Decoded bytes in a zeroed buffer of length*3/4 + 1 bytes that the caller frees with
// free(); *outLength receives their number. Null for a negative length or no memory.
char* base64decode(const char* text, int length, int* outLength);
