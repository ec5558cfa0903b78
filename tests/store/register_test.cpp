/*
 * Tests TQxRegister, a store of typed values under dot-separated key paths, all kept in one file.
 * Calls follow a fixed order: SetFileName, Open, OpenKey, reads and writes, CloseKey, then Close.
 * Close saves a changed store, and calls out of order are refused with a message while the state
 * stays as it was. The tests cover the byte image of the worked example, the key cache,
 * enciphering with a pass phrase, and saving around read-only files, symbolic links, short headers
 * and unknown record types. Platform seams inject full disks, refused files and failed mapping
 * growth. The fixture holds a scratch folder with options.dat and helpers that build a store and
 * read WipingMethod back.
 */
#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/mapping.h"
#include "platform/seams.h"
#include "store/qx_encrypt.h"
#include "store/qx_register.h"
#include "store_test_util.h"

namespace {

using store::TQxRegister;
using store_test::Bytes;
using store_test::MessageOf;
using store_test::ScratchDir;

// Returns what() of an ERegisterException, or the marker text if nothing was thrown. Other
// exception types pass through to the test.
std::string StoreMessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const store::ERegisterException& e) {
        return e.what();
    }
    return "(no ERegisterException)";
}

// Resets every platform seam when the scope ends, including when an ASSERT returns early.
struct ResetSeamsAtEnd {
    ~ResetSeamsAtEnd() { platform::seams::ResetAll(); }
};

class RegisterTest : public ::testing::Test {
  protected:
    std::string StorePath() const { return dir_.File("options.dat"); }

    // A store file created empty, then filled by fill inside an open key.
    void MakeStore(const std::string& key, const std::function<void(TQxRegister&)>& fill,
                   const std::string& pass = "") {
        // SetAutoCreate lets Open make a missing file. CloseKey must come before Close, which
        // refuses to run while a key is open.
        TQxRegister reg;
        reg.SetFileName(StorePath());
        reg.SetAutoCreate(true);
        if (!pass.empty()) reg.SetEncryptString(pass);
        reg.Open();
        ASSERT_TRUE(reg.OpenKey(key, true));
        fill(reg);
        reg.CloseKey();
        reg.Close();
    }

    // The main window's load pass: "WipingMethod" under "WipeOpt", or -1 when
    // the key is missing.
    int32_t LoadWipingMethod() {
        TQxRegister reg;
        reg.SetFileName(StorePath());
        reg.Open();
        int32_t method = -1;
        if (reg.OpenKey("WipeOpt", false)) method = reg.ReadInteger("WipingMethod");
        // CloseKey is also reached when OpenKey failed; with no key open it does nothing.
        reg.CloseKey();
        reg.Close();
        return method;
    }

    ScratchDir dir_;
};

TEST_F(RegisterTest, WorkedExampleByteForByte) {
    // Creating WipeOpt with WipingMethod 2 yields exactly the worked-example bytes.
    MakeStore("WipeOpt", [](TQxRegister& reg) { reg.WriteInteger("WipingMethod", 2); });
    EXPECT_EQ(store_test::ReadAll(StorePath()), store_test::WorkedExample());

    EXPECT_EQ(LoadWipingMethod(), 2);
    // A load pass writes the same content back.
    EXPECT_EQ(store_test::ReadAll(StorePath()), store_test::WorkedExample());
    // A single folder entry means the save left no working or backup file behind.
    EXPECT_EQ(dir_.EntryCount(), 1u);
}

TEST_F(RegisterTest, OpeningMissingAndEmptyFiles) {
    TQxRegister reg;
    reg.SetFileName(StorePath());
    // Without AutoCreate, a missing file gives code -1, the store stays inactive, and no file is
    // made.
    EXPECT_EQ(StoreMessageOf([&] { reg.Open(); }), "打开文件不成功.错误码:-1 ,错误信息:文件不存在");
    EXPECT_FALSE(reg.Active());
    EXPECT_FALSE(std::filesystem::exists(StorePath()));

    reg.SetAutoCreate(true);
    reg.Open();
    EXPECT_TRUE(reg.Active());
    // An empty store is 75 bytes, the 50-byte header plus the root key; the first new key then
    // lands at offset 75, as KeyPaths shows.
    EXPECT_EQ(std::filesystem::file_size(StorePath()), 75u);
    reg.Close();

    store_test::WriteAll(StorePath(), {});
    // A zero-byte file cannot be opened and gives code -3.
    EXPECT_EQ(StoreMessageOf([&] { reg.Open(); }),
              "打开文件不成功.错误码:-3 ,错误信息:打开文件不成功");
    EXPECT_FALSE(reg.Active());
}

