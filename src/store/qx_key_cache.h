// The store's bounded cache of key record offsets, keyed by full key path.
//
// Observable behaviour is that of an ordered list of "path=offset" entries of
// at most 1000 entries: adding drops the oldest entry when the list is full,
// then appends unless an entry for the path already exists (paths compared
// without regard to case). A hash index on the case-folded path makes every
// lookup a single hash probe, however full the cache is.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace store {

class TQxKeyCache {
  public:
    static constexpr size_t kCapacity = 1000;

    void Add(const std::string& fullPath, uint32_t offset);
    // 0 when no entry matches.
    uint32_t Find(const std::string& fullPath) const;
    void Remove(const std::string& fullPath);
    // Drops the entry of the path and of every path below it.
    void RemoveTree(const std::string& fullPath);
    void Clear();

    size_t Count() const { return entries_.size(); }
    // The entries in list order, as "path=offset".
    std::vector<std::string> Entries() const;

  private:
    struct Entry {
        std::string path;
        std::string folded;
        uint32_t offset;
    };
    using List = std::list<Entry>;

    void Erase(List::iterator it);

    List entries_;
    std::unordered_map<std::string, List::iterator> index_;
};

// Case folding that agrees with the store's case-insensitive name comparison.
std::string FoldCase(const std::string& text);

}  // namespace store
