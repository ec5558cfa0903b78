// Answers the program's dialogs in place of a person and records every
// question and message.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/dialogs.h"
#include "ui/run_census.h"

namespace ui::testing {

// Each answer comes from a field set before the run, and each question or message is appended to a
// record list.
class TFakeDialogs : public TDialogs {
  public:
    // Answers, taken front first; an empty queue means "cancel".
    std::deque<std::optional<QStringList>> fileAnswers;
    // Follows the same queue rules as fileAnswers.
    std::deque<std::optional<QString>> folderAnswers;
    // Serves as the answer for both Confirm and ConfirmErase.
    bool confirmAnswer = true;
    // The answer to AskStop when the window is closed during a run.
    bool stopAnswer = true;
    bool openUrlResult = true;
    // When set, OpenUrl records the URL and then throws.
    bool openUrlThrows = false;
    std::string password;
    TDamagedSettingsChoice damagedAnswer = TDamagedSettingsChoice::kGoOn;

    // What the program showed or asked.
    QStringList informations;
    QStringList confirmations;
    QStringList errors;
    QStringList stopQuestions;
    // One result box: its summary and its detail text.
    struct TResult {
        QString summary;
        QString details;
    };
    std::vector<TResult> results;
    // Every run's report as the result box got it; with saveReports, the
    // box's Save Report... is chosen once for each, answered from
    // reportTargets.
    std::vector<TRunReport> reports;
    bool saveReports = false;
    std::deque<std::optional<TReportTarget>> reportTargets;
    std::vector<QUrl> openedUrls;
    int passwordQuestions = 0;
    QStringList damagedSettings;

    // Each call consumes one queued answer.
    std::optional<QStringList> OpenFiles(QWidget*) override { return Take(fileAnswers); }
    std::optional<QString> SelectDirectory(QWidget*) override { return Take(folderAnswers); }
    void Information(QWidget*, const QString& text) override { informations << text; }
    bool Confirm(QWidget*, const QString& text) override {
        confirmations << text;
        return confirmAnswer;
    }
    // An Erase Now confirmation: the figures as the box opens, and once the
    // count is over (when waitForCount).
    bool waitForCount = false;
    // Runs while the question is open.
    std::function<void()> duringConfirm;
    struct TEraseConfirmation {
        QString method;
        QStringList rows;
        QString figuresAtOnce;
        QString figuresCounted;
        TCensusFigures counted;
    };
    std::vector<TEraseConfirmation> eraseConfirmations;
    // Records the question text and runs duringConfirm while the question is "open". It then
    // captures the census figures, and may wait for the count before capturing them again.
    bool ConfirmErase(QWidget*, const TEraseQuestion& question) override {
        confirmations << question.text;
        if (duringConfirm) duringConfirm();
        TEraseConfirmation seen{question.method,
                                question.rows,
                                CensusText(question.method, question.census->Figures()),
                                {},
                                {}};
        if (waitForCount) {
            QElapsedTimer clock;
            clock.start();
            // Pumps events in 10 ms slices until the count ends. The 20000 ms cap keeps a count
            // that never ends from hanging the test; in that case figuresCounted may still show
            // counting.
            while (question.census->Figures().counting && clock.elapsed() < 20000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }
        seen.counted = question.census->Figures();
        seen.figuresCounted = CensusText(question.method, seen.counted);
        eraseConfirmations.push_back(seen);
        return confirmAnswer;
    }
    void Error(QWidget*, const QString& text) override { errors << text; }
    bool AskStop(QWidget*, const QString& text) override {
        stopQuestions << text;
        return stopAnswer;
    }
    void Result(QWidget*, const QString& summary, const QString& details) override {
        results.push_back({summary, details});
    }
    // Records the report both as summary and details and in full. With saveReports set,
    // SaveReportAs gets this object, so a file prompt takes the next reportTargets answer.
    void RunResult(QWidget* parent, const TRunReport& report) override {
        results.push_back({report.Summary(), report.Details()});
        reports.push_back(report);
        if (saveReports) SaveReportAs(*this, parent, report);
    }
    std::optional<TReportTarget> AskReportFile(QWidget*) override { return Take(reportTargets); }
    bool OpenUrl(const QUrl& url) override {
        openedUrls.push_back(url);
        // The URL is recorded before the throw, so a test can still see what was opened.
        if (openUrlThrows) throw std::runtime_error("no browser");
        return openUrlResult;
    }
    std::string AskPassword() override {
        ++passwordQuestions;
        return password;
    }
    TDamagedSettingsChoice DamagedSettings(QWidget*, const QString& text) override {
        damagedSettings << text;
        return damagedAnswer;
    }

  private:
    // An empty queue and a nullopt at the front both mean cancel. A nullopt is consumed, so
    // {nullopt, x} cancels once and then answers x.
    template <typename T>
    static std::optional<T> Take(std::deque<std::optional<T>>& answers) {
        if (answers.empty() || !answers.front()) {
            if (!answers.empty()) answers.pop_front();
            return std::nullopt;
        }
        T answer = *answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace ui::testing