// The message of a failed Open names the code and its text; a code the
// table does not know (from an overriding LoadFromFile) has no text.
TEST_F(RegisterTest, OpenFailureMessagesForEveryCode) {
    // Overrides LoadFromFile to return a fixed code, so Open's message can be checked for each
    // code. Codes -5 and -1000 have no text in the table.
    class FixedResult : public TQxRegister {
      public:
        explicit FixedResult(int code) : code_(code) {}
        int LoadFromFile(const std::string&, bool) override { return code_; }

      private:
        int code_;
    };
    const std::pair<int, const char*> cases[] = {
        {-1, "打开文件不成功.错误码:-1 ,错误信息:文件不存在"},
        {-2, "打开文件不成功.错误码:-2 ,错误信息:创建文件不成功"},
        {-3, "打开文件不成功.错误码:-3 ,错误信息:打开文件不成功"},
        {-4, "打开文件不成功.错误码:-4 ,错误信息:口令不正确"},
        {-5, "打开文件不成功.错误码:-5 ,错误信息:"},
        {-1000, "打开文件不成功.错误码:-1000 ,错误信息:"},
    };
    for (const auto& [code, message] : cases) {
        FixedResult reg(code);
        EXPECT_EQ(StoreMessageOf([&] { reg.Open(); }), message);
        EXPECT_FALSE(reg.Active());
    }
}

// Every refusal of the state table, with its message; the state stays.
TEST_F(RegisterTest, StateTableRefusals) {
    enum State { kClosed, kOpen, kKeyOpen };
    struct Case {
        State state;
        const char* operation;
        std::function<void(TQxRegister&)> action;
        const char* message;
    };
    const std::string other = dir_.File("other.dat");
    // In the key-open state, SetFileName gives the same message as in the open state. Open, Close
    // and OpenKey instead name the open key.
    const Case cases[] = {
        {kClosed, "OpenKey", [](TQxRegister& r) { r.OpenKey("A", true); }, "请先打开注册表文件!"},
        {kClosed, "ReadInteger", [](TQxRegister& r) { r.ReadInteger("V"); }, "请先打开注册表文件!"},
        {kClosed, "WriteInteger", [](TQxRegister& r) { r.WriteInteger("V", 1); },
         "请先打开注册表文件!"},
        {kClosed, "DeleteValue", [](TQxRegister& r) { r.DeleteValue("V"); }, "请先打开注册表文件!"},
        {kOpen, "Open", [](TQxRegister& r) { r.Open(); }, "请先关闭打开的注册文件!"},
        {kOpen, "SetFileName", [&](TQxRegister& r) { r.SetFileName(other); },
         "请先关闭打开的注册文件!"},
        {kOpen, "ReadString", [](TQxRegister& r) { r.ReadString("V"); }, "请先打开主键!"},
        {kOpen, "WriteString", [](TQxRegister& r) { r.WriteString("V", "x"); }, "请先打开主键!"},
        {kOpen, "DeleteValue", [](TQxRegister& r) { r.DeleteValue("V"); }, "请先打开主键!"},
        {kKeyOpen, "Open", [](TQxRegister& r) { r.Open(); }, "请先关闭打开的主键!"},
        {kKeyOpen, "Close", [](TQxRegister& r) { r.Close(); }, "请先关闭打开的主键!"},
        {kKeyOpen, "OpenKey", [](TQxRegister& r) { r.OpenKey("A", true); }, "请先关闭打开的主键!"},
        {kKeyOpen, "SetFileName", [&](TQxRegister& r) { r.SetFileName(other); },
         "请先关闭打开的注册文件!"},
    };
    for (const Case& c : cases) {
        TQxRegister reg;
        reg.SetFileName(StorePath());
        reg.SetAutoCreate(true);
        if (c.state != kClosed) reg.Open();
        if (c.state == kKeyOpen) {
            ASSERT_TRUE(reg.OpenKey("Key", true));
        }
        // After each refusal, the active flag, the key flag and the file name must be exactly as
        // the setup left them.
        EXPECT_EQ(StoreMessageOf([&] { c.action(reg); }), c.message) << c.operation;
        EXPECT_EQ(reg.Active(), c.state != kClosed) << c.operation;
        EXPECT_EQ(reg.KeyOpen(), c.state == kKeyOpen) << c.operation;
        EXPECT_EQ(reg.FileName(), StorePath()) << c.operation;
        reg.CloseKey();
    }
    // What the closed and open states allow without effect.
    TQxRegister reg;
    // Close and CloseKey are allowed on a closed store and do nothing. A blank file name is
    // trimmed to empty.
    reg.Close();
    reg.CloseKey();
    reg.SetFileName("   ");
    EXPECT_EQ(reg.FileName(), "");
}

