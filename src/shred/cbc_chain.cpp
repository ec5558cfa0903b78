/*
 * Encrypts in place with one CBC chain kept across calls. Whole blocks go through the cipher's CBC
 * routine, and any tail is XORed with the re-encrypted chaining value.
 */
#include "shred/cbc_chain.h"

#include <algorithm>

namespace shred {

TCbcChain::TCbcChain(crypto::TAes192& cipher, const crypto::TAesBlock& iv)
    : cipher_(cipher), chainingValue_(iv) {}

TCbcChain::~TCbcChain() {
    crypto::SecureWipe(chainingValue_.data(), chainingValue_.size());
}

void TCbcChain::Encrypt(uint8_t* data, size_t size) {
    // For 40 bytes with 16-byte blocks, whole is 32: two blocks take CBC and the last 8 bytes take
    // the partial rule.
    const size_t whole = size - size % crypto::kAesBlockSize;
    EncryptWholeBlocks(data, whole);
    EncryptPartialBlock(data + whole, size - whole);
}

void TCbcChain::EncryptWholeBlocks(uint8_t* data, size_t size) {
    if (size == 0) return;
    cipher_.EncryptCbcBlocks(data, size, chainingValue_);
    std::copy_n(data + size - crypto::kAesBlockSize, crypto::kAesBlockSize, chainingValue_.begin());
}

void TCbcChain::EncryptPartialBlock(uint8_t* data, size_t size) {
    if (size == 0) return;
    cipher_.EncryptBlock(chainingValue_, chainingValue_);
    for (size_t i = 0; i < size; ++i) data[i] ^= chainingValue_[i];
}

}  // namespace shred
