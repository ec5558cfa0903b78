// What the erase-list benchmarks share: a dialog fake that hands the same
// selection to every open-file question, the test paths and the timer.
#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include "ui/dialogs.h"
#include "ui/wipe_form.h"

namespace bench {

class TSelectionDialogs : public ui::TDialogs {
  public:
    QStringList selection;
    std::optional<QStringList> OpenFiles(QWidget*) override { return selection; }
    std::optional<QString> SelectDirectory(QWidget*) override { return std::nullopt; }
    void Information(QWidget*, const QString&) override {}
    bool Confirm(QWidget*, const QString&) override { return false; }
    void Error(QWidget*, const QString&) override {}
    bool AskStop(QWidget*, const QString&) override { return false; }
    void Result(QWidget*, const QString&, const QString&) override {}
    bool ConfirmErase(QWidget*, const ui::TEraseQuestion&) override { return false; }
    void RunResult(QWidget*, const ui::TRunReport&) override {}
    std::optional<ui::TReportTarget> AskReportFile(QWidget*) override { return std::nullopt; }
    bool OpenUrl(const QUrl&) override { return false; }
    std::string AskPassword() override { return {}; }
    ui::TDamagedSettingsChoice DamagedSettings(QWidget*, const QString&) override {
        return ui::TDamagedSettingsChoice::kGoOn;
    }
};

// Paths spread over 997 folders, so that a sort by path has work to do.
inline QStringList MakePaths(int count) {
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        paths << QStringLiteral("/home/user/Documents/project-%1/report-%2.odt")
                     .arg(i % 997, 3, 10, QLatin1Char('0'))
                     .arg(i, 6, 10, QLatin1Char('0'));
    }
    return paths;
}

// Processor time of one call, including the repaint that follows it. The
// processor time, not the wall clock, so other programs on a busy machine
// do not blur the ratios.
inline double Milliseconds(const std::function<void()>& work) {
    const std::clock_t start = std::clock();
    work();
    QCoreApplication::processEvents();
    return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each returns false after printing what went wrong. The list commands run
// are those whose name begins with only.
bool AddRowsBench(TSelectionDialogs& dialogs, const ui::TWipeFormSetup& setup);
bool ListCommandsBench(TSelectionDialogs& dialogs, const ui::TWipeFormSetup& setup,
                       const QString& only);

}  // namespace bench
