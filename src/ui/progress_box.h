// A modal-looking progress box for long work that runs off the user-interface
// thread: the item in hand, its place in the list, its position, the bytes
// done of the total with the rate, the time elapsed (and, for work that can
// tell, the time left), and a Cancel button.
//
// The box never blocks its owner's events itself: the owner decides what is
// locked while the work goes on, so that a close request still reaches it.
// Every setter must be called on the user-interface thread.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include "erase/progress_meter.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

class TProgressBox : public QDialog {
    Q_OBJECT
  public:
    explicit TProgressBox(QWidget* parent);

    // Resets every field, starts the clock and shows the box over its parent.
    void Start();
    // The item of the list in hand: number (from 1) of count.
    void SetItem(int number, int count);
    // In place of the item's number, for work that is no list: what it is
    // doing now.
    void SetNote(const QString& text);
    // The file in hand and its share of the total; bytes of earlier files
    // count as done.
    void SetFile(const QString& path, qint64 size);
    // Bytes that were not known at Start and join the total.
    void AddToTotal(qint64 bytes);
    // Position of the file in hand, 0 to 100.
    void SetPosition(int percent);
    // Position of the item in hand in bytes, for work measured so. An item
    // that turns out larger than its size grows, and the total with it.
    void SetBytes(qint64 done, qint64 size);
    // The work's own estimate of the time it still needs; negative while it
    // cannot tell. Shown from the first call after Start.
    void SetTimeLeft(qint64 seconds);
    // For work measured over all its passes (an erase run): the bar, the
    // pass of the file in hand, the bytes written of all there are to
    // write with the recent rate, and the time left. From the first call
    // after Start, the box shows these figures only.
    void ShowFigures(const erasure::TProgressFigures& figures);
    // After Cancel: the work ends at its next chunk.
    void ShowStopping();
    // Stops the clock and hides the box.
    void Finish();

    QString PathText() const;
    QString ItemText() const;
    QString BytesText() const;
    QString ElapsedText() const;
    // Empty unless SetTimeLeft was called since Start.
    QString TimeLeftText() const;
    // "Pass 3 of 7" for work measured over passes; empty otherwise.
    QString PassText() const;
    int Position() const;
    QPushButton* CancelButton() const { return cancel_; }

  signals:
    // Cancel, Escape or the box's close button.
    void cancelRequested();

  public slots:
    void reject() override;

  private:
    void ShowBytes();
    void ShowElapsed();

    QLabel* path_;
    QLabel* item_;
    QProgressBar* bar_;
    QLabel* pass_;
    QLabel* bytes_;
    QLabel* elapsed_;
    QLabel* left_;
    QPushButton* cancel_;
    QString fullPath_;
    QElapsedTimer clock_;
    QTimer ticker_;
    qint64 total_ = 0;
    qint64 doneBefore_ = 0;  // bytes of the files finished before the one in hand
    qint64 fileSize_ = 0;
    qint64 fileDone_ = 0;  // bytes of the file in hand
    int percent_ = 0;
    bool byFigures_ = false;  // ShowFigures draws the bar and the bytes
};

// "12.5 MiB" and the like.
QString ByteCountText(qint64 bytes);

}  // namespace ui
