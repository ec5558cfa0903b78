// rivuva-store, run as a separate process.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store_test_util.h"

namespace {

using store_test::Bytes;

// The tool's exit status, plus its standard output and standard error merged in writing order.
struct Result {
    int code;
    std::string out;
};

// Wraps a word in single quotes for the POSIX shell. An embedded quote closes the quoting, is
// escaped and reopens it, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
    std::string out = "'";
    for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the tool through the shell, which reports its exit code and output in
// two files of a scratch folder.
// redirect is added to the tool's command line as it is (e.g. "3<FILE").
Result RunTool(const std::vector<std::string>& args, const std::string& redirect = "") {
    // One scratch folder is shared by all calls in the process, and out and rc are overwritten by
    // each run.
    static store_test::ScratchDir output;
    const std::string out = output.File("out");
    const std::string rc = output.File("rc");
    // In a session of its own, without a terminal: a tool that asks for a
    // pass phrase must get none rather than wait for a person.
    std::string command = "setsid -w " + Quoted(RIVUVA_STORE_CLI);
    for (const auto& arg : args) command += " " + Quoted(arg);
    // Standard input comes from /dev/null. The tool's status goes to rc through echo $?, so
    // std::system reports the echo and should always return 0 even when the tool fails.
    command += " " + redirect + " >" + Quoted(out) + " 2>&1 </dev/null; echo $? >" + Quoted(rc);
    EXPECT_EQ(std::system(command.c_str()), 0);
    const store_test::Bytes text = store_test::ReadAll(out);
    const store_test::Bytes code = store_test::ReadAll(rc);
    // atoi reads the status from text such as "2\n", which gives 2.
    return Result{std::atoi(std::string(code.begin(), code.end()).c_str()),
                  std::string(text.begin(), text.end())};
}

TEST(StoreCli, CreateSetGetDumpDelete) {
    store_test::ScratchDir dir;
    const std::string file = dir.File("options.dat");
    EXPECT_EQ(RunTool({file, "create"}).code, 0);
    EXPECT_EQ(RunTool({file, "create"}).code, 1);  // never overwrites
    // One integer value in a fresh store must produce byte for byte the file the helper's worked
    // example holds.
    EXPECT_EQ(RunTool({file, "set", "WipeOpt", "WipingMethod", "integer", "2"}).code, 0);
    EXPECT_EQ(store_test::ReadAll(file), store_test::WorkedExample());

    // Key names may contain dots, and string values may hold quotes and newlines, since RunTool
    // quotes every argument.
    EXPECT_EQ(RunTool({file, "set", "A.B", "s", "string", "say \"hi\"\n"}).code, 0);
    EXPECT_EQ(RunTool({file, "set", "A", "on", "boolean", "true"}).code, 0);
    EXPECT_EQ(RunTool({file, "set", "A", "c", "currency", "-1.5"}).code, 0);
    // Date and time take the same number: get shows the date as its integral part, 45000, and the
    // time as its fraction, 0.75.
    EXPECT_EQ(RunTool({file, "set", "T", "d", "date", "45000.75"}).code, 0);
    EXPECT_EQ(RunTool({file, "set", "T", "t", "time", "45000.75"}).code, 0);
    EXPECT_EQ(RunTool({file, "get", "T", "d"}).out, "45000\n");
    EXPECT_EQ(RunTool({file, "get", "T", "t"}).out, "0.75\n");
    // Deleting key T from RootKey removes it with its values, so T is absent from the dump below.
    EXPECT_EQ(RunTool({file, "delete", "RootKey", "T"}).code, 0);
    // Lookups ignore letter case: the lower-case names find WipeOpt/WipingMethod.
    const Result get = RunTool({file, "get", "wipeopt", "wipingmethod"});
    EXPECT_EQ(get.code, 0);
    EXPECT_EQ(get.out, "2\n");
    EXPECT_EQ(RunTool({file, "get", "A", "on"}).out, "true\n");
    // get ends its output with a newline, and the stored string already ends in one, hence two.
    EXPECT_EQ(RunTool({file, "get", "A.B", "s"}).out, "say \"hi\"\n\n");
    const Result missing = RunTool({file, "get", "A", "nothing"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "rivuva-store: " + file + ": no value A/nothing\n");
    EXPECT_EQ(RunTool({file, "get", "Z", "v"}).out, "rivuva-store: " + file + ": no key Z\n");

    // dump prints a "name/" line per key, then "key/name = type:value" per value. Currency shows
    // four decimals and strings appear quoted with backslash escapes.
    EXPECT_EQ(RunTool({file, "dump"}).out,
              "WipeOpt/\nWipeOpt/WipingMethod = integer:2\nA/\nA/on = boolean:true\n"
              "A/c = currency:-1.5000\nA.B/\nA.B/s = string:\"say \\\"hi\\\"\\n\"\n");
    // Deleting B from A removes A.B. A second delete of the same key fails with status 1, and the
    // value under it is gone.
    EXPECT_EQ(RunTool({file, "delete", "A", "B"}).code, 0);
    EXPECT_EQ(RunTool({file, "delete", "A", "B"}).code, 1);
    EXPECT_EQ(RunTool({file, "get", "A.B", "s"}).code, 1);
}

TEST(StoreCli, PassPhrases) {
    store_test::ScratchDir dir;
    const std::string file = dir.File("options.dat");
    ASSERT_EQ(RunTool({"--password", "pw", file, "create"}).code, 0);
    EXPECT_EQ(RunTool({"--password", "pw", file, "set", "K", "v", "int64", "-9"}).code, 0);
    // An enciphered store without a pass phrase is a store error, status 1, carrying the store's
    // own message.
    const Result refused = RunTool({file, "dump"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "rivuva-store: " + file + ": cannot open: 加密口令错误!\n");
    EXPECT_EQ(RunTool({"--password", "wrong", file, "dump"}).code, 1);
    // passwd with an empty phrase stores the file plain, so the next get needs no pass phrase.
    EXPECT_EQ(RunTool({"--password", "pw", file, "passwd", ""}).code, 0);
    EXPECT_EQ(RunTool({file, "get", "K", "v"}).out, "-9\n");
    // passwd on a plain store enciphers it, and from then on a get without --password fails.
    EXPECT_EQ(RunTool({file, "passwd", "new"}).code, 0);
    EXPECT_EQ(RunTool({file, "get", "K", "v"}).code, 1);
    EXPECT_EQ(RunTool({"--password", "new", file, "get", "K", "v"}).out, "-9\n");
}

TEST(StoreCli, UsageAndStoreErrors) {
    store_test::ScratchDir dir;
    const std::string file = dir.File("options.dat");
    // Usage errors exit with 2: no arguments, an unknown command, a wrong count of arguments, a
    // bad value or an unknown type. Failures of the store itself exit with 1.
    EXPECT_EQ(RunTool({}).code, 2);
    EXPECT_EQ(RunTool({file, "bogus"}).code, 2);
    EXPECT_EQ(RunTool({file, "get", "onlyone"}).code, 2);
    const Result missing = RunTool({file, "dump"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "rivuva-store: " + file +
                               ": cannot open: 打开文件不成功.错误码:-1 ,错误信息:文件不存在\n");
    ASSERT_EQ(RunTool({file, "create"}).code, 0);
    EXPECT_EQ(RunTool({file, "set", "K", "v", "integer", "x"}).code, 2);
    EXPECT_EQ(RunTool({file, "set", "K", "v", "colour", "1"}).code, 2);
    // The store refuses a value directly under RootKey. That is a store error with status 1, not a
    // usage error.
    const Result root = RunTool({file, "set", "RootKey", "v", "integer", "1"});
    EXPECT_EQ(root.code, 1);
    EXPECT_EQ(root.out, "rivuva-store: " + file +
                            ": cannot set RootKey/v: 只能在根键下创建主键,无法存储其他数据!\n");
    // A second create keeps the existing file and says so.
    EXPECT_EQ(RunTool({file, "create"}).out,
              "rivuva-store: " + file + ": cannot create: it exists already\n");
}

// Values refused or taken exactly, in one store; each row runs in turn.
TEST(StoreCli, ValuesAsTyped) {
    // Every row runs in the same store, so each get checks the last set that succeeded before it.
    store_test::ScratchDir dir;
    const std::string file = dir.File("options.dat");
    ASSERT_EQ(RunTool({file, "create"}).code, 0);
    struct Row {
        std::vector<std::string> args;  // after FILE
        int code;
        std::string out;
    };
    // integer takes the full int32 range and nothing beyond, and no leading space. int64's minimum
    // is accepted. A float is printed with 17 significant digits, so -2.5e-3 shows as
    // -0.0025000000000000001. currency spans int64 divided by 10000, taking at most four decimals
    // unless the extra ones are zeros, and no exponent.
    const Row rows[] = {
        {{"set", "K", "i", "integer", "2147483647"}, 0, ""},
        {{"set", "K", "i", "integer", "2147483648"},
         2,
         "rivuva-store: integer value out of range: 2147483648\n"},
        {{"set", "K", "i", "integer", "-2147483649"},
         2,
         "rivuva-store: integer value out of range: -2147483649\n"},
        {{"set", "K", "i", "integer", "12abc"}, 2, "rivuva-store: not an integer value: 12abc\n"},
        {{"set", "K", "i", "integer", " 1"}, 2, "rivuva-store: not an integer value:  1\n"},
        {{"set", "K", "i", "integer", ""}, 2, "rivuva-store: not an integer value: \n"},
        {{"get", "K", "i"}, 0, "2147483647\n"},
        {{"set", "K", "l", "int64", "-9223372036854775808"}, 0, ""},
        {{"set", "K", "l", "int64", "9223372036854775808"},
         2,
         "rivuva-store: int64 value out of range: 9223372036854775808\n"},
        {{"get", "K", "l"}, 0, "-9223372036854775808\n"},
        {{"set", "K", "f", "float", "1e999"}, 2, "rivuva-store: float value out of range: 1e999\n"},
        {{"set", "K", "f", "float", "nan"}, 2, "rivuva-store: not a float value: nan\n"},
        {{"set", "K", "f", "float", "-2.5e-3"}, 0, ""},
        {{"get", "K", "f"}, 0, "-0.0025000000000000001\n"},
        {{"set", "K", "c", "currency", "1234567890123.4567"}, 0, ""},
        {{"get", "K", "c"}, 0, "1234567890123.4567\n"},
        {{"set", "K", "c", "currency", "-922337203685477.5808"}, 0, ""},
        {{"get", "K", "c"}, 0, "-922337203685477.5808\n"},
        {{"set", "K", "c", "currency", "922337203685477.5808"},
         2,
         "rivuva-store: currency value out of range: 922337203685477.5808\n"},
        {{"set", "K", "c", "currency", "1.23456"},
         2,
         "rivuva-store: currency value has more than four decimals: 1.23456\n"},
        {{"set", "K", "c", "currency", "1.50000"}, 0, ""},
        {{"get", "K", "c"}, 0, "1.5000\n"},
        {{"set", "K", "c", "currency", "1e3"}, 2, "rivuva-store: not a currency value: 1e3\n"},
        {{"set", "K", "b", "boolean", "yes"}, 2, "rivuva-store: not a boolean value: yes\n"},
        {{"set", "K", "d", "date", "4.5.2026"}, 2, "rivuva-store: not a date value: 4.5.2026\n"},
        {{"set", "K", "x", "colour", "1"}, 2, "rivuva-store: unknown type: colour\n"},
    };
    for (const Row& row : rows) {
        // Each row's arguments follow the file name, and a failure is tagged with the row's last
        // argument.
        std::vector<std::string> args{file};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const Result result = RunTool(args);
        EXPECT_EQ(result.code, row.code) << row.args.back();
        EXPECT_EQ(result.out, row.out) << row.args.back();
    }
}

// What may change a store file: a pass phrase given to read an enciphered
// store never enciphers a plain one, and a change that could not be saved
// is an error.
TEST(StoreCli, WhatChangesTheFile) {
    store_test::ScratchDir dir;
    const std::string plain = dir.File("plain.dat");
    const std::string secret = dir.File("secret.dat");
    ASSERT_EQ(RunTool({plain, "create"}).code, 0);
    ASSERT_EQ(RunTool({plain, "set", "K", "v", "integer", "1"}).code, 0);
    ASSERT_EQ(RunTool({"--password", "pw", secret, "create"}).code, 0);
    ASSERT_EQ(RunTool({"--password", "pw", secret, "set", "K", "v", "integer", "1"}).code, 0);
    // The enciphered file's bytes must stay exactly these through every row below.
    const Bytes plainBytes = store_test::ReadAll(plain);
    const Bytes secretBytes = store_test::ReadAll(secret);
    struct Row {
        std::vector<std::string> args;
        int code;
        std::string out;
        bool plainChanges;
    };
    // A --password given for a plain store is ignored, even by set. The last row reads the plain
    // file without any pass phrase.
    const Row rows[] = {
        {{"--password", "X", plain, "get", "K", "v"}, 0, "1\n", false},
        {{"--password", "X", plain, "dump"}, 0, "K/\nK/v = integer:1\n", false},
        {{"--password", "pw", secret, "get", "K", "v"}, 0, "1\n", false},
        {{secret, "get", "K", "v"},
         1,
         "rivuva-store: " + secret + ": cannot open: 加密口令错误!\n",
         false},
        {{"--password", "X", plain, "set", "K", "v", "integer", "2"}, 0, "", true},
        {{plain, "get", "K", "v"}, 0, "2\n", false},
    };
    for (const Row& row : rows) {
        const Bytes before = store_test::ReadAll(plain);
        const Result result = RunTool(row.args);
        // Rows are tagged with their next-to-last argument.
        EXPECT_EQ(result.code, row.code) << row.args[row.args.size() - 2];
        EXPECT_EQ(result.out, row.out);
        // The plain file may change only on the row that sets a value.
        EXPECT_EQ(store_test::ReadAll(plain) != before, row.plainChanges);
        EXPECT_EQ(store_test::ReadAll(secret), secretBytes);
    }
    // Rewriting integer 1 as 2 keeps the file's size.
    EXPECT_EQ(store_test::ReadAll(plain).size(), plainBytes.size());

    // A store that cannot be written: every change is reported.
    std::filesystem::permissions(plain, std::filesystem::perms::owner_read);
    const Bytes kept = store_test::ReadAll(plain);
    for (const std::vector<std::string>& change :
         {std::vector<std::string>{"set", "K", "v", "integer", "3"},
          std::vector<std::string>{"delete", "K", "v"},
          std::vector<std::string>{"passwd", "new"}}) {
        std::vector<std::string> args{plain};
        args.insert(args.end(), change.begin(), change.end());
        const Result result = RunTool(args);
        EXPECT_EQ(result.code, 1) << change[0];
        EXPECT_EQ(result.out, "rivuva-store: " + plain + ": cannot save: Permission denied\n");
    }
    // The failed saves left the file's bytes as they were.
    EXPECT_EQ(store_test::ReadAll(plain), kept);
    // Reading a store one may not write is no failure: nothing is written.
    const Result read = RunTool({plain, "get", "K", "v"});
    EXPECT_EQ(read.out, "2\n");
    EXPECT_EQ(read.code, 0);
}

// dump passes over records of types it does not know, and reads a key of
// many values in one pass.
TEST(StoreCli, DumpPassesOverUnknownTypes) {
    store_test::ScratchDir dir;
    const std::string file = dir.File("options.dat");
    ASSERT_EQ(RunTool({file, "create"}).code, 0);
    ASSERT_EQ(RunTool({file, "set", "K", "a", "integer", "1"}).code, 0);
    ASSERT_EQ(RunTool({file, "set", "K", "later", "string", "x"}).code, 0);
    ASSERT_EQ(RunTool({file, "set", "K", "b", "integer", "2"}).code, 0);
    // Three values are written so that the record to be altered sits between two known ones.
    Bytes bytes = store_test::ReadAll(file);
    const std::string name = "later";
    // Finds the name "later" in the file. The byte two before it is expected to be 12 here, and
    // writing 200 over it makes the record one of a type dump does not know.
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end()) - 2;
    ASSERT_EQ(*at, 12);
    *at = 200;
    store_test::WriteAll(file, bytes);
    // dump skips the altered record and still prints b after it.
    EXPECT_EQ(RunTool({file, "dump"}).out, "K/\nK/a = integer:1\nK/b = integer:2\n");
    // The altered value can no longer be read.
    EXPECT_EQ(RunTool({file, "get", "K", "later"}).code, 1);
}

// Commands that only read leave the file's bytes and its modification time
// exactly as they were, also when they fail and when the store is
// enciphered.
TEST(StoreCli, ReadCommandsNeverWrite) {
    store_test::ScratchDir dir;
    const std::string plain = dir.File("plain.dat");
    const std::string secret = dir.File("secret.dat");
    ASSERT_EQ(RunTool({plain, "create"}).code, 0);
    ASSERT_EQ(RunTool({plain, "set", "K", "v", "integer", "1"}).code, 0);
    ASSERT_EQ(RunTool({"--password", "pw", secret, "create"}).code, 0);
    ASSERT_EQ(RunTool({"--password", "pw", secret, "set", "K", "v", "integer", "1"}).code, 0);
    struct Row {
        std::vector<std::string> args;
        int code;
    };
    // A failing delete of a missing value, a passwd to an empty phrase on a plain store and a
    // passwd to the same phrase on an enciphered store must all leave the file untouched.
    const Row rows[] = {
        {{plain, "get", "K", "v"}, 0},
        {{plain, "get", "K", "missing"}, 1},
        {{plain, "get", "Missing", "v"}, 1},
        {{plain, "dump"}, 0},
        {{plain, "delete", "K", "missing"}, 1},
        {{plain, "passwd", ""}, 0},  // plain already
        {{"--password", "pw", secret, "get", "K", "v"}, 0},
        {{"--password", "pw", secret, "dump"}, 0},
        {{"--password", "pw", secret, "passwd", "pw"}, 0},  // the same pass phrase
        {{secret, "dump"}, 1},
    };
    for (const Row& row : rows) {
        // The file name is the first argument, or the third when --password and its phrase come
        // first.
        const std::string& file = row.args[0] == "--password" ? row.args[2] : row.args[0];
        const Bytes before = store_test::ReadAll(file);
        const auto time = std::filesystem::last_write_time(file);
        ::usleep(20000);  // a write now would show in the time
        EXPECT_EQ(RunTool(row.args).code, row.code) << row.args[row.args.size() - 2];
        EXPECT_EQ(store_test::ReadAll(file), before) << row.args[row.args.size() - 2];
        // The modification time must match exactly, not just the bytes.
        EXPECT_EQ(std::filesystem::last_write_time(file), time) << row.args[row.args.size() - 2];
    }
}

// Pass phrases from a descriptor, for scripts that must not show them to
// other users in the process list.
TEST(StoreCli, PassPhrasesFromDescriptors) {
    store_test::ScratchDir dir;
    const std::string file = dir.File("options.dat");
    const std::string phrase = dir.File("phrase");
    const std::string newPhrase = dir.File("new-phrase");
    store_test::WriteAll(phrase, {'p', 'w', '\n', 'x'});  // only the first line counts
    // A CRLF line end is stripped from the phrase: the get with "new" below succeeds.
    store_test::WriteAll(newPhrase, {'n', 'e', 'w', '\r', '\n'});
    // The shell opens the phrase file as descriptor 3 for the tool.
    const std::string fd3 = "3<" + Quoted(phrase);
    ASSERT_EQ(RunTool({"--password-fd", "3", file, "create"}, fd3).code, 0);
    EXPECT_EQ(RunTool({"--password-fd", "3", file, "set", "K", "v", "integer", "5"}, fd3).code, 0);
    EXPECT_EQ(RunTool({"--password", "pw", file, "get", "K", "v"}).out, "5\n");
    // Descriptor 3 gives the current phrase and descriptor 4 the new one.
    EXPECT_EQ(RunTool({"--password-fd", "3", "--new-password-fd", "4", file, "passwd"},
                      fd3 + " 4<" + Quoted(newPhrase))
                  .code,
              0);
    EXPECT_EQ(RunTool({"--password", "new", file, "get", "K", "v"}).out, "5\n");
    EXPECT_EQ(RunTool({"--password", "pw", file, "get", "K", "v"}).code, 1);

    // Descriptor 9 is not open, so the tool reports the system's error text and exits with the
    // usage status 2.
    const Result closed = RunTool({"--password-fd", "9", file, "dump"});
    EXPECT_EQ(closed.code, 2);
    EXPECT_EQ(closed.out, "rivuva-store: --password-fd 9: Bad file descriptor\n");
    const Result word = RunTool({"--password-fd", "x", file, "dump"});
    EXPECT_EQ(word.code, 2);
    EXPECT_EQ(word.out, "rivuva-store: --password-fd: not a descriptor: x\n");
    // Without a terminal to ask on, the new pass phrase cannot be had.
    const Result asked = RunTool({"--password", "new", file, "passwd"}, "</dev/null");
    // passwd with no source for the new phrase is a failure, not a wait.
    EXPECT_EQ(asked.code, 1);
}

// Runs the tool on a terminal of its own, typing each of answers after it
// has asked; returns what the terminal showed.
std::string RunOnTerminal(const std::vector<std::string>& args,
                          const std::vector<std::string>& answers) {
    // forkpty gives the child a new pseudo-terminal as its controlling terminal and the parent the
    // master end in terminal.
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    // The child runs the tool with args as its arguments, and exits with 127 if execv returns.
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(RIVUVA_STORE_CLI)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(RIVUVA_STORE_CLI, argv.data());
        ::_exit(127);
    }
    std::string shown;
    // Collects what the terminal shows until nothing arrives for the given time, or until a read
    // ends or fails.
    const auto readFor = [&](int milliseconds) {
        pollfd wait{terminal, POLLIN, 0};
        char buffer[256];
        while (::poll(&wait, 1, milliseconds) > 0) {
            const ssize_t n = ::read(terminal, buffer, sizeof buffer);
            if (n <= 0) return;
            shown.append(buffer, static_cast<size_t>(n));
        }
    };
    for (const std::string& answer : answers) {
        // Waits for half a second of quiet before typing, so the prompt has been shown first.
        readFor(500);
        const std::string line = answer + "\n";
        EXPECT_EQ(::write(terminal, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    // A longer final wait gathers the output after the last answer.
    readFor(2000);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(terminal);
    return shown;
}

// Asked on the terminal, a pass phrase is never shown as it is typed.
TEST(StoreCli, PassPhrasesOnTheTerminalAreNotShown) {
    store_test::ScratchDir dir;
    const std::string file = dir.File("options.dat");
    ASSERT_EQ(RunTool({"--password", "sesame", file, "create"}).code, 0);
    ASSERT_EQ(RunTool({"--password", "sesame", file, "set", "K", "v", "integer", "7"}).code, 0);

    const std::string read = RunOnTerminal({file, "get", "K", "v"}, {"sesame"});
    // The prompt names the file, and the value 7 is printed once the typed phrase is accepted.
    EXPECT_NE(read.find("Pass phrase for " + file + ": "), std::string::npos) << read;
    EXPECT_NE(read.find("7"), std::string::npos) << read;
    // The typed phrase never appears in what the terminal showed, so it was not echoed.
    EXPECT_EQ(read.find("sesame"), std::string::npos) << read;

    // passwd asks for the new phrase twice on the terminal. Matching answers re-encipher the store
    // under "open up".
    const std::string changed =
        RunOnTerminal({"--password", "sesame", file, "passwd"}, {"open up", "open up"});
    EXPECT_EQ(changed.find("open up"), std::string::npos) << changed;
    EXPECT_EQ(RunTool({"--password", "open up", file, "get", "K", "v"}).out, "7\n");
    const std::string differ =
        RunOnTerminal({"--password", "open up", file, "passwd"}, {"one", "two"});
    // Different answers are refused with a message, and the store stays under the old phrase.
    EXPECT_NE(differ.find("the two pass phrases differ"), std::string::npos) << differ;
    EXPECT_EQ(RunTool({"--password", "open up", file, "get", "K", "v"}).out, "7\n");
}

}  // namespace
