// The method choice loaded from and saved to options.dat.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <optional>

#include "platform/runtime.h"
#include "store/qx_register.h"
#include "ui/settings_path.h"
#include "ui/texts.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

// Turns a Qt path into the local 8-bit file-name bytes that the store's API takes.
std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Writes a store at path; the callback fills the open root.
template <typename Fill>
void WriteStore(const QString& path, Fill fill, const std::string& passPhrase = {}) {
    store::TQxRegister settings;
    settings.SetAutoCreate(true);
    settings.SetFileName(Native(path));
    if (!passPhrase.empty()) settings.SetEncryptString(passPhrase);
    settings.Open();
    fill(settings);
    settings.CloseKey();
    settings.Close();
}

void WriteMethod(const QString& path, int32_t value) {
    WriteStore(path, [&](store::TQxRegister& settings) {
        ASSERT_TRUE(settings.OpenKey(kOptionsKey, true));
        settings.WriteInteger(kWipingMethodValue, value);
    });
}

// An integer under "WipeOpt"; nullopt when the key is missing.
std::optional<int32_t> ReadOption(const QString& path, const char* name,
                                  const std::string& passPhrase = {}) {
    // No auto-create here, so reading a path where no file exists creates none.
    store::TQxRegister settings;
    settings.SetFileName(Native(path));
    if (!passPhrase.empty()) settings.SetEncryptString(passPhrase);
    settings.Open();
    std::optional<int32_t> value;
    if (settings.OpenKey(kOptionsKey, false)) value = settings.ReadInteger(name);
    settings.CloseKey();
    settings.Close();
    return value;
}

std::optional<int32_t> ReadMethod(const QString& path, const std::string& passPhrase = {}) {
    return ReadOption(path, kWipingMethodValue, passPhrase);
}

// setCurrentIndex alone does not emit activated, and the window reacts to activated, so the signal
// is emitted by hand as a user's choice would emit it.
void ChooseMethod(TfrmWipe& w, const QString& text) {
    const int index = w.completeaction->findText(text);
    w.completeaction->setCurrentIndex(index);
    emit w.completeaction->activated(index);
}

struct LoadCase {
    const char* name;
    std::optional<int32_t> stored;  // nullopt: no value under the key
    QString expectedText;
};

void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.name;
}

class LoadOptions : public WindowTest, public ::testing::WithParamInterface<LoadCase> {};

// Stored values 1, 2 and 3 pick Standard, Military and NSA. Any other number (0, 4, −1), and a key
// without the value, falls back to Military with no error. The three method flags mirror the box,
// so exactly one of them is set.
TEST_P(LoadOptions, SetsFlagsAndSelectorAlike) {
    const LoadCase& c = GetParam();
    if (c.stored) {
        WriteMethod(SettingsPath(), *c.stored);
    } else {
        // The options key exists but holds only another value, so it is the value and not the key
        // that is missing.
        WriteStore(SettingsPath(), [](store::TQxRegister& settings) {
            ASSERT_TRUE(settings.OpenKey(kOptionsKey, true));
            settings.WriteInteger("Other", 1);
        });
    }
    TfrmWipe& w = Open();
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(w.completeaction->currentText(), c.expectedText);
    EXPECT_EQ(w.MethodFlags().rdStandard, c.expectedText == kStandardText);
    EXPECT_EQ(w.MethodFlags().rdMilitary, c.expectedText == kMilitaryText);
    EXPECT_EQ(w.MethodFlags().rdNSA, c.expectedText == kNsaText);
}

INSTANTIATE_TEST_SUITE_P(
    Window, LoadOptions,
    ::testing::Values(LoadCase{"One", 1, kStandardText}, LoadCase{"Two", 2, kMilitaryText},
                      LoadCase{"Three", 3, kNsaText}, LoadCase{"Zero", 0, kMilitaryText},
                      LoadCase{"Four", 4, kMilitaryText}, LoadCase{"MinusOne", -1, kMilitaryText},
                      LoadCase{"NoValue", std::nullopt, kMilitaryText}),
    [](const auto& info) { return std::string(info.param.name); });