TEST_F(RegisterTest, CloseWithKeyOpenSavesNothing) {
    MakeStore("WipeOpt", [](TQxRegister& reg) { reg.WriteInteger("WipingMethod", 2); });
    {
        TQxRegister reg;
        reg.SetFileName(StorePath());
        reg.Open();
        ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
        reg.WriteInteger("WipingMethod", 3);
        // While a key is open, Close is refused and writes nothing, so the file still holds value
        // 2. The later destruction, after CloseKey, saves the 3.
        EXPECT_EQ(StoreMessageOf([&] { reg.Close(); }), "请先关闭打开的主键!");
        EXPECT_EQ(store_test::ReadAll(StorePath()), store_test::WorkedExample());
        reg.CloseKey();
    }  // destroying an open store saves it
    EXPECT_EQ(LoadWipingMethod(), 3);
}

TEST_F(RegisterTest, KeyPaths) {
    TQxRegister reg;
    reg.SetInMemory(true);
    reg.Open();
    // The root's name in this exact spelling or any change of case, an empty path and a blank path
    // all open the root, whose path reads as "".
    for (const char* root : {"RootKey", "rootkey", "ROOTKEY", "", "   "}) {
        ASSERT_TRUE(reg.OpenKey(root, false)) << root;
        EXPECT_EQ(reg.OpenKeyPath(), "");
        reg.CloseKey();
    }
    ASSERT_TRUE(reg.OpenKey("RootKey", false));
    // The root holds only keys, so a value written there is refused and it still has no children.
    EXPECT_EQ(StoreMessageOf([&] { reg.WriteInteger("V", 1); }),
              "只能在根键下创建主键,无法存储其他数据!");
    EXPECT_TRUE(reg.ListChildren().empty());
    reg.CloseKey();

    ASSERT_TRUE(reg.OpenKey("A.B", true));
    EXPECT_EQ(reg.OpenKeyPath(), "A.B");
    // Each key the call creates enters the cache as path=offset, in the order it was made: A at
    // 75, A.B at 94.
    EXPECT_EQ(reg.KeyCache().Entries(), (std::vector<std::string>{"A=75", "A.B=94"}));
    reg.WriteInteger("V", 5);
    reg.CloseKey();
    // The "RootKey." prefix is stripped, so this reaches the same A.B.
    ASSERT_TRUE(reg.OpenKey("RootKey.A.B", false));
    EXPECT_EQ(reg.ReadInteger("V"), 5);
    reg.CloseKey();
    // Another spelling of the root's name is an ordinary top-level key.
    EXPECT_FALSE(reg.OpenKey("rootKEY.A.B", false));
    ASSERT_TRUE(reg.OpenKey("a.b.C", true));  // only C is new
    // The reported path uses the stored spelling of each key, not the spelling asked for.
    EXPECT_EQ(reg.OpenKeyPath(), "A.B.C");
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey("A", false));
    ASSERT_EQ(reg.ListChildren().size(), 1u);
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey("A.B.", false));  // a trailing dot adds nothing
    // A.B now holds the value V and the key C.
    EXPECT_EQ(reg.ListChildren().size(), 2u);
    reg.CloseKey();
    // An empty segment between dots finds nothing. With creation, it is refused as an empty name.
    EXPECT_FALSE(reg.OpenKey("A..B", false));
    EXPECT_EQ(StoreMessageOf([&] { reg.OpenKey("A..B", true); }), "名称不能为空!");
    // A path that ends at a value opens nothing, with or without creation.
    EXPECT_FALSE(reg.OpenKey("A.B.V", false));
    EXPECT_FALSE(reg.OpenKey("A.B.V", true));
    EXPECT_FALSE(reg.OpenKey("A.B.V.Deeper", true));
    EXPECT_FALSE(reg.KeyOpen());
    // One segment of 256 bytes goes past the 255-byte limit on names.
    EXPECT_EQ(StoreMessageOf([&] { reg.OpenKey("A." + std::string(256, 'k'), true); }),
              "名称长度不能超过255字节!");
    reg.Close();
}

