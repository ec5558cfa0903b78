// Adding many paths to the erase list in one selection, against Qt filling a
// plain grid with the same rows. A selection in which every path is already
// listed costs the duplicate test alone, so it measures what the test adds:
//   share of the own append: T(add) / (T(add) - T(all duplicates)), goal <= 1.1
//   share of Qt's append:    (T(Qt fill) + T(all duplicates)) / T(Qt fill)
//   whole add against Qt:    T(add) / T(Qt fill), goal: the same order
// It also removes every other row of a list through "Delete Listing", the
// most scattered selection there is: one removed stretch per selected row.
// Goal: seconds, not minutes, for 10,000 rows (the grid's own bookkeeping
// per removed stretch is what remains).
#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/wipe_form.h"

namespace {

constexpr int kRows = 100000;
constexpr int kRounds = 11;

// Hands the same selection to every open-file question.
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
    bool OpenUrl(const QUrl&) override { return false; }
    std::string AskPassword() override { return {}; }
};

// The offscreen platform reports once per fixed-size window that it cannot
// pass size hints on; that would bury the figures.
void QuietSizeHintNotes(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support propagateSizeHints"))) {
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

QStringList MakePaths() {
    QStringList paths;
    paths.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        paths << QStringLiteral("/home/user/Documents/project-%1/report-%2.odt")
                     .arg(i % 997, 3, 10, QLatin1Char('0'))
                     .arg(i, 6, 10, QLatin1Char('0'));
    }
    return paths;
}

// Processor time of one call, including the repaint that follows it. The
// processor time, not the wall clock, so other programs on a busy machine
// do not blur the ratios.
double Milliseconds(const std::function<void()>& work) {
    const std::clock_t start = std::clock();
    work();
    QCoreApplication::processEvents();
    return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double QtGridFill(const QStringList& paths) {
    QTableWidget grid(0, 2);
    grid.resize(707, 400);
    grid.show();
    QCoreApplication::processEvents();
    return Milliseconds([&] {
        grid.setUpdatesEnabled(false);
        grid.setRowCount(static_cast<int>(paths.size()));
        for (int row = 0; row < paths.size(); ++row) {
            grid.setItem(row, 0, new QTableWidgetItem(paths[row]));
            grid.setItem(row, 1, new QTableWidgetItem(QStringLiteral("File")));
        }
        grid.setUpdatesEnabled(true);
    });
}

constexpr int kScatteredRows = 10000;

// "Delete Listing" with every other row of kScatteredRows rows selected.
double ScatteredRemoval(TSelectionDialogs& dialogs, const ui::TWipeFormSetup& setup) {
    const QStringList all = dialogs.selection;
    dialogs.selection = all.mid(0, kScatteredRows);
    ui::TfrmWipe window(dialogs, setup);
    window.show();
    window.ActaddURL->trigger();
    dialogs.selection = all;
    QItemSelection everyOther;
    for (int row = 0; row < kScatteredRows; row += 2) {
        everyOther.select(window.EraseList().index(row, 0), window.EraseList().index(row, 1));
    }
    window.gvConvert->selectionModel()->select(everyOther, QItemSelectionModel::Select);
    QCoreApplication::processEvents();
    const double elapsed = Milliseconds([&] { window.actDelSelected->trigger(); });
    if (window.EraseList().RowCount() != kScatteredRows / 2) {
        std::fprintf(stderr, "expected %d rows after the removal, found %d\n", kScatteredRows / 2,
                     window.EraseList().RowCount());
        return -1;
    }
    return elapsed;
}

}  // namespace

int main(int, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietSizeHintNotes);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    ui::ConfigureApplication(application);

    TSelectionDialogs dialogs;
    dialogs.selection = MakePaths();
    ui::TWipeFormSetup setup;
    setup.settingsPath = QStringLiteral("/nonexistent/options.dat");

    std::vector<double> add, duplicates, qtFill;
    for (int round = 0; round < kRounds; ++round) {
        ui::TfrmWipe window(dialogs, setup);
        window.show();
        QCoreApplication::processEvents();
        add.push_back(Milliseconds([&] { window.ActaddURL->trigger(); }));
        duplicates.push_back(Milliseconds([&] { window.ActaddURL->trigger(); }));
        if (window.EraseList().RowCount() != kRows) {
            std::fprintf(stderr, "expected %d rows, found %d\n", kRows,
                         window.EraseList().RowCount());
            return 1;
        }
        qtFill.push_back(QtGridFill(dialogs.selection));
    }

    const double tScattered = ScatteredRemoval(dialogs, setup);
    if (tScattered < 0) return 1;

    const double tAdd = Median(add);
    const double tDuplicates = Median(duplicates);
    const double tQt = Median(qtFill);
    const double ownRatio = tAdd / std::max(tAdd - tDuplicates, 1e-9);
    const double qtRatio = (tQt + tDuplicates) / tQt;
    std::printf("rows per selection:                     %d (median of %d rounds)\n", kRows,
                kRounds);
    std::printf("add to an empty list:                   %8.1f ms\n", tAdd);
    std::printf("add again, every path a duplicate:      %8.1f ms\n", tDuplicates);
    std::printf("Qt filling a QTableWidget with the rows: %7.1f ms\n", tQt);
    std::printf("duplicate test per path:                %8.0f ns\n", 1e6 * tDuplicates / kRows);
    std::printf("duplicate test on the own append:       %8.3f\n", ownRatio);
    std::printf("duplicate test on Qt's append:          %8.3f\n", qtRatio);
    std::printf("whole add / Qt fill:                    %8.2f\n", tAdd / tQt);
    std::printf("remove every other row of %d:        %8.1f ms\n", kScatteredRows, tScattered);
    return 0;
}
