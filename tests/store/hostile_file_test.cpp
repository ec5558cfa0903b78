// Damaged and hostile store files: each fails with the store's damaged-file
// message or the stream's read error, never crashes, hangs or reads outside
// the file, and leaves the store closed (when Open met the damage) and ready
// for the next file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <stdexcept>

#include "platform/runtime.h"
#include "store/qx_register.h"
#include "store_test_util.h"
#include "store_walk.h"

namespace {

using store::TQxRegister;
using store_test::Bytes;
using store_test::PutU32;

constexpr char kHeaderDamaged[] = "文件头读取错误,注册表文件损坏!";
constexpr char kRootDamaged[] = "根键读取错误,注册表文件损坏!";
constexpr char kReadError[] = "Stream read error";
constexpr char kNoFailure[] = "(no failure)";

// Offsets of fields in the worked example.
constexpr size_t kRootFirstChild = 67;
constexpr size_t kRootLastChild = 71;
constexpr size_t kKeyParent = 84;
constexpr size_t kKeyNext = 88;
constexpr size_t kKeyFirstChild = 92;
constexpr size_t kValueType = 100;
constexpr size_t kValueNext = 118;
constexpr size_t kValueDataSize = 122;

struct HostileCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    bool failsOpen;  // else Open succeeds and the walk meets the damage
    const char* message;
};

const HostileCase kCases[] = {
    {"magic in lower case", [](Bytes& b) { b[0] = 'q'; }, true, kHeaderDamaged},
    {"file shorter than a header", [](Bytes& b) { b.resize(12); }, true, kReadError},
    {"long header cut short", [](Bytes& b) { b.resize(30); }, true, kReadError},
    {"no root record", [](Bytes& b) { b.resize(50); }, true, kRootDamaged},
    {"root cut short", [](Bytes& b) { b.resize(60); }, true, kReadError},
    {"root named otherwise", [](Bytes& b) { b[52] = 'B'; }, true, kRootDamaged},
    {"root name length 0", [](Bytes& b) { b[51] = 0; }, true, kRootDamaged},
    {"root of unknown type", [](Bytes& b) { b[50] = 0xEE; }, true, kRootDamaged},
    {"child offset past the end", [](Bytes& b) { PutU32(b, kRootFirstChild, 5000); }, false,
     kRootDamaged},
    {"child offset near 4 GiB", [](Bytes& b) { PutU32(b, kRootFirstChild, 0xFFFFFFF0u); }, false,
     kRootDamaged},
    {"child points into the header", [](Bytes& b) { PutU32(b, kRootFirstChild, 10); }, false,
     kRootDamaged},
    {"last child points into the header", [](Bytes& b) { PutU32(b, kKeyFirstChild + 4, 3); }, false,
     kRootDamaged},
    {"value cut off", [](Bytes& b) { b.resize(110); }, false, kReadError},
    {"value record past the end", [](Bytes& b) { b.resize(100); }, false, kRootDamaged},
    {"child list loops on itself", [](Bytes& b) { PutU32(b, kValueNext, 100); }, false,
     kRootDamaged},
    {"child list loops through two records",
     [](Bytes& b) {
         PutU32(b, kValueNext, 75);
         PutU32(b, kKeyNext, 100);
     },
     false, kRootDamaged},
    // Not a cycle of links, but a key below itself: walks end at their bounds.
    {"key lists itself as child", [](Bytes& b) { PutU32(b, kValueNext, 75); }, false, kNoFailure},
    {"root lists itself as child", [](Bytes& b) { PutU32(b, kRootFirstChild, 50); }, false,
     kNoFailure},
    {"parent chain loops", [](Bytes& b) { PutU32(b, kKeyParent, 75); }, false, kRootDamaged},
    {"value name length 0", [](Bytes& b) { b[101] = 0; }, false, kRootDamaged},
    {"string data size past the end",
     [](Bytes& b) {
         b[kValueType] = store::btString;
         PutU32(b, kValueDataSize, 0xFFFFFF00u);
     },
     false, kRootDamaged},
    {"stream data size past the end",
     [](Bytes& b) {
         b[kValueType] = store::btStream;
         PutU32(b, kValueDataSize, 1000);
     },
     false, kRootDamaged},
    // Codes 0 and 1 are never written; codes the store does not know are
    // records of a later kind, passed over.
    {"value of type 0", [](Bytes& b) { b[kValueType] = store::btNone; }, false, kRootDamaged},
    {"value of type 1", [](Bytes& b) { b[kValueType] = store::btDeleted; }, false, kRootDamaged},
    {"value of type 13", [](Bytes& b) { b[kValueType] = 13; }, false, kNoFailure},
    {"value of type 255", [](Bytes& b) { b[kValueType] = 0xFF; }, false, kNoFailure},
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

class HostileFileTest : public ::testing::TestWithParam<HostileCase> {};

// Opens path, walks it, and returns the message of the first failure.
std::string OpenAndWalk(TQxRegister& reg, const std::string& path, bool& opened) {
    opened = false;
    try {
        reg.SetFileName(path);
        reg.Open();
        opened = true;
        store_walk::WalkStore(reg);
        reg.Close();
    } catch (const store::ERegisterException& e) {
        return e.what();
    } catch (const store::EReadError& e) {
        return e.what();
    }
    return kNoFailure;
}

TEST_P(HostileFileTest, FailsCleanly) {
    const HostileCase& c = GetParam();
    store_test::ScratchDir dir;
    const std::string path = dir.File("options.dat");
    Bytes bytes = store_test::WorkedExample();
    c.damage(bytes);
    store_test::WriteAll(path, bytes);

    TQxRegister reg;
    bool opened = false;
    EXPECT_EQ(OpenAndWalk(reg, path, opened), c.message);
    EXPECT_EQ(opened, !c.failsOpen);
    if (c.failsOpen) {
        EXPECT_FALSE(reg.Active());
    }
    reg.CloseKey();
    if (reg.Active()) reg.Close();

    // The same store object then opens an intact file.
    const std::string good = dir.File("good.dat");
    store_test::WriteAll(good, store_test::WorkedExample());
    reg.SetFileName(good);
    reg.Open();
    ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
    EXPECT_EQ(reg.ReadInteger("WipingMethod"), 2);
    reg.CloseKey();
    reg.Close();
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFileTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
});