TEST_F(RegisterTest, ValuesOfEveryType) {
    store::TQxMemoryStream blob(Bytes{9, 8, 7, 0, 6});
    MakeStore("Types", [&](TQxRegister& reg) {
        reg.WriteInteger("i", -5);
        reg.WriteInt64("l", int64_t{1} << 50);
        reg.WriteFloat("f", 0.125);
        reg.WriteCurrency("c", {-12345});
        reg.WriteBool("b", true);
        reg.WriteDate("d", 45000.9);
        reg.WriteTime("t", 45000.25);
        reg.WriteDateTime("dt", 45000.25);
        reg.WriteString("s", std::string("a\0b", 3));
        reg.WriteStream("blob", blob);
    });
    TQxRegister reg;
    reg.SetFileName(StorePath());
    reg.Open();
    // Names of keys and values are matched without regard to case.
    ASSERT_TRUE(reg.OpenKey("types", false));
    EXPECT_EQ(reg.ReadInteger("I"), -5);
    EXPECT_EQ(reg.ReadInt64("l"), int64_t{1} << 50);
    EXPECT_EQ(reg.ReadFloat("f"), 0.125);
    EXPECT_EQ(reg.ReadCurrency("c").tenThousandths, -12345);
    EXPECT_TRUE(reg.ReadBool("b"));
    // As in the record tests, a date keeps only its whole days and a time only its fraction:
    // 45000.9 becomes 45000.0, and 45000.25 becomes 0.25.
    EXPECT_EQ(reg.ReadDate("d"), 45000.0);
    EXPECT_EQ(reg.ReadTime("t"), 0.25);
    EXPECT_EQ(reg.ReadDateTime("dt"), 45000.25);
    // The string's length is stored, so the NUL inside survives.
    EXPECT_EQ(reg.ReadString("s"), std::string("a\0b", 3));
    store::TQxMemoryStream back;
    EXPECT_TRUE(reg.ReadStream("blob", back));
    EXPECT_EQ(back.Bytes(), blob.Bytes());
    // A missing value reads as 0 or "", and ReadStream returns false.
    EXPECT_EQ(reg.ReadInteger("absent"), 0);
    EXPECT_EQ(reg.ReadString("absent"), "");
    EXPECT_FALSE(reg.ReadStream("absent", back));
    EXPECT_EQ(StoreMessageOf([&] { reg.ReadInteger("s"); }), "数据类型不匹配!");
    EXPECT_EQ(StoreMessageOf([&] { reg.WriteString("i", "x"); }), "数据类型不匹配!");
    EXPECT_EQ(StoreMessageOf([&] { reg.WriteInteger("a=b", 1); }), "名称不能包含 '=','.' !");
    EXPECT_EQ(StoreMessageOf([&] { reg.WriteInteger("", 1); }), "名称不能为空!");
    for (const int type : {0, 1, 2, 13}) {  // btNone, btDeleted, btKey, unknown
        EXPECT_EQ(
            StoreMessageOf([&] { reg.WriteValue("x", int32_t{1}, static_cast<uint8_t>(type)); }),
            "数据类型不匹配!");
    }
    // Ten values were written, and none of the refused writes added a child.
    EXPECT_EQ(reg.ListChildren().size(), 10u);
    reg.CloseKey();
    reg.Close();
}

TEST_F(RegisterTest, StringRewritePlacement) {
    TQxRegister reg;
    reg.SetInMemory(true);
    reg.Open();
    ASSERT_TRUE(reg.OpenKey("K", true));
    reg.WriteString("first", "medium");
    reg.WriteString("second", "x");
    // ListChildren returns the children in their file order, which shows where each rewrite put
    // its record.
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& child : reg.ListChildren()) out.push_back(child.Name);
        return out;
    };
    reg.WriteString("first", "tiny");  // shorter: keeps its place
    EXPECT_EQ(names(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(reg.ReadString("first"), "tiny");
    // "FIRST" matches "first" without regard to case, and the record moved to the end takes the
    // spelling of this write.
    reg.WriteString("FIRST", "much longer text");  // longer: moves to the end
    EXPECT_EQ(names(), (std::vector<std::string>{"second", "FIRST"}));
    EXPECT_EQ(reg.ReadString("first"), "much longer text");
    reg.WriteString("second", "longer");  // the last child moves too
    EXPECT_EQ(names(), (std::vector<std::string>{"FIRST", "second"}));
    EXPECT_TRUE(reg.DeleteValue("first"));
    EXPECT_TRUE(reg.DeleteValue("second"));
    // Deleting a value that is no longer there returns false.
    EXPECT_FALSE(reg.DeleteValue("second"));
    EXPECT_TRUE(names().empty());
    reg.WriteString("again", "value");
    // A key whose children were all deleted takes new ones as usual.
    EXPECT_EQ(names(), (std::vector<std::string>{"again"}));
    reg.CloseKey();
    reg.Close();
}

TEST_F(RegisterTest, KeyCacheIsBoundedAndForgetsDeletedSubtrees) {
    TQxRegister reg;
    reg.SetInMemory(true);
    reg.Open();
    for (int i = 0; i < 1005; ++i) {
        ASSERT_TRUE(reg.OpenKey("Top.K" + std::to_string(i), true));
        reg.CloseKey();
    }
    // Top plus 1005 keys make 1006 paths. The bound keeps the newest 1000, so Top and K0 to K4 are
    // gone and the list starts at Top.K5.
    EXPECT_EQ(reg.KeyCache().Count(), 1000u);
    const std::vector<std::string> entries = reg.KeyCache().Entries();
    EXPECT_EQ(entries.back().rfind("Top.K1004=", 0), 0u) << entries.back();
    EXPECT_EQ(entries.front().rfind("Top.K5=", 0), 0u) << entries.front();
    ASSERT_TRUE(reg.OpenKey("Top.K5.Deep.Deeper", true));
    reg.WriteInteger("V", 1);
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey("Top", false));
    // DeleteValue on a key removes it with everything below it. Its path and every path under it
    // leave the cache, so reopening them fails, while the sibling K6 still opens.
    EXPECT_TRUE(reg.DeleteValue("k5"));
    reg.CloseKey();
    for (const std::string& entry : reg.KeyCache().Entries()) {
        EXPECT_EQ(entry.find("Top.K5."), std::string::npos) << entry;
        EXPECT_NE(entry.rfind("Top.K5=", 0), 0u) << entry;
    }
    EXPECT_FALSE(reg.OpenKey("Top.K5.Deep.Deeper", false));
    EXPECT_FALSE(reg.OpenKey("Top.K5", false));
    EXPECT_TRUE(reg.OpenKey("Top.K6", false));
    reg.CloseKey();
    reg.Close();
}

