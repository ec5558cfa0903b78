// rivuva-store, run as a separate process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "store_test_util.h"

namespace {

struct Result {
    int code;
    std::string out;
};

std::string Quoted(const std::string& word) {
    std::string out = "'";
    for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the tool through the shell, which reports its exit code and output in
// two files of a scratch folder.
Result RunTool(const std::vector<std::string>& args) {
    static store_test::ScratchDir output;
    const std::string out = output.File("out");
    const std::string rc = output.File("rc");
    std::string command = Quoted(RIVUVA_STORE_CLI);
    for (const auto& arg : args) command += " " + Quoted(arg);
    command += " >" + Quoted(out) + " 2>&1 </dev/null; echo $? >" + Quoted(rc);
    EXPECT_EQ(std::system(command.c_str()), 0);
    const store_test::Bytes text = store_test::ReadAll(out);
    const store_test::Bytes code = store_test::ReadAll(rc);
    return Result{std::atoi(std::string(code.begin(), code.end()).c_str()),
                  std::string(text.begin(), text.end())};
}

TEST(StoreCli, CreateSetGetDumpDelete) {
    store_test::ScratchDir dir;
    const std::string file = dir.File("options.dat");
    EXPECT_EQ(RunTool({file, "create"}).code, 0);
    EXPECT_EQ(RunTool({file, "create"}).code, 1);  // never overwrites
    EXPECT_EQ(RunTool({file, "set", "WipeOpt", "WipingMethod", "integer", "2"}).code, 0);
    EXPECT_EQ(store_test::ReadAll(file), store_test::WorkedExample());

    EXPECT_EQ(RunTool({file, "set", "A.B", "s", "string", "say \"hi\"\n"}).code, 0);
    EXPECT_EQ(RunTool({file, "set", "A", "on", "boolean", "true"}).code, 0);
    EXPECT_EQ(RunTool({file, "set", "A", "c", "currency", "-1.5"}).code, 0);
    EXPECT_EQ(RunTool({file, "set", "T", "d", "date", "45000.75"}).code, 0);
    EXPECT_EQ(RunTool({file, "set", "T", "t", "time", "45000.75"}).code, 0);
    EXPECT_EQ(RunTool({file, "get", "T", "d"}).out, "45000\n");
    EXPECT_EQ(RunTool({file, "get", "T", "t"}).out, "0.75\n");
    EXPECT_EQ(RunTool({file, "delete", "RootKey", "T"}).code, 0);
    const Result get = RunTool({file, "get", "wipeopt", "wipingmethod"});
    EXPECT_EQ(get.code, 0);
    EXPECT_EQ(get.out, "2\n");
    EXPECT_EQ(RunTool({file, "get", "A", "on"}).out, "true\n");
    EXPECT_EQ(RunTool({file, "get", "A.B", "s"}).out, "say \"hi\"\n\n");
    const Result missing = RunTool({file, "get", "A", "nothing"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");

    EXPECT_EQ(RunTool({file, "dump"}).out,
              "WipeOpt/\nWipeOpt/WipingMethod = integer:2\nA/\nA/on = boolean:true\n"
              "A/c = currency:-1.5000\nA.B/\nA.B/s = string:\"say \\\"hi\\\"\\n\"\n");
    EXPECT_EQ(RunTool({file, "delete", "A", "B"}).code, 0);
    EXPECT_EQ(RunTool({file, "delete", "A", "B"}).code, 1);
    EXPECT_EQ(RunTool({file, "get", "A.B", "s"}).code, 1);
}

TEST(StoreCli, PassPhrases) {
    store_test::ScratchDir dir;
    const std::string file = dir.File("options.dat");
    ASSERT_EQ(RunTool({"--password", "pw", file, "create"}).code, 0);
    EXPECT_EQ(RunTool({"--password", "pw", file, "set", "K", "v", "int64", "-9"}).code, 0);
    const Result refused = RunTool({file, "dump"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "加密口令错误!\n");
    EXPECT_EQ(RunTool({"--password", "wrong", file, "dump"}).code, 1);
    EXPECT_EQ(RunTool({"--password", "pw", file, "passwd", ""}).code, 0);
    EXPECT_EQ(RunTool({file, "get", "K", "v"}).out, "-9\n");
    EXPECT_EQ(RunTool({file, "passwd", "new"}).code, 0);
    EXPECT_EQ(RunTool({file, "get", "K", "v"}).code, 1);
    EXPECT_EQ(RunTool({"--password", "new", file, "get", "K", "v"}).out, "-9\n");
}

TEST(StoreCli, UsageAndStoreErrors) {
    store_test::ScratchDir dir;
    const std::string file = dir.File("options.dat");
    EXPECT_EQ(RunTool({}).code, 2);
    EXPECT_EQ(RunTool({file, "bogus"}).code, 2);
    EXPECT_EQ(RunTool({file, "get", "onlyone"}).code, 2);
    const Result missing = RunTool({file, "dump"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "打开文件不成功.错误码:-1 ,错误信息:文件不存在\n");
    ASSERT_EQ(RunTool({file, "create"}).code, 0);
    EXPECT_EQ(RunTool({file, "set", "K", "v", "integer", "x"}).code, 2);
    EXPECT_EQ(RunTool({file, "set", "K", "v", "colour", "1"}).code, 2);
    const Result root = RunTool({file, "set", "RootKey", "v", "integer", "1"});
    EXPECT_EQ(root.code, 1);
    EXPECT_EQ(root.out, "只能在根键下创建主键,无法存储其他数据!\n");
}

}  // namespace