using Options = WindowTest;

// With a settings path given but no file there, the box starts on Military, and closing after a
// change still makes no file.
TEST_F(Options, WithoutAFileNothingIsReadOrCreated) {
    TfrmWipe& w = Open();
    EXPECT_EQ(w.completeaction->currentText(), kMilitaryText);
    ChooseMethod(w, kNsaText);
    EXPECT_TRUE(w.MethodFlags().rdNSA);
    w.close();
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// A method value under a different key is ignored; the missing options key is made at close with
// the chosen Standard, which is 1.
TEST_F(Options, AMissingKeyReadsAsNothingAndIsCreatedAtClose) {
    WriteStore(SettingsPath(), [](store::TQxRegister& settings) {
        ASSERT_TRUE(settings.OpenKey("Elsewhere", true));
        settings.WriteInteger(kWipingMethodValue, 1);
    });
    TfrmWipe& w = Open();
    EXPECT_EQ(w.completeaction->currentText(), kMilitaryText);
    ChooseMethod(w, kStandardText);
    w.close();
    EXPECT_EQ(ReadMethod(SettingsPath()), 1);
}

// Starting from a stored 2, each round picks a method other than the stored one, so every close
// writes; a fresh window then reads the value back.
TEST_F(Options, EveryChoiceIsSavedAtCloseAndComesBack) {
    WriteMethod(SettingsPath(), 2);
    for (const auto& [text, value] :
         {std::pair{kNsaText, 3}, std::pair{kStandardText, 1}, std::pair{kMilitaryText, 2}}) {
        TfrmWipe& w = Open();
        ChooseMethod(w, text);
        w.show();
        EXPECT_TRUE(w.close());
        EXPECT_EQ(ReadMethod(SettingsPath()), value);
        EXPECT_EQ(Open().completeaction->currentText(), text);
    }
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// A file of 200 'z' bytes is not a store: it is reported once through the damaged-settings dialog,
// not as an error, and Military stays.
TEST_F(Options, AnUnreadableFileIsReportedAndMilitaryStays) {
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(200, 'z'));
    file.close();
    TfrmWipe& w = Open();
    // Damaged: reported once, with the choice of what to do about it.
    ASSERT_EQ(dialogs.damagedSettings.size(), 1);
    EXPECT_TRUE(dialogs.damagedSettings[0].contains(SettingsPath()));
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(w.completeaction->currentText(), kMilitaryText);
    EXPECT_TRUE(w.MethodFlags().rdMilitary);
}

// A string where an integer belongs is an ordinary error, not damage, and the default choice
// stays.
TEST_F(Options, AValueOfAnotherTypeIsReported) {
    WriteStore(SettingsPath(), [](store::TQxRegister& settings) {
        ASSERT_TRUE(settings.OpenKey(kOptionsKey, true));
        settings.WriteString(kWipingMethodValue, "3");
    });
    TfrmWipe& w = Open();
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(w.completeaction->currentText(), kMilitaryText);
    EXPECT_TRUE(w.MethodFlags().rdMilitary);
}

// The file is overwritten after loading, so the save at close fails; the failure shows once as an
// error and the window still closes.
TEST_F(Options, AStoreErrorAtCloseIsShownAndTheWindowClosesAnyway) {
    WriteMethod(SettingsPath(), 3);
    TfrmWipe& w = Open();
    w.show();
    ASSERT_EQ(w.completeaction->currentText(), kNsaText);
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a settings store at all, not even close to one");
    file.close();

    ChooseMethod(w, kStandardText);  // an unchanged choice is not saved at all
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dialogs.errors.size(), 1);
}

