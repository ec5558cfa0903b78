/*
 * Carries an erase run's progress from the working thread to the box. Wrote thins the chunk
 * reports and queues them onto this object's thread, where Apply feeds the meter. Draw passes the
 * meter's figures to the box at most once per kDrawMs, holding a late change until the pause ends;
 * Flush draws any change still held.
 */
#include "ui/run_progress.h"

#include <algorithm>

#include "erase/progress_meter.h"
#include "ui/progress_box.h"

namespace ui {

TRunProgress::TRunProgress(TProgressBox& box, int32_t passes, QObject* parent)
    : QObject(parent), box_(box), passes_(passes) {
    drawPause_.setSingleShot(true);
    drawPause_.setInterval(kDrawMs);
    connect(&drawPause_, &QTimer::timeout, this, [this] {
        if (drawWaiting_) DrawNow();
    });
    // Drawing at once puts the box in figures mode before any file starts.
    DrawNow();
}

void TRunProgress::AddFiles(qint64 bytes) {
    // Each pass writes the whole file, so 10 MB under 3 passes adds 30 MB; a negative size counts
    // as 0.
    meter_.AddToTotal(static_cast<uint64_t>(std::max<qint64>(bytes, 0)) *
                      static_cast<uint64_t>(passes_));
    Draw();
}

void TRunProgress::BeginFile(const QString& path, qint64 size, bool addsToTotal) {
    meter_.BeginFile(static_cast<uint64_t>(std::max<qint64>(size, 0)), passes_, addsToTotal);
    box_.SetFile(path, size);
    Draw();
}

// A queued call per chunk would flood the window's thread with a fast disk;
// the ends of passes always go, so "pass k of n" is never skipped.
void TRunProgress::Wrote(int32_t pass, int32_t passes, int64_t done, int64_t size) {
    const int64_t now = erasure::SteadyMilliseconds();
    const bool edge = pass != lastPass_ || done == 0 || done >= size;
    // A report that is not at a pass edge is dropped when it comes within kSendMs of the last one
    // sent.
    if (!edge && now - lastSentMs_ < kSendMs) return;
    lastPass_ = pass;
    lastSentMs_ = now;
    QMetaObject::invokeMethod(
        this, [this, pass, passes, done, size] { Apply(pass, passes, done, size); },
        Qt::QueuedConnection);
}

void TRunProgress::Apply(int32_t pass, int32_t passes, int64_t done, int64_t size) {
    meter_.Wrote(pass, passes, done, size);
    Draw();
}

void TRunProgress::Flush() {
    if (drawWaiting_) DrawNow();
}

void TRunProgress::Draw() {
    if (drawPause_.isActive()) {
        drawWaiting_ = true;
        return;
    }
    DrawNow();
}

void TRunProgress::DrawNow() {
    drawWaiting_ = false;
    box_.ShowFigures(meter_.Figures());
    // Restarting the pause makes any Draw within kDrawMs wait for the timeout.
    drawPause_.start();
}

}  // namespace ui
