// The record of an Erase Now run: what the result box shows, what Copy puts
// on the clipboard (the plain text), and what Save Report... writes, as
// that text or as JSON Lines, the same objects rivuva-shred --report
// writes. The window keeps the last one until the next run.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <string>
#include <vector>

#include "ui/erase_run.h"

class QWidget;

namespace ui {

class TDialogs;

enum class TReportFormat { kText, kJson };

class TRunReport {
  public:
    TRunReport() = default;
    // summary: the box's first line; details: its lines about the rows.
    TRunReport(const TRunOutcome& outcome, TWipingMethod method, const QString& methodText,
               bool verified, const QString& summary, const QString& details);

    bool IsEmpty() const { return summary_.isEmpty(); }
    const QString& Summary() const { return summary_; }
    // "Method: ...", "Files erased: ...", ... "Time taken: ...".
    QStringList RecordLines() const;
    const QString& Details() const { return details_; }
    // Summary, record and details, one after another.
    QString Text() const;
    // JSON Lines: one object for every entry handled, one for the run.
    std::string Json() const;

    // Writes the report to path; an empty result, or why it failed.
    QString Save(const QString& path, TReportFormat format) const;

  private:
    TRunOutcome outcome_;
    TWipingMethod method_ = wmMilitary;
    QString methodText_;
    bool verified_ = false;
    QString summary_;
    QString details_;
    std::chrono::system_clock::time_point started_;
    std::chrono::system_clock::time_point ended_;
};

// Save Report...: asks where and in which form, writes, and says so when
// writing failed. False when nothing was written.
bool SaveReportAs(TDialogs& dialogs, QWidget* parent, const TRunReport& report);

}  // namespace ui
