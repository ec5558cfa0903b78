/*
 * Forwards each call to an erasure::TProgressMeter held behind a pointer, so the header includes
 * no engine header.
 */
#include "ui/run_meter.h"

#include "erase/progress_meter.h"

namespace ui {

struct TRunMeter::TState {
    erasure::TProgressMeter meter;
};

TRunMeter::TRunMeter() : state_(std::make_unique<TState>()) {}
TRunMeter::~TRunMeter() = default;

void TRunMeter::AddToTotal(uint64_t bytes) {
    state_->meter.AddToTotal(bytes);
}

void TRunMeter::BeginFile(uint64_t size, int32_t passes, bool addsToTotal) {
    state_->meter.BeginFile(size, passes, addsToTotal);
}

void TRunMeter::Wrote(int32_t pass, int32_t passes, int64_t done, int64_t size) {
    state_->meter.Wrote(pass, passes, done, size);
}

void TRunMeter::EndFile() {
    state_->meter.EndFile();
}

TRunFigures TRunMeter::Figures() const {
    const erasure::TProgressFigures figures = state_->meter.Figures();
    // The fields are taken in TRunFigures' declaration order; reordering either struct would mix
    // them up.
    return {figures.done,   figures.total,          figures.percent,    figures.pass,
            figures.passes, figures.bytesPerSecond, figures.secondsLeft};
}

bool TRunMeter::Due(int64_t intervalMs) {
    return state_->meter.Due(intervalMs);
}

}  // namespace ui
