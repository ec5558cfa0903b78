#include "ui/path_index.h"

#include <functional>
#include <string_view>

namespace ui {

uint32_t TPathIndex::HashOf(const QString& path) {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(path.utf16()),
                                    static_cast<size_t>(path.size()));
    const size_t hash = std::hash<std::u16string_view>{}(units);
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

void TPathIndex::Insert(uint32_t hash, int row) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    Place(TSlot{hash, static_cast<uint32_t>(row) + 1});
    ++used_;
}

void TPathIndex::Clear() {
    slots_.clear();
    used_ = 0;
}

void TPathIndex::Place(TSlot slot) {
    const size_t mask = slots_.size() - 1;
    size_t i = slot.hash & mask;
    while (slots_[i].rowPlusOne != 0) i = (i + 1) & mask;
    slots_[i] = slot;
}

void TPathIndex::Grow() {
    std::vector<TSlot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : 2 * old.size(), TSlot{});
    for (const TSlot& slot : old) {
        if (slot.rowPlusOne != 0) Place(slot);
    }
}

}  // namespace ui