// A store whose key "K" is followed by a chain of string records, each
// claiming the rest of the file as its data: records lie 15 bytes apart, the
// data of each runs over all that follow. The chain is K's child list, or,
// with asParents, K's parent chain. With shortHeader the file has the 17-byte
// header.
struct OverlappingChain {
    static constexpr uint32_t kRecords = 100;
    static constexpr uint32_t kRecordSize = 15;
    static constexpr uint32_t kTail = 4u << 20;

    Bytes Build(bool shortHeader, bool asParents) const {
        const uint32_t header = shortHeader ? 17 : 50;
        const uint32_t key = header + 25;
        const uint32_t first = key + 19;
        const uint32_t last = first + (kRecords - 1) * kRecordSize;
        const uint32_t total = first + kRecords * kRecordSize + kTail;
        Bytes b = {'Q',
                   'x',
                   'R',
                   'e',
                   'g',
                   'i',
                   's',
                   't',
                   'e',
                   'r',
                   0,
                   0,
                   0,
                   0,
                   0,
                   1,
                   static_cast<uint8_t>(shortHeader ? 1 : 5)};
        b.resize(total, 'x');
        std::fill(b.begin() + 17, b.begin() + header, 0);
        const Bytes root = {2, 7, 'R', 'o', 'o', 't', 'K', 'e', 'y'};
        std::copy(root.begin(), root.end(), b.begin() + header);
        Put(b, header + 9, {0, 0, key, key});
        const Bytes k = {2, 1, 'K'};
        std::copy(k.begin(), k.end(), b.begin() + key);
        Put(b, key + 3,
            {asParents ? first : header, 0, asParents ? 0 : first, asParents ? 0 : last});
        for (uint32_t at = first; at <= last; at += kRecordSize) {
            const uint32_t next = at == last ? 0 : at + kRecordSize;
            b[at] = store::btString;
            b[at + 1] = 1;
            b[at + 2] = at == last ? 'Z' : 'S';
            Put(b, at + 3,
                {asParents ? next : key, asParents ? 0 : next, total - at - kRecordSize});
        }
        return b;
    }

