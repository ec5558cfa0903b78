// The Simplified Chinese translation, chosen by the locale.
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QToolButton>

#include "ui/help_form.h"
#include "ui/texts.h"
#include "ui/translations.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

// English, the C locale and German each get no translation from Load, so the completion message
// stays the built-in English text.
TEST(Translations, NoneIsNeededForEnglishOrFoundForOthers) {
    for (const char* name : {"en_US", "C", "de_DE"}) {
        TTranslations translations;
        EXPECT_FALSE(translations.Load(QLocale(QLatin1String(name)))) << name;
        EXPECT_EQ(QString(kErasingCompleteMessage), "Erasing complete!") << name;
    }
}

// The .ts file is read straight from the source tree: more than 90 translations, and none marked
// unfinished or vanished, the markers Qt Linguist leaves on texts not yet translated or dropped
// from the code.
TEST(Translations, EveryTextOfTheChineseOneIsTranslated) {
    QFile ts(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../src/ui/translations/rivuva_zh_CN.ts"));
    ASSERT_TRUE(ts.open(QIODevice::ReadOnly));
    const QByteArray text = ts.readAll();
    EXPECT_GT(text.count("<translation>"), 90);
    EXPECT_FALSE(text.contains("type=\"unfinished\""));
    EXPECT_FALSE(text.contains("type=\"vanished\""));
}

using Translated = WindowTest;

// The translation is loaded before Open, so every text the window sets up is looked up in Chinese;
// only the title, being a name, stays as it is.
TEST_F(Translated, AChineseLocaleShowsTheWindowInChinese) {
    TTranslations translations;
    ASSERT_TRUE(translations.Load(QLocale(QLocale::Chinese, QLocale::China)));
    TfrmWipe& w = Open();
    EXPECT_EQ(w.windowTitle(), kApplicationTitle);  // a name
    EXPECT_EQ(w.mnuFile->title(), QStringLiteral("文件(&F)"));
    EXPECT_EQ(w.ActConvert->text(), QStringLiteral("立即擦除(&E)"));
    EXPECT_EQ(w.AdvGlowButton2->text(), QStringLiteral("添加文件"));
    EXPECT_EQ(w.completeaction->itemText(kMilitaryIndex),
              QStringLiteral("军用：随机重命名 20 次，覆写 7 遍，截断"));
    // The translated confirm message still keeps its two lines.
    EXPECT_EQ(QString(kConfirmMessage).split('\n').size(), 2);
    EXPECT_TRUE(QString(kConfirmMessage).startsWith(QStringLiteral("确定要")));
    EXPECT_EQ(HelpPagePath(QStringLiteral("zh_CN")), QStringLiteral(":/help/help.zh_CN.html"));

    // A run speaks it too, and its rows keep working under the translated
    // type names.
    const QString file = MakeFile("a");
    AddFiles({file});
    // The row's type shows in Chinese, yet the run still erases the file and reports in Chinese,
    // with the verify line translated too.
    EXPECT_EQ(w.EraseList().Row(0).Type, QStringLiteral("文件"));
    w.ActConvert->trigger();
    ASSERT_EQ(dialogs.reports.size(), 1u);
    EXPECT_EQ(dialogs.reports[0].Summary(), QStringLiteral("擦除完成！"));
    EXPECT_TRUE(dialogs.reports[0].RecordLines().contains(QStringLiteral("已校验：否")));
    EXPECT_FALSE(QFileInfo::exists(file));
}

}  // namespace
}  // namespace ui::testing
