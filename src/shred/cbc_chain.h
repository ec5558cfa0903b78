// The scramble's chaining mode: CBC whose chaining value runs on from one
// call to the next, so that every chunk of a file continues one chain, with
// this rule for a final partial block of r bytes: CV = AES(CV), then the r
// bytes are XORed with the first r bytes of CV (CV keeps that value).
#pragma once

#include <cstddef>
#include <cstdint>

#include "shred/cipher.h"

namespace shred {

class TCbcChain {
  public:
    // cipher must outlive the chain.
    TCbcChain(crypto::TAes192& cipher, const crypto::TAesBlock& iv);
    ~TCbcChain();
    TCbcChain(const TCbcChain&) = delete;
    TCbcChain& operator=(const TCbcChain&) = delete;

    // Encrypts size bytes in place, continuing the chain.
    void Encrypt(uint8_t* data, size_t size);

  private:
    void EncryptWholeBlocks(uint8_t* data, size_t size);
    void EncryptPartialBlock(uint8_t* data, size_t size);

    crypto::TAes192& cipher_;
    crypto::TAesBlock chainingValue_;
};

}  // namespace shred
