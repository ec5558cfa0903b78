/*
 * Turns verdicts, entry kinds and wiping methods into fixed words. VerdictText gives prose for
 * people, and VerdictName gives stable underscore names for machine-read records.
 */
#include "erase/outcome.h"

#include "shred/methods.h"

namespace erasure {

const char* VerdictText(TVerdict verdict) {
    switch (verdict) {
        case TVerdict::kErased:
            return "erased";
        case TVerdict::kErasedWithWarnings:
            return "erased with warnings";
        case TVerdict::kNotErased:
            return "not erased";
        case TVerdict::kStopped:
            return "stopped";
        case TVerdict::kNotFound:
            return "not found";
        case TVerdict::kChanged:
            return "changed since it was listed";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer. It falls
    // back to the words of kNotErased.
    return "not erased";
}

const char* VerdictName(TVerdict verdict) {
    switch (verdict) {
        case TVerdict::kErased:
            return "erased";
        case TVerdict::kErasedWithWarnings:
            return "erased_with_warnings";
        case TVerdict::kNotErased:
            return "not_erased";
        case TVerdict::kStopped:
            return "stopped";
        case TVerdict::kNotFound:
            return "not_found";
        case TVerdict::kChanged:
            return "changed";
    }
    // Same fallback as VerdictText, in the stable form.
    return "not_erased";
}

const char* EntryKindName(TEntryKind kind) {
    switch (kind) {
        case TEntryKind::kFile:
            return "file";
        case TEntryKind::kFolder:
            return "folder";
        case TEntryKind::kLink:
            return "link";
        case TEntryKind::kOther:
            return "other";
    }
    return "other";
}

const char* MethodName(TWipingMethod method) {
    // The name is read from the method's row in the shred method table, next to its pass count
    // (see PassesOf).
    return shred::MethodOf(method).name;
}

}  // namespace erasure
