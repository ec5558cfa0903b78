// What an Erase Now run covers, counted while the confirmation is open: the
// file and folder rows, the bytes of the file rows, and the files and bytes
// inside the folder rows. Folders are counted on a worker thread until
// they are done or a cap is reached (a row may hold a hundred thousand
// files); the box does not wait for it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "erase/worker.h"
#include "shred/wipe_types.h"

namespace ui {

struct TCensusRow {
    std::string path;  // native bytes
    bool folder = false;
};

struct TCensusLimits {
    int64_t milliseconds = 5000;
    uint64_t files = 1000000;
};

struct TCensusFigures {
    int fileRows = 0;
    int folderRows = 0;
    uint64_t fileRowBytes = 0;
    uint64_t files = 0;  // inside the folder rows, so far
    uint64_t bytes = 0;
    bool counting = true;
    bool capped = false;  // the count stopped at a limit: there are more
};

class TRunCensus : public QObject {
    Q_OBJECT
  public:
    TRunCensus(std::vector<TCensusRow> rows, TWipingMethod method, TCensusLimits limits,
               QObject* parent = nullptr);
    // Stops the count and waits for the worker.
    ~TRunCensus() override;

    void Start();
    // Ends the count at the next entry and waits for the worker: after it
    // the process's current folder is the run's again.
    void Stop();
    TCensusFigures Figures() const;

  signals:
    // From the worker thread, now and then and once at the end.
    void Changed();

  private:
    void Count(const std::stop_token& stop);

    std::vector<TCensusRow> rows_;
    TWipingMethod method_;
    TCensusLimits limits_;
    mutable std::mutex mutex_;
    TCensusFigures figures_;
    erasure::TWorker worker_;  // last: stopped and joined before the rest goes
};

// The lines the confirmation shows beneath its own: the method, the rows,
// what the folders hold (or "counting...", or "more than N files").
QString CensusText(const QString& method, const TCensusFigures& figures);

}  // namespace ui
