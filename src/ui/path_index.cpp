/*
 * Implements the path index. Each slot stores a 32-bit hash with its row plus one, so zero marks a
 * free slot. The table's size is a power of two, kFirstSize or a doubling of it, so a mask stands
 * in for a modulo. Insert grows the table before it would pass half full, so probing in Place and
 * Find always meets a free slot.
 */
#include "ui/path_index.h"

#include <functional>
#include <string_view>

namespace ui {

uint32_t TPathIndex::HashOf(const QString& path) {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(path.utf16()),
                                    static_cast<size_t>(path.size()));
    const size_t hash = std::hash<std::u16string_view>{}(units);
    // Folds the 64-bit std::hash into 32 bits by mixing its high half into the low.
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

uint32_t TPathIndex::HashOf(std::string_view path) {
    const size_t hash = std::hash<std::string_view>{}(path);
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

void TPathIndex::Insert(uint32_t hash, int row) {
    // Grows when one more entry would fill more than half. With 1024 slots and 512 used, 2 × 513 =
    // 1026 > 1024, so the table doubles to 2048. An empty table grows to kFirstSize here.
    if (2 * (used_ + 1) > slots_.size()) Grow();
    Place(TSlot{hash, static_cast<uint32_t>(row) + 1});
    ++used_;
}

void TPathIndex::Clear() {
    slots_.clear();
    used_ = 0;
}

void TPathIndex::Renumber(const std::vector<int>& newRowOf) {
    size_t kept = 0;
    for (const TSlot& slot : slots_) {
        // newRowOf needs an entry for every indexed row.
        if (slot.rowPlusOne != 0 && newRowOf[slot.rowPlusOne - 1] >= 0) ++kept;
    }
    if (kept == used_) {
        for (TSlot& slot : slots_) {
            if (slot.rowPlusOne != 0) {
                slot.rowPlusOne = static_cast<uint32_t>(newRowOf[slot.rowPlusOne - 1]) + 1;
            }
        }
        return;
    }
    // Linear probing cannot simply free a slot, so the survivors move into a
    // table sized for them.
    std::vector<TSlot> old = std::move(slots_);
    // The smallest doubling of kFirstSize that keeps the survivors at most half: 600 kept gives
    // 1200 > 1024, so 2048.
    size_t size = kFirstSize;
    while (2 * kept > size) size *= 2;
    slots_.assign(size, TSlot{});
    for (const TSlot& slot : old) {
        if (slot.rowPlusOne == 0) continue;
        const int row = newRowOf[slot.rowPlusOne - 1];
        if (row >= 0) Place(TSlot{slot.hash, static_cast<uint32_t>(row) + 1});
    }
    used_ = kept;
}

void TPathIndex::Place(TSlot slot) {
    const size_t mask = slots_.size() - 1;
    size_t i = slot.hash & mask;
    while (slots_[i].rowPlusOne != 0) i = (i + 1) & mask;
    slots_[i] = slot;
}

void TPathIndex::Grow() {
    std::vector<TSlot> old = std::move(slots_);
    slots_.assign(old.empty() ? kFirstSize : 2 * old.size(), TSlot{});
    for (const TSlot& slot : old) {
        if (slot.rowPlusOne != 0) Place(slot);
    }
}

}  // namespace ui
