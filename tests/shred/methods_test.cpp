#include "shred/methods.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shred/three_pass.h"

namespace shred::testing {
namespace {

// What the settings files, the reports and scripts already hold: the stored
// numbers, the names and each method's passes never change.
TEST(MethodTable, KeepsTheNumbersNamesAndPassesInUse) {
    struct TRow {
        TWipingMethod id;
        const char* name;
        int32_t storedIndex;
        int32_t passes;
        TRunner runner;
    };
    const std::vector<TRow> expected{{wmStandard, "standard", 1, 3, TRunner::kOverwrite},
                                     {wmMilitary, "military", 2, 7, TRunner::kSevenPass},
                                     {wmNSA, "nsa", 3, 1, TRunner::kScramble}};
    ASSERT_EQ(Methods().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TMethod& method = Methods()[i];
        SCOPED_TRACE(method.name);
        EXPECT_EQ(method.id, expected[i].id);
        EXPECT_STREQ(method.name, expected[i].name);
        EXPECT_EQ(method.storedIndex, expected[i].storedIndex);
        EXPECT_EQ(method.passes, expected[i].passes);
        EXPECT_EQ(method.runner, expected[i].runner);
        EXPECT_EQ(&MethodOf(method.id), &method);
        EXPECT_EQ(MethodNamed(method.name), &method);
        EXPECT_EQ(MethodStoredAs(method.storedIndex), &method);
    }
    EXPECT_EQ(kDefaultMethod, wmMilitary);
    for (const char* name : {"", "Standard", "NSA", "standard ", "zeros"}) {
        EXPECT_EQ(MethodNamed(name), nullptr) << name;
    }
    for (const int32_t stored : {0, 4, -1}) EXPECT_EQ(MethodStoredAs(stored), nullptr) << stored;
}

// Standard's schedule is the pass count rule's three passes, whose bytes the
// engine's tests pin down: zeros, ones, random data.
TEST(MethodTable, StandardIsThePassCountRulesThreePasses) {
    const TMethod& standard = MethodOf(wmStandard);
    EXPECT_EQ(std::vector<TOverwritePass>(standard.schedule.begin(), standard.schedule.end()),
              CountedSchedule(3));
}

// Selecting a method sets its flag alone, and the dispatch's choice finds
// that row again; with no flag set there is none.
TEST(MethodTable, EachFlagSelectsItsOwnRow) {
    const TMethodFlags fresh;
    ASSERT_NE(SelectedMethod(fresh), nullptr);
    EXPECT_EQ(SelectedMethod(fresh)->id, kDefaultMethod);
    for (const TMethod& method : Methods()) {
        SCOPED_TRACE(method.name);
        TMethodFlags flags;
        flags.Select(method.id);
        EXPECT_EQ(SelectedMethod(flags), &method);
        for (const TMethod& other : Methods()) {
            EXPECT_EQ(flags.*other.flag, &other == &method) << other.name;
        }
    }
    TMethodFlags none;
    none.*MethodOf(kDefaultMethod).flag = false;
    EXPECT_EQ(SelectedMethod(none), nullptr);
}

}  // namespace
}  // namespace shred::testing
