/*
 * Tests TQxKeyCache, a bounded list that maps key paths to offsets. Lookups ignore case. Adding a
 * path that is already present keeps its first offset. Once the count reaches kCapacity, the
 * oldest entry goes first. RemoveTree drops a path together with every path below it, but keeps
 * paths that only share its first letters.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/qx_key_cache.h"

namespace {

using store::TQxKeyCache;

TEST(KeyCache, FindsPathsWithoutRegardToCase) {
    TQxKeyCache cache;
    cache.Add("WipeOpt", 75);
    cache.Add("WipeOpt.Sub", 120);
    EXPECT_EQ(cache.Find("wipeopt"), 75u);
    EXPECT_EQ(cache.Find("WIPEOPT.sub"), 120u);
    // A path that is only the start of a stored path does not match, and Find returns 0 for a
    // miss.
    EXPECT_EQ(cache.Find("Wipe"), 0u);
    cache.Add("WIPEOPT", 999);  // an entry for the path exists already
    EXPECT_EQ(cache.Count(), 2u);
    EXPECT_EQ(cache.Find("WipeOpt"), 75u);
}

TEST(KeyCache, DropsTheOldestAtTheBound) {
    TQxKeyCache cache;
    for (uint32_t i = 0; i < TQxKeyCache::kCapacity; ++i) cache.Add("K" + std::to_string(i), i + 1);
    EXPECT_EQ(cache.Count(), 1000u);
    cache.Add("New", 5000);
    EXPECT_EQ(cache.Count(), 1000u);
    EXPECT_EQ(cache.Find("K0"), 0u);
    EXPECT_EQ(cache.Find("K1"), 2u);
    EXPECT_EQ(cache.Find("New"), 5000u);
    EXPECT_EQ(cache.Entries().front(), "K1=2");
    EXPECT_EQ(cache.Entries().back(), "New=5000");
    // A full list drops its oldest entry even when the path is present.
    cache.Add("new", 1);
    // On the full list, adding "new" first drops the oldest entry, K1, leaving 999. It then adds
    // nothing, because "New" already matches when case is ignored.
    EXPECT_EQ(cache.Count(), 999u);
    EXPECT_EQ(cache.Find("K1"), 0u);
}

TEST(KeyCache, RemoveTreeDropsEveryKeyBelow) {
    TQxKeyCache cache;
    for (const char* path : {"A", "A.B", "A.B.C", "AB", "A2.B", "X.A.B"}) cache.Add(path, 60);
    // "AB" and "A2.B" stay: only "A" itself and paths that begin with "A." are removed.
    cache.RemoveTree("a");
    EXPECT_EQ(cache.Entries(), (std::vector<std::string>{"AB=60", "A2.B=60", "X.A.B=60"}));
    cache.Remove("ab");
    EXPECT_EQ(cache.Count(), 2u);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
}

}  // namespace
