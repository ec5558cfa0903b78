// The method choice loaded from and saved to options.dat.
#include <QComboBox>
#include <QFileInfo>
#include <optional>

#include "store/qx_register.h"
#include "ui/texts.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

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

std::optional<int32_t> ReadMethod(const QString& path, const std::string& passPhrase = {}) {
    store::TQxRegister settings;
    settings.SetFileName(Native(path));
    if (!passPhrase.empty()) settings.SetEncryptString(passPhrase);
    settings.Open();
    std::optional<int32_t> value;
    if (settings.OpenKey(kOptionsKey, false)) value = settings.ReadInteger(kWipingMethodValue);
    settings.CloseKey();
    settings.Close();
    return value;
}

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

TEST_P(LoadOptions, SetsFlagsAndSelectorAlike) {
    const LoadCase& c = GetParam();
    if (c.stored) {
        WriteMethod(SettingsPath(), *c.stored);
    } else {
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

TEST_F(Options, WithoutAFileNothingIsReadOrCreated) {
    TfrmWipe& w = Open();
    EXPECT_EQ(w.completeaction->currentText(), kMilitaryText);
    ChooseMethod(w, kNsaText);
    EXPECT_TRUE(w.MethodFlags().rdNSA);
    w.close();
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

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

TEST_F(Options, AnUnreadableFileIsReportedAndMilitaryStays) {
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(200, 'z'));
    file.close();
    TfrmWipe& w = Open();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_FALSE(dialogs.errors[0].isEmpty());
    EXPECT_EQ(w.completeaction->currentText(), kMilitaryText);
    EXPECT_TRUE(w.MethodFlags().rdMilitary);
}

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

TEST_F(Options, AStoreErrorAtCloseIsShownAndTheWindowClosesAnyway) {
    WriteMethod(SettingsPath(), 3);
    TfrmWipe& w = Open();
    w.show();
    ASSERT_EQ(w.completeaction->currentText(), kNsaText);
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a settings store at all, not even close to one");
    file.close();

    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dialogs.errors.size(), 1);
}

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
    WriteStore(
        SettingsPath(), [](store::TQxRegister&) {}, "right");
    dialogs.password = "wrong";
    TfrmWipe& w = Open();
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(w.completeaction->currentText(), kMilitaryText);
}

}  // namespace
}  // namespace ui::testing
