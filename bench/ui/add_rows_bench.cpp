// Adding many paths to the erase list in one selection, against Qt filling a
// plain grid with the same rows. A selection in which every path is already
// listed costs the duplicate test alone, so it measures what the test adds:
//   share of the own append: T(add) / (T(add) - T(all duplicates)), goal <= 1.1
//   share of Qt's append:    (T(Qt fill) + T(all duplicates)) / T(Qt fill)
//   whole add against Qt:    T(add) / T(Qt fill), goal: the same order
#include <QAction>
#include <QTableWidget>
#include <cstdio>

#include "bench_support.h"

namespace bench {
namespace {

constexpr int kRows = 100000;
constexpr int kRounds = 11;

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

}  // namespace

bool AddRowsBench(TSelectionDialogs& dialogs, const ui::TWipeFormSetup& setup) {
    dialogs.selection = MakePaths(kRows);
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
            return false;
        }
        qtFill.push_back(QtGridFill(dialogs.selection));
    }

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
    return true;
}

}  // namespace bench
