// The window's method box lists the method table, and the translators see
// every text of the table.
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <span>

#include "shred/methods.h"
#include "ui/method_texts.h"
#include "ui/translations.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

// One entry per row in the table's order, with the row's text, hint and
// stored index; choosing an entry selects its row, whatever language the
// texts are shown in.
class EveryFrontEndListsTheSameMethods : public WindowTest,
                                         public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryFrontEndListsTheSameMethods, TheWindowsMethodBoxSelectingByRow) {
    TTranslations translations;
    const bool translated = translations.Load(QLocale(QLatin1String(GetParam())));
    TfrmWipe& w = Open();
    const std::span<const shred::TMethod> methods = shred::Methods();
    ASSERT_EQ(w.completeaction->count(), static_cast<int>(methods.size()));
    for (int i = 0; i < w.completeaction->count(); ++i) {
        const shred::TMethod& method = methods[static_cast<size_t>(i)];
        SCOPED_TRACE(method.name);
        EXPECT_EQ(w.completeaction->itemText(i), MethodText(method));
        EXPECT_EQ(w.completeaction->itemData(i, Qt::ToolTipRole).toString(), MethodHint(method));
        EXPECT_EQ(w.completeaction->itemData(i).toInt(), method.storedIndex);
        // Translated, the entry is no longer the table's English.
        EXPECT_EQ(w.completeaction->itemText(i) != QLatin1String(method.displayText), translated);
    }
    EXPECT_EQ(w.completeaction->currentIndex(), BoxIndexOf(shred::kDefaultMethod));
    for (int i = w.completeaction->count() - 1; i >= 0; --i) {
        const shred::TMethod& method = methods[static_cast<size_t>(i)];
        w.completeaction->setCurrentIndex(i);
        emit w.completeaction->activated(i);
        EXPECT_EQ(shred::SelectedMethod(w.MethodFlags()), &method) << method.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryFrontEndListsTheSameMethods,
                         ::testing::Values("en_US", "zh_CN"),
                         [](const auto& info) { return std::string(info.param); });

// The table's texts, row by row (display text, then sentence), are those the
// window marks for translation: a text missing there would never be
// translated.
TEST(MethodTexts, AreTheMethodTablesOwn) {
    std::vector<std::string> table;
    for (const shred::TMethod& method : shred::Methods()) {
        table.emplace_back(method.displayText);
        table.emplace_back(method.sentence);
    }
    const std::vector<std::string> marked(std::begin(kMethodTexts), std::end(kMethodTexts));
    EXPECT_EQ(marked, table);
}

// The help pages list the methods as the window's manual page does: one
// entry each, in the table's order, the default marked.
TEST(EveryFrontEndListsTheSameMethods, TheHelpPages) {
    const QRegularExpression entry(QStringLiteral("<dt><b>([^<]+)</b>([^<]*)</dt>"));
    for (const char* page : {":/help/help.html", ":/help/help.zh_CN.html"}) {
        SCOPED_TRACE(page);
        QFile file{QString::fromLatin1(page)};
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        const qsizetype from = html.indexOf(QStringLiteral("<dl>"));
        const QString list = html.mid(from, html.indexOf(QStringLiteral("</dl>"), from) - from);
        std::vector<QString> names;
        QString marked;
        for (const QRegularExpressionMatch& match : entry.globalMatch(list)) {
            names.push_back(match.captured(1));
            if (!match.captured(2).trimmed().isEmpty()) marked = match.captured(1);
        }
        const std::span<const shred::TMethod> methods = shred::Methods();
        ASSERT_EQ(names.size(), methods.size());
        // The Chinese page names them in Chinese; the English one as the
        // command line does, capitalised.
        const bool english = !QLatin1String(page).contains(QLatin1String("zh_CN"));
        for (size_t i = 0; english && i < methods.size(); ++i) {
            EXPECT_EQ(names[i].toLower(), QLatin1String(methods[i].name));
        }
        EXPECT_EQ(marked, names[static_cast<size_t>(BoxIndexOf(shred::kDefaultMethod))]);
    }
}

}  // namespace
}  // namespace ui::testing
