// The engine reaches the cryptographic primitives under its own name; they
// live, with the one file that talks to the library, in the platform layer.
#pragma once

#include "platform/crypto.h"

namespace shred {
namespace crypto = platform::crypto;
}  // namespace shred