TEST_F(RegisterTest, EncipheredRoundTrip) {
    MakeStore(
        "WipeOpt", [](TQxRegister& reg) { reg.WriteInteger("WipingMethod", 3); }, "secret");
    const Bytes file = store_test::ReadAll(StorePath());
    // The enciphered file keeps the worked example's 130 bytes. Byte 17 is the cipher flag, and
    // bytes 18 to 49 are the MD5 digest text of the pass phrase.
    ASSERT_EQ(file.size(), 130u);
    EXPECT_EQ(file[17], 1);
    const std::string digest = store::Md5DigestText("secret");
    EXPECT_EQ(std::string(file.begin() + 18, file.begin() + 50), digest);
    const Bytes plainFile = store_test::WorkedExample();
    Bytes plainBody(plainFile.begin() + 50, plainFile.end());
    // The value 3 sits at byte 126. The plain body with that value must differ from the file,
    // which shows the body is enciphered.
    plainBody[126 - 50] = 3;
    EXPECT_NE(Bytes(file.begin() + 50, file.end()), plainBody);

    // With the pass phrase: read back, and saved enciphered again; the
    // prompt is not asked.
    {
        TQxRegister reg;
        reg.SetFileName(StorePath());
        reg.SetEncryptString("secret");
        // With the pass phrase already set, the prompt must never run.
        reg.SetPasswordPrompt([]() -> std::string {
            ADD_FAILURE() << "prompt asked";
            return "";
        });
        reg.Open();
        ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
        EXPECT_EQ(reg.ReadInteger("WipingMethod"), 3);
        reg.CloseKey();
        reg.Close();
        // Saving again with the same pass phrase reproduces the file byte for byte.
        EXPECT_EQ(store_test::ReadAll(StorePath()), file);
    }
    // Without it: the prompt is asked once, and its answer is kept.
    {
        int asked = 0;
        TQxRegister reg;
        reg.SetFileName(StorePath());
        reg.SetPasswordPrompt([&] {
            ++asked;
            return std::string("secret");
        });
        reg.Open();
        // The prompt runs once, and its answer becomes the store's pass phrase.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(reg.EncryptString(), "secret");
        ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
        EXPECT_EQ(reg.ReadInteger("WipingMethod"), 3);
        reg.CloseKey();
        reg.Close();
        EXPECT_EQ(store_test::ReadAll(StorePath()), file);
    }
    // Wrong pass phrase, a cancelled prompt, no prompt at all.
    const std::function<void(TQxRegister&)> setups[] = {
        [](TQxRegister& reg) { reg.SetEncryptString("Secret"); },
        [](TQxRegister& reg) { reg.SetPasswordPrompt([] { return std::string(); }); },
        [](TQxRegister&) {},
    };
    // A phrase that differs only in case, an empty answer from the prompt and no prompt at all
    // each fail with the wrong-pass-phrase message, leave the store closed and leave the file as
    // it was.
    for (const auto& setup : setups) {
        TQxRegister reg;
        reg.SetFileName(StorePath());
        setup(reg);
        EXPECT_EQ(StoreMessageOf([&] { reg.Open(); }), "加密口令错误!");
        EXPECT_FALSE(reg.Active());
    }
    EXPECT_EQ(store_test::ReadAll(StorePath()), file);

    // An empty pass phrase stores it plain again.
    {
        TQxRegister reg;
        reg.SetFileName(StorePath());
        reg.SetEncryptString("secret");
        reg.Open();
        // Clearing the pass phrase while the store is open makes Close save the body in plain
        // form.
        reg.SetEncryptString("");
        reg.Close();
    }
    Bytes plain = store_test::WorkedExample();
    plain[126] = 3;
    EXPECT_EQ(store_test::ReadAll(StorePath()), plain);
}

