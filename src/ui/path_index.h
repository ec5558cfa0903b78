// The duplicate test's index: which row holds a path, found in O(1) without
// a heap node per row. Open addressing with linear probing over a flat table
// of (hash, row) slots, at most half full; the paths themselves stay in the
// rows, and a hash match is confirmed by comparing the texts code unit for
// code unit.
#pragma once

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ui {

class TPathIndex {
  public:
    static uint32_t HashOf(const QString& path);
    // Of a path as bytes.
    static uint32_t HashOf(std::string_view path);

    // Row whose text equals path, or -1. textOf(row) yields a row's text.
    template <typename Text, typename TextOf>
    int Find(const Text& path, uint32_t hash, const TextOf& textOf) const {
        if (slots_.empty()) return -1;
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask; slots_[i].rowPlusOne != 0; i = (i + 1) & mask) {
            const TSlot& slot = slots_[i];
            if (slot.hash == hash && textOf(slot.rowPlusOne - 1) == path) {
                return static_cast<int>(slot.rowPlusOne - 1);
            }
        }
        return -1;
    }

    // Starts loading the slot a later Find with this hash reads first.
    void Prefetch(uint32_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

    // REQUIRES: no listed row has this path.
    void Insert(uint32_t hash, int row);
    void Clear();
    size_t Size() const { return used_; }
    // Moves every indexed row r to newRowOf[r], or drops it where that is
    // negative. The stored hashes are reused, so no path is read again; a
    // pure reordering rewrites the slots in place.
    void Renumber(const std::vector<int>& newRowOf);

  private:
    struct TSlot {
        uint32_t hash = 0;
        uint32_t rowPlusOne = 0;  // 0: free
    };

    static constexpr size_t kFirstSize = 1024;

    void Place(TSlot slot);
    void Grow();

    std::vector<TSlot> slots_;
    size_t used_ = 0;
};

}  // namespace ui