// An enciphered file asks for the pass phrase once when loading and again when saving, and the
// saved NSA (3) reads back with the same phrase.
TEST_F(Options, AnEncipheredFileAsksForThePassPhraseAtLoadAndSave) {
    WriteStore(
        SettingsPath(),
        [](store::TQxRegister& settings) {
            ASSERT_TRUE(settings.OpenKey(kOptionsKey, true));
            settings.WriteInteger(kWipingMethodValue, 1);
        },
        "open sesame");
    dialogs.password = "open sesame";
    TfrmWipe& w = Open();
    EXPECT_EQ(dialogs.passwordQuestions, 1);
    EXPECT_EQ(w.completeaction->currentText(), kStandardText);
    ChooseMethod(w, kNsaText);
    w.close();
    EXPECT_EQ(dialogs.passwordQuestions, 2);
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(ReadMethod(SettingsPath(), "open sesame"), 3);
}

TEST_F(Options, AWrongPassPhraseIsReported) {
    WriteMethod(SettingsPath(), 1);
    // Rewrites the same file under a pass phrase; a different answer at start-up gives one error
    // and the default choice.
    WriteStore(
        SettingsPath(), [](store::TQxRegister&) {}, "right");
    dialogs.password = "wrong";
    TfrmWipe& w = Open();
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(w.completeaction->currentText(), kMilitaryText);
}

// --- Verify after erasing ---------------------------------------------------

struct VerifyLoadCase {
    const char* name;
    std::optional<int32_t> stored;  // nullopt: no "Verify" value
    bool checked;
};

void PrintTo(const VerifyLoadCase& c, std::ostream* out) {
    *out << c.name;
}

class LoadVerify : public WindowTest, public ::testing::WithParamInterface<VerifyLoadCase> {};

// Absent or zero leaves verification off; any other number, negative included, turns it on. The
// method value beside it is read as usual.
TEST_P(LoadVerify, AnyNonZeroNumberChecksTheItem) {
    const VerifyLoadCase& c = GetParam();
    WriteStore(SettingsPath(), [&](store::TQxRegister& settings) {
        ASSERT_TRUE(settings.OpenKey(kOptionsKey, true));
        settings.WriteInteger(kWipingMethodValue, 1);
        if (c.stored) settings.WriteInteger(kVerifyValue, *c.stored);
    });
    TfrmWipe& w = Open();
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(w.actVerify->isChecked(), c.checked);
    EXPECT_EQ(w.VerifyAfterErasing(), c.checked);
    EXPECT_TRUE(w.MethodFlags().rdStandard) << "the method is read as before";
}

