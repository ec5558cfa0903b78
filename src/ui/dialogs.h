// Every question the program asks the user and every outside program it
// opens goes through TDialogs, so tests can answer in place of a person.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <string>

#include "ui/run_report.h"

class QWidget;

namespace ui {

// What to do about a settings file that is damaged.
enum class TDamagedSettingsChoice {
    kStartFresh,  // set the damaged file aside and start a fresh one
    kGoOn,        // go on without keeping settings this time
};

// Where Save Report... writes, and in which form.
struct TReportTarget {
    QString path;
    TReportFormat format = TReportFormat::kText;
};

class TRunCensus;

// The confirmation of an Erase Now run: its own two lines, the method, and
// what the run covers, counted while the question is open.
struct TEraseQuestion {
    QString text;        // the two lines
    QString method;      // the method's entry in the selector
    QStringList rows;    // "File: PATH" / "Folder: PATH", for Show Details
    TRunCensus* census;  // started; its figures change while the box is open
};

class TDialogs {
  public:
    virtual ~TDialogs() = default;

    // Open-file dialog, several files at once; nullopt when cancelled.
    virtual std::optional<QStringList> OpenFiles(QWidget* parent) = 0;
    // Folder dialog captioned "Select directory"; nullopt when cancelled.
    virtual std::optional<QString> SelectDirectory(QWidget* parent) = 0;
    // Plain notice: one OK button, no icon, the application title.
    virtual void Information(QWidget* parent, const QString& text) = 0;
    // Yes/No question captioned "Confirm", Yes the default; true for Yes.
    virtual bool Confirm(QWidget* parent, const QString& text) = 0;
    // The same for an Erase Now run, with the run's figures beneath the
    // text as they are counted and the rows behind Show Details.
    virtual bool ConfirmErase(QWidget* parent, const TEraseQuestion& question) = 0;
    // Error box with the error's text and the application title.
    virtual void Error(QWidget* parent, const QString& text) = 0;
    // Whether to stop an erase run that is going on: Yes/No, No the default;
    // true for Yes.
    virtual bool AskStop(QWidget* parent, const QString& text) = 0;
    // The result of an erase run that did not erase everything: a summary
    // and the lines about each row that stays, with the application title.
    virtual void Result(QWidget* parent, const QString& summary, const QString& details) = 0;
    // The result box after every Erase Now run: the summary line, the
    // record, the lines about the rows, and Save Report..., Copy and OK.
    virtual void RunResult(QWidget* parent, const TRunReport& report) = 0;
    // Save Report...'s file dialog: a name and plain text or JSON Lines;
    // nullopt when cancelled.
    virtual std::optional<TReportTarget> AskReportFile(QWidget* parent) = 0;
    // Hands an address to the desktop; false when nothing accepted it.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Pass-phrase prompt for an enciphered settings file; empty when
    // cancelled. The text is returned as UTF-8.
    virtual std::string AskPassword() = 0;
    // A damaged settings file found at start-up: text says which and what
    // is wrong; the answer says whether to start afresh or go on without.
    virtual TDamagedSettingsChoice DamagedSettings(QWidget* parent, const QString& text) = 0;
};

// The real dialogs and message boxes of the desktop.
class TQtDialogs : public TDialogs {
  public:
    std::optional<QStringList> OpenFiles(QWidget* parent) override;
    std::optional<QString> SelectDirectory(QWidget* parent) override;
    void Information(QWidget* parent, const QString& text) override;
    bool Confirm(QWidget* parent, const QString& text) override;
    bool ConfirmErase(QWidget* parent, const TEraseQuestion& question) override;
    void Error(QWidget* parent, const QString& text) override;
    bool AskStop(QWidget* parent, const QString& text) override;
    void Result(QWidget* parent, const QString& summary, const QString& details) override;
    void RunResult(QWidget* parent, const TRunReport& report) override;
    std::optional<TReportTarget> AskReportFile(QWidget* parent) override;
    bool OpenUrl(const QUrl& url) override;
    std::string AskPassword() override;
    TDamagedSettingsChoice DamagedSettings(QWidget* parent, const QString& text) override;
};

// The open-file dialog of Add Files. Like the platform's, it takes a typed
// name of a file that does not exist (the run passes such a row over).
class TOpenFilesDialog : public QFileDialog {
    Q_OBJECT
  public:
    explicit TOpenFilesDialog(QWidget* parent);

  public slots:
    void accept() override;
};

// The website command and the mail link. Every error on the way is
// swallowed: nothing is reported when no browser or mail program answers.
void OpenWebsite(TDialogs& dialogs);
void OpenMailLink(TDialogs& dialogs, const QString& target);

}  // namespace ui
