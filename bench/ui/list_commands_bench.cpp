// The commands that remove, sort and select rows, on lists of 10,000 and of
// 100,000 rows. Each figure is one command on a fresh window whose list and
// selection were set up untimed beforehand; "every other row" is the most
// scattered selection there is, one removed stretch per selected row.
// Goals: "Delete Listing" of every other row of 100,000 under 100 ms, and
// every command near-linear: its 100,000-row figure about ten times its
// 10,000-row one.
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <cstdio>
#include <memory>

#include "bench_support.h"

namespace bench {
namespace {

constexpr int kSizes[] = {10000, 100000};
constexpr int kRounds = 5;

enum class TSelection { None, EveryOther };

// halves * rows / 2 + extra
struct TCount {
    int halves;
    int extra = 0;
    int Of(int rows) const { return halves * rows / 2 + extra; }
};

struct TCommand {
    const char* name;
    TSelection selection;
    // Runs untimed just before the command, e.g. the first of two clicks.
    void (*prepare)(ui::TfrmWipe& window);
    void (*run)(ui::TfrmWipe& window);
    // What the list and the selection hold afterwards.
    TCount rowsAfter;
    TCount selectedAfter;
};

void ClickPathHeader(ui::TfrmWipe& window) {
    emit window.gvConvert->horizontalHeader()->sectionClicked(ui::kPathColumn);
}

void ClickSecondRow(ui::TfrmWipe& window, QItemSelectionModel::SelectionFlags command) {
    window.gvConvert->selectionModel()->select(window.EraseList().index(1, 0),
                                               command | QItemSelectionModel::Rows);
}

const TCommand kCommands[] = {
    {"Delete Listing",
     TSelection::EveryOther,
     nullptr,
     [](ui::TfrmWipe& w) { w.actDelSelected->trigger(); },
     {1},
     {0}},
    {"Delete Unselected",
     TSelection::EveryOther,
     nullptr,
     [](ui::TfrmWipe& w) { w.actDelunselected->trigger(); },
     {1},
     {1}},
    {"Delete All Listing",
     TSelection::EveryOther,
     nullptr,
     [](ui::TfrmWipe& w) { w.actDelall->trigger(); },
     {0},
     {0}},
    {"sort by path, ascending", TSelection::EveryOther, nullptr, ClickPathHeader, {2}, {1}},
    {"sort by path, descending",
     TSelection::EveryOther,
     ClickPathHeader,
     ClickPathHeader,
     {2},
     {1}},
    {"select all, from none",
     TSelection::None,
     nullptr,
     [](ui::TfrmWipe& w) { w.gvConvert->selectAll(); },
     {2},
     {2}},
    {"select all, from every other",
     TSelection::EveryOther,
     nullptr,
     [](ui::TfrmWipe& w) { w.gvConvert->selectAll(); },
     {2},
     {2}},
    {"click a row, from every other",
     TSelection::EveryOther,
     nullptr,
     [](ui::TfrmWipe& w) { ClickSecondRow(w, QItemSelectionModel::ClearAndSelect); },
     {2},
     {0, 1}},
    {"Ctrl+click a row, every other",
     TSelection::EveryOther,
     nullptr,
     [](ui::TfrmWipe& w) { ClickSecondRow(w, QItemSelectionModel::Toggle); },
     {2},
     {1, 1}},
    {"enable rules, every other",
     TSelection::EveryOther,
     nullptr,
     [](ui::TfrmWipe& w) { w.UpdateActions(); },
     {2},
     {1}},
};

std::unique_ptr<ui::TfrmWipe> OpenList(TSelectionDialogs& dialogs, const ui::TWipeFormSetup& setup,
                                       TSelection selection) {
    auto window = std::make_unique<ui::TfrmWipe>(dialogs, setup);
    window->show();
    window->ActaddURL->trigger();
    if (selection == TSelection::EveryOther) {
        const ui::TEraseList& list = window->EraseList();
        QItemSelection everyOther;
        for (int row = 0; row < list.RowCount(); row += 2) {
            everyOther.select(list.index(row, 0), list.index(row, ui::kEraseListColumns - 1));
        }
        window->gvConvert->selectionModel()->select(everyOther, QItemSelectionModel::Select);
    }
    QCoreApplication::processEvents();
    return window;
}

// Milliseconds of the command, the median of kRounds, or -1 after printing
// what the list held that it should not.
double Measure(const TCommand& command, int rows, TSelectionDialogs& dialogs,
               const ui::TWipeFormSetup& setup) {
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        const std::unique_ptr<ui::TfrmWipe> window = OpenList(dialogs, setup, command.selection);
        if (command.prepare) command.prepare(*window);
        QCoreApplication::processEvents();
        times.push_back(Milliseconds([&] { command.run(*window); }));
        const int listed = window->EraseList().RowCount();
        const int selected = window->SelectedCount();
        if (listed != command.rowsAfter.Of(rows) || selected != command.selectedAfter.Of(rows)) {
            std::fprintf(stderr, "%s on %d rows: %d rows and %d selected afterwards\n",
                         command.name, rows, listed, selected);
            return -1;
        }
    }
    return Median(times);
}

}  // namespace

bool ListCommandsBench(TSelectionDialogs& dialogs, const ui::TWipeFormSetup& setup,
                       const QString& only) {
    std::printf("\nlist commands, median of %d rounds:     %10d %10d rows\n", kRounds, kSizes[0],
                kSizes[1]);
    for (const TCommand& command : kCommands) {
        if (!QLatin1String(command.name).startsWith(only)) continue;
        double figures[std::size(kSizes)];
        for (size_t size = 0; size < std::size(kSizes); ++size) {
            dialogs.selection = MakePaths(kSizes[size]);
            figures[size] = Measure(command, kSizes[size], dialogs, setup);
            if (figures[size] < 0) return false;
        }
        std::printf("%-30s %8.1f ms %8.1f ms  (x%.1f)\n", command.name, figures[0], figures[1],
                    figures[1] / std::max(figures[0], 1e-3));
    }
    return true;
}

}  // namespace bench
