// Answers the program's dialogs in place of a person and records every
// question and message.
#pragma once

#include <QStringList>
#include <QUrl>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/dialogs.h"

namespace ui::testing {

class TFakeDialogs : public TDialogs {
  public:
    // Answers, taken front first; an empty queue means "cancel".
    std::deque<std::optional<QStringList>> fileAnswers;
    std::deque<std::optional<QString>> folderAnswers;
    bool confirmAnswer = true;
    bool stopAnswer = true;
    bool openUrlResult = true;
    bool openUrlThrows = false;
    std::string password;
    TDamagedSettingsChoice damagedAnswer = TDamagedSettingsChoice::kGoOn;

    // What the program showed or asked.
    QStringList informations;
    QStringList confirmations;
    QStringList errors;
    QStringList stopQuestions;
    struct TResult {
        QString summary;
        QString details;
    };
    std::vector<TResult> results;
    std::vector<QUrl> openedUrls;
    int passwordQuestions = 0;
    QStringList damagedSettings;

    std::optional<QStringList> OpenFiles(QWidget*) override { return Take(fileAnswers); }
    std::optional<QString> SelectDirectory(QWidget*) override { return Take(folderAnswers); }
    void Information(QWidget*, const QString& text) override { informations << text; }
    bool Confirm(QWidget*, const QString& text) override {
        confirmations << text;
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
    bool OpenUrl(const QUrl& url) override {
        openedUrls.push_back(url);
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