INSTANTIATE_TEST_SUITE_P(Window, LoadVerify,
                         ::testing::Values(VerifyLoadCase{"Absent", std::nullopt, false},
                                           VerifyLoadCase{"Zero", 0, false},
                                           VerifyLoadCase{"One", 1, true},
                                           VerifyLoadCase{"Seven", 7, true},
                                           VerifyLoadCase{"MinusOne", -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Alternating on, off, on makes each close a change; verification is saved as 1 or 0 while the
// method stays 3.
TEST_F(Options, VerifyIsSavedAtCloseAsOneOrZeroAndComesBack) {
    WriteMethod(SettingsPath(), 3);
    for (const bool checked : {true, false, true}) {
        TfrmWipe& w = Open();
        if (w.actVerify->isChecked() != checked) w.actVerify->trigger();
        EXPECT_EQ(w.VerifyAfterErasing(), checked);
        EXPECT_TRUE(w.close());
        EXPECT_EQ(ReadOption(SettingsPath(), kVerifyValue), checked ? 1 : 0);
        EXPECT_EQ(ReadMethod(SettingsPath()), 3);
        EXPECT_EQ(Open().actVerify->isChecked(), checked);
    }
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// Without a file, verification starts off in every new window, because turning it on and closing
// saves nothing.
TEST_F(Options, WithoutAFileVerifyStartsOffAndNothingIsCreated) {
    for (int start = 0; start < 2; ++start) {
        TfrmWipe& w = Open();
        EXPECT_FALSE(w.actVerify->isChecked());
        EXPECT_FALSE(w.VerifyAfterErasing());
        w.actVerify->trigger();
        EXPECT_TRUE(w.VerifyAfterErasing());
        w.close();
        EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
    }
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// The method is read before the bad verify value, so NSA stays while verification stays off after
// the one error.
TEST_F(Options, AVerifyValueOfAnotherTypeIsReportedAndVerifyStaysOff) {
    WriteStore(SettingsPath(), [](store::TQxRegister& settings) {
        ASSERT_TRUE(settings.OpenKey(kOptionsKey, true));
        settings.WriteInteger(kWipingMethodValue, 3);
        settings.WriteString(kVerifyValue, "1");
    });
    TfrmWipe& w = Open();
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_FALSE(w.actVerify->isChecked());
    EXPECT_EQ(w.completeaction->currentText(), kNsaText) << "read before the error";
}

// --- Settings of an installed program --------------------------------------

struct FindCase {
    const char* name;
    bool beside;           // options.dat next to the program
    bool configured;       // rivuva/options.dat in the configuration folder
    bool configKnown;      // the configuration folder could be named
    const char* expected;  // "beside", "configured" or "" (none)
};

// The file next to the program is taken first, then the one in the configuration folder; an
// unknown configuration folder is passed as an empty string, and finding nothing gives an empty
// result.
TEST(SettingsFile, NextToTheProgramWinsThenTheConfigurationFolder) {
    const FindCase cases[] = {
        {"Neither", false, false, true, ""},
        {"OnlyBeside", true, false, true, "beside"},
        {"OnlyConfigured", false, true, true, "configured"},
        {"Both", true, true, true, "beside"},
        {"ConfigFolderUnknown", false, false, false, ""},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir sandbox;
        ASSERT_TRUE(sandbox.isValid());
        // Both folders end in a slash because the file paths are formed by plain concatenation.
        const QString program = sandbox.filePath("bin/");
        const QString config = sandbox.filePath("config/");
        ASSERT_TRUE(QDir().mkpath(program) && QDir().mkpath(config + kConfigFolderName));
        const QString beside = program + kOptionsFileName;
        const QString configured = config + kConfigFolderName + "/" + kOptionsFileName;
        if (c.beside) WriteMethod(beside, 1);
        if (c.configured) WriteMethod(configured, 3);

        const std::string found =
            FindSettingsFile(Native(program), c.configKnown ? Native(config) : std::string());
        const std::string expected = std::string(c.expected) == "beside"       ? Native(beside)
                                     : std::string(c.expected) == "configured" ? Native(configured)
                                                                               : std::string();
        EXPECT_EQ(found, expected);
    }
}

// A folder with the settings file's name under the configuration folder is not taken as the file.
TEST(SettingsFile, AFolderNamedLikeTheFileIsNoSettingsFile) {
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    ASSERT_TRUE(QDir(sandbox.path()).mkpath(QString(kConfigFolderName) + "/" + kOptionsFileName));
    EXPECT_EQ(FindSettingsFile(Native(sandbox.filePath("nowhere/")), Native(sandbox.path() + "/")),
              "");
}

// The window as installed: no settings path given, so it looks next to the
// test program (where nothing may be) and in $XDG_CONFIG_HOME/rivuva.
class ConfiguredOptions : public WindowTest {
  protected:
    // A settings file beside the test program would win over the configuration folder, so its
    // absence is asserted first. XDG_CONFIG_HOME is then pointed into the sandbox, and its old
    // value, and whether it was set at all, is kept for TearDown.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_FALSE(QFileInfo::exists(QFile::decodeName(platform::ExecutableDirectory().c_str()) +
                                       kOptionsFileName))
            << "an options.dat next to the test program hides the configuration folder";
        oldConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        hadConfigHome_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome()));
    }
    // Restores the old value or removes the variable, so later tests see the environment as it
    // was.
    void TearDown() override {
        if (hadConfigHome_) {
            qputenv("XDG_CONFIG_HOME", oldConfigHome_);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }

    // Uses the constructor without a setup, so the window finds its settings file itself.
    TfrmWipe& OpenInstalled() {
        window = std::make_unique<TfrmWipe>(dialogs);
        return *window;
    }
    QString ConfigHome() const { return PathOf("config"); }
    QString ConfiguredFile() const {
        return ConfigHome() + "/" + kConfigFolderName + "/" + kOptionsFileName;
    }

  private:
    QByteArray oldConfigHome_;
    bool hadConfigHome_ = false;
};

// The configured file is read (Standard), reported as the window's settings path, written back
// with NSA at close and read again by the next window.
TEST_F(ConfiguredOptions, TheFileInTheConfigurationFolderIsReadAndWrittenBack) {
    ASSERT_TRUE(QDir().mkpath(ConfigHome() + "/" + kConfigFolderName));
    WriteMethod(ConfiguredFile(), 1);
    TfrmWipe& w = OpenInstalled();
    EXPECT_EQ(w.SettingsPath(), Native(ConfiguredFile()));
    EXPECT_EQ(w.completeaction->currentText(), kStandardText);
    ChooseMethod(w, kNsaText);
    w.close();
    EXPECT_EQ(ReadMethod(ConfiguredFile()), 3);
    EXPECT_EQ(OpenInstalled().completeaction->currentText(), kNsaText);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// An installed program keeps its settings: without any settings file, the
// first changed choice makes rivuva/options.dat in the configuration folder
// (private to the user); an unchanged one makes nothing, and nothing is ever
// made next to the program.
TEST_F(ConfiguredOptions, TheFirstChangedChoiceMakesTheFile) {
    // An unchanged close makes neither the file nor the configuration folder.
    TfrmWipe& unchanged = OpenInstalled();
    EXPECT_EQ(unchanged.SettingsPath(), "");
    unchanged.close();
    EXPECT_FALSE(QFileInfo::exists(ConfigHome())) << "no folder either";

    TfrmWipe& w = OpenInstalled();
    EXPECT_EQ(w.completeaction->currentText(), kMilitaryText);
    ChooseMethod(w, kStandardText);
    w.close();
    ASSERT_TRUE(QFileInfo::exists(ConfiguredFile()));
    // The mask keeps all of Qt's permission bits; the file must be readable and writable by its
    // owner alone, the User flags mirroring the owner's.
    EXPECT_EQ(QFileInfo(ConfiguredFile()).permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    const QFileDevice::Permissions folder =
        QFileInfo(ConfigHome() + "/" + kConfigFolderName).permissions();
    // The folder must grant nothing to group or others.
    EXPECT_FALSE(folder &
                 (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                  QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    EXPECT_EQ(ReadMethod(ConfiguredFile()), 1);
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(platform::ExecutableDirectory().c_str()) +
                                   kOptionsFileName));
    EXPECT_EQ(OpenInstalled().completeaction->currentText(), kStandardText);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// A file that appears while the window is open does not win: the choice made in the window is
// written over it at close.
TEST_F(ConfiguredOptions, AFileMadeWhileTheWindowIsOpenKeepsTheChoiceAtClose) {
    TfrmWipe& w = OpenInstalled();
    ChooseMethod(w, kStandardText);
    ASSERT_TRUE(QDir().mkpath(ConfigHome() + "/" + kConfigFolderName));
    WriteMethod(ConfiguredFile(), 3);
    w.close();
    EXPECT_EQ(ReadMethod(ConfiguredFile()), 1);
}

// --- Reading never writes; a damaged file at start-up ---------------------

// Loading the settings and closing without a change leave the file's bytes
// and its time alone.
TEST_F(Options, AnUnchangedChoiceIsNotWritten) {
    // Choosing Standard and then NSA again returns to the loaded value, so closing must write
    // nothing, with the bytes and the modification time unchanged.
    WriteMethod(SettingsPath(), 3);
    const QByteArray before = [&] {
        QFile file(SettingsPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    const QDateTime time = QFileInfo(SettingsPath()).fileTime(QFileDevice::FileModificationTime);
    // The pause lets a write, had there been one, leave a modification time different from the
    // saved one.
    QThread::msleep(20);  // a write now would show in the time
    TfrmWipe& w = Open();
    ChooseMethod(w, kStandardText);
    ChooseMethod(w, kNsaText);  // back to what was loaded
    w.close();
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QFileInfo(SettingsPath()).fileTime(QFileDevice::FileModificationTime), time);
}

struct DamageCase {
    const char* name;
    QByteArray content;
};

// A damaged settings file is reported once, at start-up, with its path.
// Starting afresh sets it aside beside itself and keeps the choices in a new
// file; going on leaves it as it is and keeps nothing. The box never comes
// back at close.
TEST_F(Options, ADamagedFileIsSetAsideOrLeftAlone) {
    const QByteArray worked = [] {
        QByteArray bytes("QxRegister", 10);
        bytes.append(QByteArray(5, '\0'));
        bytes.append("\x01\x05", 2);
        bytes.append(QByteArray(33, '\0'));
        return bytes;
    }();
    // Three damaged contents: bytes that are no store, a constructed header followed by one more
    // entry, and an empty file.
    const DamageCase damages[] = {
        {"no store", QByteArray(200, 'z')},
        {"no root", worked +
                        QByteArray("\x02\x03"
                                   "Odd",
                                   5) +
                        QByteArray(16, '\0')},
        {"empty", QByteArray()},
    };
    // Each damage is tried with both answers; the sandbox is emptied first so set-aside files from
    // earlier rounds do not count, and the fake's records are cleared.
    for (const DamageCase& damage : damages) {
        for (const auto answer :
             {TDamagedSettingsChoice::kStartFresh, TDamagedSettingsChoice::kGoOn}) {
            const bool fresh = answer == TDamagedSettingsChoice::kStartFresh;
            SCOPED_TRACE(std::string(damage.name) + (fresh ? ", afresh" : ", going on"));
            QDir(sandbox.path()).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(sandbox.path()));
            QFile file(SettingsPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(damage.content);
            file.close();
            dialogs.damagedSettings.clear();
            dialogs.errors.clear();
            dialogs.damagedAnswer = answer;

            TfrmWipe& w = Open();
            ASSERT_EQ(dialogs.damagedSettings.size(), 1);
            EXPECT_TRUE(dialogs.damagedSettings[0].contains(SettingsPath()));
            EXPECT_EQ(w.completeaction->currentText(), kMilitaryText);
            ChooseMethod(w, kNsaText);
            w.close();
            // Still one report after close, so the damage box is not shown a second time.
            EXPECT_EQ(dialogs.damagedSettings.size(), 1);
            EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();

            const QStringList aside =
                QDir(sandbox.path()).entryList({"options.dat.damaged-*"}, QDir::Files);
            // Starting afresh leaves exactly one set-aside copy, named options.dat.damaged- plus
            // eight digits, a dash and six digits, holding the old bytes unchanged; a new file
            // keeps NSA (3). Going on makes no copy and leaves the file as it was, so the choice
            // is lost.
            if (fresh) {
                ASSERT_EQ(aside.size(), 1);
                EXPECT_TRUE(QRegularExpression("^options\\.dat\\.damaged-\\d{8}-\\d{6}$")
                                .match(aside[0])
                                .hasMatch());
                QFile kept(sandbox.filePath(aside[0]));
                ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
                EXPECT_EQ(kept.readAll(), damage.content);
                EXPECT_EQ(ReadMethod(SettingsPath()), 3);
            } else {
                EXPECT_TRUE(aside.isEmpty());
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), damage.content);
                file.close();
            }
        }
    }
}

}  // namespace
}  // namespace ui::testing
