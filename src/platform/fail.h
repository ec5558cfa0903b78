// The layer's one way to report a failed call: the code goes to the
// caller's error slot (when it gave one) and the call returns false.
// Internal to the platform layer.
#pragma once

#include <cerrno>
#include <cstdint>

#include "platform/errors.h"

namespace platform {

inline bool Fail(uint32_t* error, uint32_t code) {
    if (error) *error = code;
    return false;
}

inline bool FailErrno(uint32_t* error, int err = errno) {
    return Fail(error, ErrorCodeFromErrno(err));
}

}  // namespace platform