    // What a walk may cost in chunks copied: a few per record passed, and a
    // few passes over the whole file (loading, copying, one value's data).
    static int Budget() { return static_cast<int>(16 * kRecords + 8 * (kTail / 65536) + 256); }

  private:
    static void Put(Bytes& b, uint32_t at, std::initializer_list<uint32_t> values) {
        for (const uint32_t value : values) {
            PutU32(b, at, value);
            at += 4;
        }
    }
};

// Walking along links reads each record's name and links, never the data of
// the records it passes: otherwise a chain of records that each claim
// megabytes makes a single lookup cost their number times the file's size.
// Every chunk a copy moves lets messages run, so the message hook counts the
// work done, and stops a walk that goes over its budget.
TEST(HostileFiles, WalksDoNotReadTheDataOfRecordsPassed) {
    struct Case {
        const char* name;
        bool shortHeader;
        bool asParents;
        std::function<void(TQxRegister&)> action;
    };
    const Case cases[] = {
        {"lookup of an absent value", false, false,
         [](TQxRegister& reg) { EXPECT_EQ(reg.ReadInteger("absent"), 0); }},
        {"listing the children", false, false,
         [](TQxRegister& reg) {
             EXPECT_EQ(reg.ListChildren().size(), OverlappingChain::kRecords);
         }},
        {"deleting the last child", false, false,
         [](TQxRegister& reg) { EXPECT_TRUE(reg.DeleteValue("Z")); }},
        {"building the path of a key", false, true,
         [](TQxRegister& reg) {
             EXPECT_EQ(reg.OpenKeyPath().size(), 2 * OverlappingChain::kRecords + 1);
         }},
        {"opening a short-header store", true, false,
         [](TQxRegister& reg) { EXPECT_EQ(reg.ReadInteger("absent"), 0); }},
    };
    for (const Case& c : cases) {
        store_test::ScratchDir dir;
        const std::string path = dir.File("options.dat");
        store_test::WriteAll(path, OverlappingChain().Build(c.shortHeader, c.asParents));
        TQxRegister reg;
        reg.SetFileName(path);
        int chunks = 0;
        platform::SetMessagePumpHook([&] {
            if (++chunks > OverlappingChain::Budget()) throw std::runtime_error("over budget");
        });
        try {
            reg.Open();
            if (reg.OpenKey("K", false)) {
                c.action(reg);
            } else {
                ADD_FAILURE() << c.name << ": K not opened";
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
        platform::SetMessagePumpHook(nullptr);
        reg.CloseKey();
    }
}

// Opens a copy of file with the fuzzer's pass phrase and walks it; returns
// the message of the failure, or kNoFailure.
std::string WalkCopyOf(const std::filesystem::path& file) {
    store_test::ScratchDir dir;
    const std::string path = dir.File("store.dat");
    std::filesystem::copy_file(file, path);
    TQxRegister reg;
    reg.SetEncryptString("fuzz");
    bool opened = false;
    return OpenAndWalk(reg, path, opened);
}

// Inputs the fuzzer once found troublesome (tests/store/data): each fails
// cleanly or walks. The seed corpus walks without a failure.
TEST(FuzzInputs, FixturesFailCleanlyAndSeedsWalk) {
    const std::filesystem::path fixtures = RIVUVA_STORE_TEST_DATA;
    if (std::filesystem::exists(fixtures)) {
        for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
            WalkCopyOf(entry.path());
        }
    }
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(RIVUVA_STORE_SEED_CORPUS)) {
        EXPECT_EQ(WalkCopyOf(entry.path()), kNoFailure) << entry.path();
        ++seeds;
    }
    EXPECT_GE(seeds, 2);
}

}  // namespace
