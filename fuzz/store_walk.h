// Walks every key and value of an open store, reading each value by its type
// and writing and removing one value in every key, so that damaged files
// meet every read and write path. Depth and key count are bounded, since a
// damaged file may link a key below itself.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "store/qx_register.h"

namespace store_walk {

struct Budget {
    int depth = 12;
    int keys = 200;
};

inline void ReadEveryValue(store::TQxRegister& reg,
                           const std::vector<store::TQxChildInfo>& children) {
    for (const auto& child : children) {
        if (child.BlockType == store::btKey) continue;
        if (child.BlockType == store::btStream) {
            store::TQxMemoryStream data;
            reg.ReadStream(child.Name, data);
        } else {
            store::TQxValue value;
            reg.ReadValue(child.Name, child.BlockType, value);
        }
    }
}

// Returns the children of the key at path, or nothing when it cannot be
// opened. Errors of the store are left to the caller, the key closed.
inline std::vector<store::TQxChildInfo> VisitKey(store::TQxRegister& reg, const std::string& path) {
    if (!reg.OpenKey(path, false)) return {};
    std::vector<store::TQxChildInfo> children;
    try {
        children = reg.ListChildren();
        ReadEveryValue(reg, children);
        if (!reg.OpenKeyPath().empty()) {
            reg.WriteString("walk~", "x");
            reg.WriteString("walk~", "a longer text");
            reg.DeleteValue("walk~");
        }
    } catch (...) {
        reg.CloseKey();
        throw;
    }
    reg.CloseKey();
    return children;
}

// Creates a key below path and removes it again.
inline void AddAndRemoveKey(store::TQxRegister& reg, const std::string& path) {
    const std::string name = "walk~key";
    if (!reg.OpenKey(path.empty() ? name : path + "." + name, true)) return;
    reg.CloseKey();
    if (!reg.OpenKey(path, false)) return;
    try {
        reg.DeleteValue(name);
    } catch (...) {
        reg.CloseKey();
        throw;
    }
    reg.CloseKey();
}

inline void WalkKey(store::TQxRegister& reg, const std::string& path, int depth, Budget& budget) {
    if (depth > budget.depth || --budget.keys < 0) return;
    for (const auto& child : VisitKey(reg, path)) {
        if (child.BlockType != store::btKey) continue;
        WalkKey(reg, path.empty() ? child.Name : path + "." + child.Name, depth + 1, budget);
    }
    // Last, so that the reads meet the file as it was given.
    AddAndRemoveKey(reg, path);
}

// Walks the whole open store.
inline void WalkStore(store::TQxRegister& reg) {
    Budget budget;
    WalkKey(reg, "", 0, budget);
}

}  // namespace store_walk
