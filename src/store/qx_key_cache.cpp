/*
 * Caches key record offsets in a list kept in insertion order, with a hash map from the
 * case-folded path to the list node. List iterators stay valid when other nodes are inserted or
 * erased, which is what lets the map hold them. Every removal goes through Erase, which keeps the
 * list and the map in step.
 */
#include "store/qx_key_cache.h"

#include "platform/runtime.h"

namespace store {

std::string FoldCase(const std::string& text) {
    return platform::FoldCaseKey(text);
}

void TQxKeyCache::Add(const std::string& fullPath, uint32_t offset) {
    // Eviction comes before the duplicate check, so adding a path that is already present to a
    // full cache still drops the oldest entry.
    if (entries_.size() >= kCapacity) Erase(entries_.begin());
    std::string folded = FoldCase(fullPath);
    // The first offset stored for a path is kept.
    if (index_.count(folded) != 0) return;
    entries_.push_back(Entry{fullPath, folded, offset});
    index_.emplace(std::move(folded), std::prev(entries_.end()));
}

uint32_t TQxKeyCache::Find(const std::string& fullPath) const {
    const auto it = index_.find(FoldCase(fullPath));
    return it == index_.end() ? 0 : it->second->offset;
}

void TQxKeyCache::Remove(const std::string& fullPath) {
    const auto it = index_.find(FoldCase(fullPath));
    if (it != index_.end()) Erase(it->second);
}

void TQxKeyCache::RemoveTree(const std::string& fullPath) {
    Remove(fullPath);
    // The dot limits matches to real descendants: "A.B" removes "a.b.c" but not "a.bc".
    const std::string prefix = FoldCase(fullPath + ".");
    for (auto it = entries_.begin(); it != entries_.end();) {
        // The next iterator is taken first because Erase invalidates it.
        const auto next = std::next(it);
        if (it->folded.compare(0, prefix.size(), prefix) == 0) Erase(it);
        it = next;
    }
}

void TQxKeyCache::Clear() {
    index_.clear();
    entries_.clear();
}

std::vector<std::string> TQxKeyCache::Entries() const {
    std::vector<std::string> lines;
    lines.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        lines.push_back(entry.path + "=" + std::to_string(entry.offset));
    }
    return lines;
}

void TQxKeyCache::Erase(List::iterator it) {
    index_.erase(it->folded);
    entries_.erase(it);
}

}  // namespace store