TEST_F(RegisterTest, ReadOnlyFileIsLeftExactlyAsItWas) {
    MakeStore("WipeOpt", [](TQxRegister& reg) { reg.WriteInteger("WipingMethod", 2); });
    ASSERT_TRUE(platform::SetFileAttributes(StorePath(), platform::kAttrReadOnly));
    const auto before = std::filesystem::last_write_time(StorePath());
    {
        TQxRegister reg;
        reg.SetFileName(StorePath());
        reg.Open();
        ASSERT_TRUE(reg.OpenKey("WipeOpt", true));
        EXPECT_EQ(reg.ReadInteger("WipingMethod"), 2);
        reg.WriteInteger("WipingMethod", 1);
        // A 3 MiB string is added as well. The store takes these writes, but Close must not change
        // the read-only file at all: not its bytes, not its write time, and not the folder.
        reg.WriteString("More", std::string(3 << 20, 'x'));
        reg.CloseKey();
        reg.Close();
    }
    EXPECT_EQ(store_test::ReadAll(StorePath()), store_test::WorkedExample());
    EXPECT_EQ(std::filesystem::last_write_time(StorePath()), before);
    EXPECT_EQ(dir_.EntryCount(), 1u);
}

// A store file that is a symbolic link is followed where only its owner can
// change the folder (a link made on purpose, e.g. into a folder of kept
// settings): the target is read and saved, the link stays. In a folder that
// others can write it is neither read nor replaced.
TEST_F(RegisterTest, LinkedStoreFileFollowedOnlyInAFolderNobodyElseCanChange) {
    using std::filesystem::perms;
    struct Row {
        const char* name;
        perms folder;
        bool followed;
    };
    const Row rows[] = {
        {"owner writes", perms::owner_all | perms::group_read | perms::group_exec, true},
        {"group writes", perms::owner_all | perms::group_all, false},
        {"all write", perms::all, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchDir kept;
        const std::string target = kept.File("target.dat");
        store_test::WriteAll(target, store_test::WorkedExample());
        std::filesystem::remove(StorePath());
        std::filesystem::create_symlink(target, StorePath());
        // The rows differ only in who may write to the folder that holds the link.
        std::filesystem::permissions(dir_.Path(), row.folder);
        TQxRegister reg;
        reg.SetFileName(StorePath());
        if (row.followed) {
            reg.Open();
            ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
            EXPECT_EQ(reg.ReadInteger("WipingMethod"), 2);
            reg.WriteInteger("WipingMethod", 3);
            reg.CloseKey();
            reg.Close();
            // The save went through the link into the target, so its byte 126 holds the new value.
            EXPECT_TRUE(reg.Saved());
            EXPECT_EQ(store_test::ReadAll(target)[126], 3);
        } else {
            try {
                reg.Open();
                ADD_FAILURE() << "opened";
            } catch (const store::ERegisterException& error) {
                EXPECT_STREQ(error.what(), "打开文件不成功.错误码:-3 ,错误信息:打开文件不成功");
                // The refusal uses the ordinary code -3 message, and Cause gives the reason.
                EXPECT_EQ(error.Cause(),
                          "a symbolic link in a folder that others can change; not followed");
            }
            // AutoCreate does not let Open replace the refused link with a new file.
            reg.SetAutoCreate(true);
            EXPECT_THROW(reg.Open(), store::ERegisterException);
            EXPECT_EQ(store_test::ReadAll(target), store_test::WorkedExample());
        }
        EXPECT_TRUE(std::filesystem::is_symlink(StorePath()));
        EXPECT_EQ(dir_.EntryCount(), 1u);
        EXPECT_EQ(kept.EntryCount(), 1u);
        // Gives the owner back full rights, so the scratch folder can be cleaned up and the next
        // row starts from the same state.
        std::filesystem::permissions(dir_.Path(), perms::owner_all);
    }
}

TEST_F(RegisterTest, SaveKeepsPermissionsAndLeavesNoOtherFile) {
    MakeStore("WipeOpt", [](TQxRegister& reg) { reg.WriteInteger("WipingMethod", 2); });
    using std::filesystem::perms;
    std::filesystem::permissions(StorePath(),
                                 perms::owner_read | perms::owner_write | perms::group_read);
    // The second save replaces the file, yet the owner-read, owner-write, group-read mode set
    // before it remains.
    MakeStore("WipeOpt", [](TQxRegister& reg) { reg.WriteInteger("WipingMethod", 1); });
    EXPECT_EQ(std::filesystem::status(StorePath()).permissions(),
              perms::owner_read | perms::owner_write | perms::group_read);
    EXPECT_EQ(dir_.EntryCount(), 1u);
}

TEST_F(RegisterTest, FailedSaveKeepsTheOldFileAndTheStoreOpen) {
    // Also for a name so long that nothing can be added to it.
    for (const std::string& name : {std::string("options.dat"), std::string(251, 'o') + ".dat"}) {
        const std::string path = dir_.File(name);
        store_test::WriteAll(path, store_test::WorkedExample());
        TQxRegister reg;
        reg.SetFileName(path);
        reg.Open();
        ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
        reg.WriteInteger("WipingMethod", 1);
        reg.CloseKey();
        // The flush of the saved data reports a full disk, so Close throws EOSError.
        platform::seams::SetFlushHook([](const std::string&) { return platform::kErrorDiskFull; });
        EXPECT_THROW(reg.Close(), platform::EOSError) << name.size();
        platform::seams::ResetAll();
        // The failed Close leaves the store open with its changes and the old file intact, so a
        // later Close can save.
        EXPECT_TRUE(reg.Active());
        EXPECT_EQ(store_test::ReadAll(path), store_test::WorkedExample());
        EXPECT_EQ(dir_.EntryCount(), 1u);
        reg.Close();
        EXPECT_EQ(store_test::ReadAll(path)[126], 1);
        std::filesystem::remove(path);
    }
}

TEST_F(RegisterTest, ShortHeaderStoreIsSavedInTheFullForm) {
    // The worked example with a 17-byte header: every offset 33 lower.
    const Bytes full = store_test::WorkedExample();
    Bytes shortForm(full.begin(), full.begin() + 17);
    shortForm[16] = 1;
    shortForm.insert(shortForm.end(), full.begin() + 50, full.end());
    // Each position holds a four-byte offset whose value fits in its low byte. Taking 33 from that
    // byte and writing the word back moves the offset to the short form; a child offset of 100,
    // for example, becomes 67.
    for (const size_t at : {size_t{67 - 33}, size_t{71 - 33}, size_t{84 - 33}, size_t{92 - 33},
                            size_t{96 - 33}, size_t{114 - 33}}) {
        store_test::PutU32(shortForm, at, shortForm[at] - 33u);
    }
    store_test::WriteAll(StorePath(), shortForm);
    // Reading it changes nothing; the first change saves the full form.
    EXPECT_EQ(LoadWipingMethod(), 2);
    EXPECT_EQ(store_test::ReadAll(StorePath()), shortForm);
    MakeStore("WipeOpt", [](TQxRegister& reg) { reg.WriteInteger("WipingMethod", 2); });
    EXPECT_EQ(store_test::ReadAll(StorePath()), full);
}

TEST_F(RegisterTest, EncryptedByteTwoReadsAsPlain) {
    Bytes file = store_test::WorkedExample();
    file[17] = 2;
    store_test::WriteAll(StorePath(), file);
    // As the header tests show, a cipher byte of 2 is read, yet the body is still read as plain
    // text.
    EXPECT_EQ(LoadWipingMethod(), 2);
}

TEST_F(RegisterTest, StoreRecoversFromAWorkingCopyThatCouldNotGrow) {
    MakeStore("WipeOpt", [](TQxRegister& reg) { reg.WriteInteger("WipingMethod", 2); });
    TQxRegister reg;
    reg.SetFileName(StorePath());
    reg.Open();
    ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
    // With growth failing, the 2 MiB string cannot fit, and the write reports the mapping message.
    platform::seams::SetMappingGrowthHook([](int64_t) { return platform::kErrorDiskFull; });
    EXPECT_EQ(MessageOf([&] { reg.WriteString("Big", std::string(2 << 20, 'b')); }),
              "创建映象失败!");
    platform::seams::SetMappingGrowthHook(nullptr);
    reg.CloseKey();
    // The save fails as well: the file keeps its content and the store stays
    // open until it is closed again.
    EXPECT_THROW(reg.Close(), std::exception);
    EXPECT_EQ(store_test::ReadAll(StorePath()), store_test::WorkedExample());
    EXPECT_EQ(dir_.EntryCount(), 1u);
    // With in-memory set, Close drops the damaged working copy instead of saving it. Reopening
    // from disk then finds the old value 2.
    reg.SetInMemory(true);  // nothing left worth saving
    reg.Close();
    reg.SetInMemory(false);
    reg.Open();
    ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
    EXPECT_EQ(reg.ReadInteger("WipingMethod"), 2);
    reg.CloseKey();
    reg.Close();
}

// Where no copy can be made beside the file (here: a folder that refuses new
// files, at a path that leaves no room for a longer one), the store is written over the file in
// place. A save that fails while the image is made must still leave the file as it was.
TEST_F(RegisterTest, FailedSaveInPlaceKeepsTheOldFile) {
    // The helper returns a 4092-byte path to a file in a folder of its own.
    const std::string path = store_test::PathWithNoRoomBeside(dir_);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    ASSERT_EQ(path.size(), 4092u);
    store_test::WriteAll(path, store_test::WorkedExample());
    // Names are made relative to the held folder, so the long path leaves
    // room beside the file after all; a folder that refuses new files is
    // what forces the save in place.
    const std::string prefix = folder.string() + "/";
    // Every new file asked for inside that folder is refused with EACCES. The reset object puts
    // the seams back when the test ends.
    platform::seams::SetCreateFileHook(
        [prefix](const std::string& name) { return name.starts_with(prefix) ? EACCES : 0; });
    const ResetSeamsAtEnd reset;

    TQxRegister reg;
    reg.SetFileName(path);
    reg.Open();
    ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
    reg.WriteInteger("WipingMethod", 1);
    platform::seams::SetMappingGrowthHook([](int64_t) { return platform::kErrorDiskFull; });
    EXPECT_EQ(MessageOf([&] { reg.WriteString("Big", std::string(2 << 20, 'b')); }),
              "创建映象失败!");
    platform::seams::SetMappingGrowthHook(nullptr);
    reg.CloseKey();
    // The save in place fails while the image is built, and the file keeps the worked example.
    EXPECT_THROW(reg.Close(), std::exception);
    EXPECT_EQ(store_test::ReadAll(path), store_test::WorkedExample());
    reg.SetInMemory(true);
    reg.Close();

    // An intact store is written in place.
    reg.SetInMemory(false);
    reg.Open();
    ASSERT_TRUE(reg.OpenKey("WipeOpt", false));
    reg.WriteInteger("WipingMethod", 3);
    reg.CloseKey();
    reg.Close();
    Bytes expected = store_test::WorkedExample();
    expected[126] = 3;
    EXPECT_EQ(store_test::ReadAll(path), expected);
    // The save in place left the folder with only the store file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

// A record of a type code the store does not know (a later kind of value)
// is passed over: the values around it read and write as usual, the tool's
// walk lists it, and a save keeps its bytes.
TEST_F(RegisterTest, RecordOfTypeCode13IsPassedOver) {
    MakeStore("K", [](TQxRegister& reg) {
        reg.WriteInteger("before", 1);
        reg.WriteString("later", "data of a later kind");
        reg.WriteInteger("after", 3);
    });
    Bytes file = store_test::ReadAll(StorePath());
    const std::string name = "later";
    // The type byte sits two bytes before the record's name, which the ASSERT confirms by finding
    // btString there. It is changed to the unknown code 13.
    const auto at = std::search(file.begin(), file.end(), name.begin(), name.end()) - 2;
    ASSERT_EQ(*at, store::btString);
    *at = 13;
    store_test::WriteAll(StorePath(), file);

    TQxRegister reg;
    reg.SetFileName(StorePath());
    reg.Open();
    ASSERT_TRUE(reg.OpenKey("K", false));
    EXPECT_EQ(reg.ReadInteger("after"), 3);
    const auto children = reg.ListChildren();
    ASSERT_EQ(children.size(), 3u);
    // The unknown record keeps its place between the two integers in the listing.
    EXPECT_EQ(children[1].BlockType, 13);
    EXPECT_EQ(StoreMessageOf([&] { reg.ReadString("later"); }), "数据类型不匹配!");
    reg.WriteInteger("after", 4);
    reg.WriteInteger("new", 5);
    reg.CloseKey();
    reg.Close();
    const std::string after = "after";
    const auto next = std::search(file.begin(), file.end(), after.begin(), after.end()) - 2;
    const Bytes saved = store_test::ReadAll(StorePath());
    // The new value makes the saved file longer than the edited one.
    ASSERT_GT(saved.size(), file.size());
    // The bytes from the unknown record up to the "after" record are found unchanged, at the same
    // offsets, in the saved file.
    EXPECT_TRUE(std::equal(at, next, saved.begin() + (at - file.begin())));
    reg.Open();
    ASSERT_TRUE(reg.OpenKey("K", false));
    EXPECT_EQ(reg.ReadInteger("after"), 4);
    EXPECT_EQ(reg.ReadInteger("new"), 5);
    reg.CloseKey();
    reg.Close();
}

TEST_F(RegisterTest, InMemoryStoreWritesNothing) {
    TQxRegister reg;
    reg.SetFileName(StorePath());
    reg.SetInMemory(true);
    reg.Open();
    ASSERT_TRUE(reg.OpenKey("K", true));
    reg.WriteInteger("V", 1);
    reg.CloseKey();
    reg.Close();
    // An in-memory store never creates its file, even after writes and Close.
    EXPECT_FALSE(std::filesystem::exists(StorePath()));
}

// A pass phrase the prompt gave is the store's own and goes (wiped) when it
// closes; one the caller set stays the caller's property.
TEST_F(RegisterTest, APassPhraseFromThePromptGoesAtClose) {
    MakeStore(
        "K", [](TQxRegister& reg) { reg.WriteInteger("v", 1); }, "secret");
    TQxRegister asked;
    asked.SetFileName(StorePath());
    asked.SetPasswordPrompt([] { return std::string("secret"); });
    asked.Open();
    EXPECT_EQ(asked.EncryptString(), "secret");
    asked.Close();
    // The phrase from the prompt is cleared at Close. The phrase set by the caller stays and opens
    // the store again.
    EXPECT_EQ(asked.EncryptString(), "");

    TQxRegister given;
    given.SetFileName(StorePath());
    given.SetEncryptString("secret");
    given.Open();
    given.Close();
    EXPECT_EQ(given.EncryptString(), "secret");
    given.Open();  // and opens again with it
    given.Close();
}

}  // namespace
