// The progress of an erase run as one figure: the bytes its methods write
// over all their passes (a file's size times its passes), measured by the
// erase layer's meter (erasure::TProgressMeter) and drawn in the progress
// box. The engine reports from the run's worker thread; what it says
// crosses to the window's thread in order, no oftener than the box can
// show it.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

#include "erase/progress_meter.h"
#include "shred/wipe_types.h"

namespace ui {

class TProgressBox;

class TRunProgress : public QObject {
    Q_OBJECT
  public:
    // box must outlive this. passes: how often the run's method writes
    // every byte.
    TRunProgress(TProgressBox& box, int32_t passes, QObject* parent = nullptr);

    // On the window's thread, in the order the run reports them.
    // The listed files' bytes, known when the run starts.
    void AddFiles(qint64 bytes);
    // A file begins; addsToTotal: its bytes were not among the listed ones.
    void BeginFile(const QString& path, qint64 size, bool addsToTotal);

    // The run is over: what waited to be drawn is drawn now.
    void Flush();

    // On the worker thread: the engine's bytes of the file in hand. Sent on
    // at the start and end of every pass and otherwise at most every
    // kSendMs.
    void Wrote(int32_t pass, int32_t passes, int64_t done, int64_t size);

    erasure::TProgressFigures Figures() const { return meter_.Figures(); }

    static constexpr int64_t kSendMs = 50;
    static constexpr int kDrawMs = 200;

  private:
    void Apply(int32_t pass, int32_t passes, int64_t done, int64_t size);
    // Draws at once unless it drew less than kDrawMs ago; then once that
    // time is over, so the last figures are always shown.
    void Draw();
    void DrawNow();

    TProgressBox& box_;
    int32_t passes_;
    erasure::TProgressMeter meter_;
    QTimer drawPause_;
    bool drawWaiting_ = false;
    // Worker thread only.
    int32_t lastPass_ = 0;
    int64_t lastSentMs_ = 0;
};

}  // namespace ui
