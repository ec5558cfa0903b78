/*
 * Draws the progress of long work in a dialog. Bytes are tracked in one of two ways. The box can
 * sum them itself, from SetFile, SetPosition and SetBytes: finished files plus the share done of
 * the file in hand. Or, once ShowFigures is called, the figures it receives own the bar and the
 * byte line. A one-second ticker keeps the elapsed time and rate moving between reports. Start
 * must come first, since it resets the counters and starts the clock.
 */
#include "ui/progress_box.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "shred/report_text.h"
#include "ui/texts.h"

namespace ui {

namespace {

constexpr int kPathWidth = 420;

// Hours are neither padded nor capped: 3,725,000 ms is 3,725 s, shown as 1:02:05.
QString ClockText(qint64 ms) {
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString ByteCountText(qint64 bytes) {
    // Counts under 1024 are shown as whole bytes; larger ones are scaled and shown with one
    // decimal and the unit the scaling picks.
    if (bytes < 1024) return QCoreApplication::translate("ui::TProgressBox", "%1 bytes").arg(bytes);
    const shred::TScaledBytes scaled = shred::ScaleBytes(static_cast<uint64_t>(bytes), 4);
    return QStringLiteral("%1 %2").arg(scaled.value, 0, 'f', 1).arg(QLatin1String(scaled.unit));
}

// The window hints keep only a title and a close button; the close button, like Escape, ends in
// reject.
TProgressBox::TProgressBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("ProgressBox"));
    setWindowTitle(kApplicationTitle);
    auto* column = new QVBoxLayout(this);
    path_ = new QLabel(this);
    path_->setObjectName(QStringLiteral("Path"));
    // A fixed width keeps the box from resizing as paths change; SetFile elides paths to this same
    // width.
    path_->setFixedWidth(kPathWidth);
    item_ = new QLabel(this);
    item_->setObjectName(QStringLiteral("Item"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("Position"));
    bar_->setRange(0, 100);
    pass_ = new QLabel(this);
    pass_->setObjectName(QStringLiteral("Pass"));
    pass_->hide();
    bytes_ = new QLabel(this);
    bytes_->setObjectName(QStringLiteral("Bytes"));
    elapsed_ = new QLabel(this);
    elapsed_->setObjectName(QStringLiteral("Elapsed"));
    left_ = new QLabel(this);
    left_->setObjectName(QStringLiteral("TimeLeft"));
    left_->hide();
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName(tr("Cancel"));
    column->addWidget(path_);
    column->addWidget(item_);
    column->addWidget(bar_);
    column->addWidget(pass_);
    column->addWidget(bytes_);
    column->addWidget(elapsed_);
    column->addWidget(left_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    column->addLayout(buttons);
    // The box takes its layout's size, so showing or hiding a line resizes it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(cancel_, &QPushButton::clicked, this, &TProgressBox::reject);
    ticker_.setInterval(1000);
    // Between progress reports the elapsed time and the rate still move once a second.
    connect(&ticker_, &QTimer::timeout, this, [this] {
        ShowElapsed();
        ShowBytes();
    });
}

void TProgressBox::Start() {
    // An empty fullPath_ tells the first SetFile that there is no earlier file to add to
    // doneBefore_.
    total_ = doneBefore_ = fileSize_ = fileDone_ = 0;
    percent_ = 0;
    byFigures_ = false;
    pass_->clear();
    pass_->hide();
    fullPath_.clear();
    path_->clear();
    item_->clear();
    left_->clear();
    left_->hide();
    bar_->setValue(0);
    cancel_->setEnabled(true);
    cancel_->setText(tr("Cancel"));
    clock_.start();
    ticker_.start();
    ShowBytes();
    ShowElapsed();
    show();
    raise();
    activateWindow();
}

void TProgressBox::SetItem(int number, int count) {
    item_->setText(tr("Item %1 of %2").arg(number).arg(count));
}

void TProgressBox::SetNote(const QString& text) {
    item_->setText(text);
}

void TProgressBox::SetFile(const QString& path, qint64 size) {
    // The file left behind counts in full as done, whatever share of it was reported. After files
    // of 100 and 50 bytes, the third SetFile leaves doneBefore_ at 150.
    if (!fullPath_.isEmpty()) doneBefore_ += fileSize_;
    fullPath_ = path;
    fileSize_ = size;
    fileDone_ = 0;
    percent_ = 0;
    path_->setText(path_->fontMetrics().elidedText(path, Qt::ElideMiddle, kPathWidth));
    path_->setToolTip(path);
    // Under figures the path still changes, but the bar and byte line stay as ShowFigures drew
    // them.
    if (byFigures_) return;
    bar_->setValue(0);
    ShowBytes();
}

void TProgressBox::AddToTotal(qint64 bytes) {
    total_ += bytes;
    ShowBytes();
}

// The clock is shown afresh with every new position too, so that it always
// agrees with the rate beside it.
void TProgressBox::SetPosition(int percent) {
    if (byFigures_) return;
    percent_ = qBound(0, percent, 100);
    // Example: a 2000-byte file at 37 percent counts 740 bytes as done.
    fileDone_ = fileSize_ * percent_ / 100;
    bar_->setValue(percent_);
    ShowBytes();
    ShowElapsed();
}

void TProgressBox::SetBytes(qint64 done, qint64 size) {
    done = qMax<qint64>(done, 0);
    size = qMax(size, done);
    // The total follows the file's size. With fileSize_ at 1000, SetBytes(1500, 1200) raises size
    // to 1500 and the total by 500.
    total_ += size - fileSize_;
    fileSize_ = size;
    fileDone_ = done;
    // size is at least done, so the percent stays at or below 100; a zero size gives 0.
    percent_ = size > 0 ? static_cast<int>(done * 100 / size) : 0;
    bar_->setValue(percent_);
    ShowBytes();
    ShowElapsed();
}

void TProgressBox::SetTimeLeft(qint64 seconds) {
    left_->setText(seconds < 0 ? tr("Time left: not known yet")
                               : tr("Time left: %1").arg(ClockText(seconds * 1000)));
    left_->show();
}

void TProgressBox::ShowFigures(const erasure::TProgressFigures& figures) {
    byFigures_ = true;
    bar_->setValue(qBound(0, figures.percent, 100));
    // The pass line appears only for a pass above zero, and then stays shown until Start hides it.
    if (figures.pass > 0) {
        pass_->setText(tr("Pass %1 of %2").arg(figures.pass).arg(figures.passes));
        pass_->show();
    }
    QString text =
        tr("%1 of %2 written")
            .arg(ByteCountText(qint64(figures.done)), ByteCountText(qint64(figures.total)));
    if (figures.bytesPerSecond > 0) {
        text += tr(" at %1/s").arg(ByteCountText(qint64(figures.bytesPerSecond)));
    }
    bytes_->setText(text);
    SetTimeLeft(figures.secondsLeft);
    ShowElapsed();
}

void TProgressBox::ShowStopping() {
    // With Cancel disabled, reject no longer emits, so further Escape or close requests are
    // ignored.
    cancel_->setEnabled(false);
    cancel_->setText(tr("Stopping..."));
}

void TProgressBox::Finish() {
    ticker_.stop();
    hide();
}

void TProgressBox::reject() {
    // The box goes away when the work has ended, not before.
    if (cancel_->isEnabled()) emit cancelRequested();
}

void TProgressBox::ShowBytes() {
    if (byFigures_) return;
    const qint64 done = doneBefore_ + fileDone_;
    const qint64 ms = clock_.isValid() ? clock_.elapsed() : 0;
    QString text = QStringLiteral("%1 of %2").arg(ByteCountText(done), ByteCountText(total_));
    // The rate waits for a full second, then scales bytes per elapsed millisecond to a second:
    // 5,000,000 bytes in 2500 ms gives 2,000,000 bytes/s.
    if (ms >= 1000) {
        text += QStringLiteral(" at %1/s").arg(ByteCountText(done * 1000 / ms));
    }
    bytes_->setText(text);
}

void TProgressBox::ShowElapsed() {
    elapsed_->setText(
        tr("Time elapsed: %1").arg(ClockText(clock_.isValid() ? clock_.elapsed() : 0)));
}

// The full path, not the elided text the label shows.
QString TProgressBox::PathText() const {
    return fullPath_;
}
QString TProgressBox::ItemText() const {
    return item_->text();
}
QString TProgressBox::BytesText() const {
    return bytes_->text();
}
QString TProgressBox::ElapsedText() const {
    return elapsed_->text();
}
QString TProgressBox::TimeLeftText() const {
    // A hidden label means no estimate since Start, so its stale text is not returned.
    return left_->isHidden() ? QString() : left_->text();
}
QString TProgressBox::PassText() const {
    return pass_->isHidden() ? QString() : pass_->text();
}
int TProgressBox::Position() const {
    return bar_->value();
}

}  // namespace ui
