// The erase layer's progress meter behind a header of the window's own: the
// files that draw progress see plain figures and no engine header.
#pragma once

#include <cstdint>
#include <memory>

namespace ui {

// The meter's figures (erase's TProgressFigures), field for field.
struct TRunFigures {
    uint64_t done = 0;
    uint64_t total = 0;
    int32_t percent = 0;
    int32_t pass = 0;
    int32_t passes = 0;
    uint64_t bytesPerSecond = 0;
    int64_t secondsLeft = -1;
};

// erase's TProgressMeter: see there for every operation.
class TRunMeter {
  public:
    TRunMeter();
    ~TRunMeter();
    TRunMeter(const TRunMeter&) = delete;
    TRunMeter& operator=(const TRunMeter&) = delete;

    void AddToTotal(uint64_t bytes);
    void BeginFile(uint64_t size, int32_t passes, bool addsToTotal);
    void Wrote(int32_t pass, int32_t passes, int64_t done, int64_t size);
    void EndFile();
    TRunFigures Figures() const;
    bool Due(int64_t intervalMs);

  private:
    struct TState;
    std::unique_ptr<TState> state_;
};

}  // namespace ui
