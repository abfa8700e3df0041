#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/SharedLibrary.h"

// The functions of the system's libcrypto that the launcher calls. The library is opened at their first use,
// not with the program: loading and binding it took some 2 ms of every start, and the start-up's digest
// warm-up opens it on the pool.
#define QUILL_LIBCRYPTO_FUNCTIONS(X) \
    X(OPENSSL_init_crypto)           \
    X(EVP_MD_fetch)                  \
    X(EVP_MD_CTX_new)                \
    X(EVP_MD_CTX_free)               \
    X(EVP_MD_CTX_copy_ex)            \
    X(EVP_DigestInit_ex)             \
    X(EVP_DigestUpdate)              \
    X(EVP_DigestFinal_ex)            \
    X(EVP_aes_256_gcm)               \
    X(EVP_CIPHER_CTX_new)            \
    X(EVP_CIPHER_CTX_free)           \
    X(EVP_CIPHER_CTX_ctrl)           \
    X(EVP_EncryptInit_ex)            \
    X(EVP_EncryptUpdate)             \
    X(EVP_EncryptFinal_ex)           \
    X(EVP_DecryptInit_ex)            \
    X(EVP_DecryptUpdate)             \
    X(EVP_DecryptFinal_ex)           \
    X(RAND_bytes)

// Opened first, the library is told to leave its clean-up to the process's end: run at exit on the main thread,
// it would free the state of pool threads still running, which free it again when they end. A program opens it
// before anything else sets up the library (the TLS backend, say), or that one's set-up decides.
namespace LibCrypto {

QUILL_DECLARE_FUNCTION_TABLE(QUILL_LIBCRYPTO_FUNCTIONS)

}  // namespace LibCrypto
