// The main window: the erase list with its commands, the Erase Now run, the
// method selector and its persistence in options.dat.
#pragma once

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shred/free_space.h"
#include "shred/methods.h"
#include "shred/wipe_types.h"
#include "ui/erase_list.h"
#include "ui/erase_run.h"
#include "ui/run_census.h"
#include "ui/run_report.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QTextBrowser;
class QToolButton;

namespace store {
class TQxRegister;
}

namespace ui {

class TDesignArea;
class TDialogs;
class TProgressBox;

// The free-space wipe as the window calls it.
using TFreeSpaceWipe =
    std::function<bool(const std::string& folder, const shred::TFreeSpaceOptions& options,
                       shred::TFreeSpaceReport& report)>;

struct TWipeFormSetup {
    // Empty: looked up afresh at every load and save, next to the
    // executable and then in the user's configuration folder
    // (FindSettingsFile).
    QString settingsPath;
    // Empty: the shredding engine's dispatch.
    TWipeDispatch dispatch;
    // Files erased at once in a run. Empty: as many as the storage takes
    // with the engine's dispatch, and one at a time with a dispatch given
    // above, which need not be safe to call from several threads.
    std::optional<uint32_t> jobs;
    // Empty: the shredding engine's free-space wipe.
    TFreeSpaceWipe freeSpaceWipe;
    // The font's dots per inch the layout scales by; 0: the screen's.
    qreal fontDpi = 0;
    // The screen area the window must fit in; empty: the screen's available
    // area.
    QRect availableArea;
    // How long and how far the confirmation counts what the folders hold.
    TCensusLimits censusLimits;
};

class TfrmWipe : public QMainWindow {
    Q_OBJECT
  public:
    // The frame assumed until a window manager has drawn one.
    static constexpr int kAssumedBorder = 4;
    static constexpr int kAssumedTitleBar = 32;

    // dialogs must outlive the window. Loads the method choice before the
    // window is first shown; a store error is shown in an error box.
    explicit TfrmWipe(TDialogs& dialogs, TWipeFormSetup setup = {}, QWidget* parent = nullptr);
    ~TfrmWipe() override;

    // The per-file dispatch with the window's method flags and handlers.
    bool WipeFile(const std::string& path);
    // Called on the thread that runs the engine; what they show reaches the
    // window through its event queue.
    void WipeProgress(int32_t position, bool& cancel);
    void PassProgress(int32_t passesDone, int32_t passesTotal, bool& cancel);

    // True from the confirmation of Erase Now until its result was shown.
    bool IsErasing() const { return running_ == TRunKind::kErase; }
    // True from the confirmation of Wipe Free Space until its result was
    // shown.
    bool IsWipingFreeSpace() const { return running_ == TRunKind::kFreeSpace; }
    // The box that shows a run's progress (either kind); its Cancel
    // requests the run's stop.
    TProgressBox* ProgressBox() const { return progressBox_; }

    const TMethodFlags& MethodFlags() const { return flags_; }
    // The record of the last erase run; empty before the first.
    const TRunReport& LastReport() const { return lastReport_; }
    // The help window once Help > Contents was chosen; null before.
    QWidget* HelpWindow() const { return helpWindow_; }
    // Whether every file a run erases is read back and compared afterwards.
    bool VerifyAfterErasing() const { return verify_; }
    TEraseList& EraseList() { return list_; }
    // The settings file the next load or save uses; empty when there is none.
    std::string SettingsPath() const;
    int SelectedCount() const;

    // Lists paths given on the command line or by a second start (absolute,
    // native bytes), kind from the disk, and brings the window forward.
    // During a run they wait until it is over.
    void ListPathsFromOutside(const std::vector<std::string>& paths);

    // The members below keep their inherited names: they are the window's
    // contract (object names that tests and tools find them by). What each
    // one is:
    //
    //   ActaddURL / ActaddURLExecute          Add Files: picks files to list
    //   actAddFiles / actAddFilesExecute      Add Folder: picks a folder to list
    //   actDelSelected / SetOutputFolder1Click
    //                                         Delete Listing: takes the selected
    //                                         rows off the list (Delete key)
    //   actDelunselected / OpenOutputFolder1Click
    //                                         Delete Unselected: keeps only the
    //                                         selected rows
    //   actDelall / DeleteAll1Click           Delete All Listing: empties the list
    //   ActConvert / ActConvertExecute        Erase Now: erases every listed row
    //   Order1 / Order1Click                  Website...: opens the web site
    //   About1 / About1Click                  About...: the about box
    //   Close1 / Close1Click                  Close: closes the window
    //   AdvGlowButton2                        toolbar button for Add Files
    //   AdvGlowButton3                        toolbar button for Add Folder
    //   AdvGlowButton1                        toolbar button for Delete Listing,
    //                                         with PopupMenu on its arrow
    //   AdvGlowButton5                        toolbar button for Website
    //   AdvGlowButton4                        toolbar button for About
    //   pelToolbar                            the panel holding those buttons
    //   gvConvert                             the list of rows to erase
    //   lbl1                                  the caption of the method box
    //   completeaction / completeactionChange the method box
    //   RzBitBtn1                             the Erase Now button
    //   mnuFile, Help1                        the Files and Help menus
    //   PopupMenu                             the list's context menu
    //   pgbDelete                             progress state, never shown

    // Commands.
    QAction* ActaddURL;
    QAction* actAddFiles;
    QAction* actDelSelected;
    QAction* actDelunselected;
    QAction* actDelall;
    QAction* ActConvert;
    QAction* actVerify;  // checkable
    QAction* actWipeFreeSpace;
    QAction* Order1;
    QAction* About1;
    QAction* Close1;
    QAction* actHelpContents;  // F1
    QAction* actSelectAll;     // Ctrl+A, wherever the focus is in the window
    QAction* actLastReport;    // the last run's result box again

    // Visible controls.
    QWidget* pelToolbar;
    QToolButton* AdvGlowButton2;
    QToolButton* AdvGlowButton3;
    QToolButton* AdvGlowButton1;
    QToolButton* AdvGlowButton5;
    QToolButton* AdvGlowButton4;
    QTableView* gvConvert;
    QLabel* lbl1;
    QComboBox* completeaction;
    QPushButton* RzBitBtn1;
    QMenu* mnuFile;
    QMenu* Help1;
    QMenu* PopupMenu;
    // State only, never shown: the position the progress handlers write.
    QProgressBar* pgbDelete;

  public slots:
    void ActaddURLExecute();
    void actAddFilesExecute();
    void SetOutputFolder1Click();
    void OpenOutputFolder1Click();
    void DeleteAll1Click();
    void ActConvertExecute();
    void actWipeFreeSpaceExecute();
    void Order1Click();
    void About1Click();
    void Close1Click();
    // Help > Contents (F1): the help page in a window of its own.
    void HelpContentsClick();
    void completeactionChange();
    void actVerifyChange(bool checked);
    // Runs every update handler; the window calls it whenever the list or
    // the selection changes and before an action executes.
    void UpdateActions();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateActions();
    void CreateToolbar(TDesignArea* client);
    void CreateGrid(TDesignArea* client);
    void CreateMethodSelector(TDesignArea* client);
    void CreateMenus(qreal scale);
    void NameControls();
    void FitToScreen(QRect available);
    QRect AvailableArea() const;
    void Bind(QAction* action, void (TfrmWipe::*handler)());
    void UpdateEraseButton();

    void FormCreate();
    void FormClose();
    void LoadOptions();
    void SaveOptions();
    // Loads the settings and reports a file that cannot be used once, with
    // its path; for a damaged file, offers to set it aside and start afresh.
    // False after an error.
    bool LoadSettingsAtStart();
    void OfferFreshSettings(const std::string& path, const QString& error);
    // Runs a load or save; a store error is shown in an error box with its
    // text and the application title. False after an error.
    bool ShowingStoreErrors(void (TfrmWipe::*routine)());
    void OpenSettings(store::TQxRegister& settings, const std::string& path);
    void ApplyStoredMethod(int32_t value);
    int32_t StoredMethod() const;
    // The method of the set flag (the default when none is set).
    const shred::TMethod& ChosenMethod() const;
    void ShowSelectedMethod();
    void ShowVerify();

    void actDelSelectedUpdate();
    void actDelunselectedUpdate();
    void actDelallUpdate();
    void ActConvertUpdate();
    std::vector<bool> SelectedRows() const;
    // keptSelected: whether the rows that stay were all selected (else none).
    void DeleteRows(const std::vector<bool>& doomed, bool keptSelected);
    // Runs change, which returns the rows to select afterwards, with the
    // selection cleared.
    void WithSelectionLetGo(const std::function<std::vector<bool>()>& change);
    void gvConvertHeaderClick(int column);
    void gvConvertClick(const QModelIndex& index);

    // The two kinds of run: each locks the window and every command, the
    // other kind included, until its result was shown.
    enum class TRunKind { kNone, kErase, kFreeSpace };
    bool Busy() const { return running_ != TRunKind::kNone; }
    // worker: the run's, whose stop request Cancel sets; it must stay until
    // EndRun.
    TProgressBox& BeginRun(TRunKind kind, erasure::TWorker& worker);
    // Hides the box; then takes the outcome (showing it, unless the
    // application is quitting) and closes the window if a close waited for
    // the run.
    void EndRun(bool quitting, const std::function<void(bool show)>& takeOutcome);
    // The window's cancel request: the stop request of the run in hand.
    bool FCancelled() const;

    // The confirmation with what the run covers; true for Yes.
    bool ConfirmErase();
    // The run's record, kept as the last report, and shown in the result
    // box when show.
    void ShowRecord(const TRunOutcome& outcome, const QString& summary, const QString& details,
                    bool show);
    void actLastReportExecute();
    // The erase run and what it leaves behind.
    void RunErase();
    void ReportProgress(int32_t position, int percent);
    void ShowProgress(int position, int percent);
    void CancelRun();
    void AskToStopForClose();
    void FollowLeftovers(const TRunOutcome& outcome);
    void ShowOutcome(const TRunOutcome& outcome, bool show);
    void SelectRowsLeft(const TRunOutcome& outcome);

    // The free-space wipe of one folder's file system.
    void RunFreeSpace(const QString& folder);
    void ShowFreeSpaceProgress(const shred::TFreeSpaceProgress& progress);
    void ShowFreeSpaceOutcome(const QString& folder, bool completed,
                              const shred::TFreeSpaceReport& report);

    void CentreOnScreen();

    void ListWaitingPaths();

    TDialogs& dialogs_;
    TEraseList list_;
    TEraseSelection* selection_ = nullptr;  // gvConvert's, owned by it
    TMethodFlags flags_;
    bool verify_ = false;
    // Files in flight in a run (erasure::TEraseOptions::jobs); before
    // dispatch_, which takes the setup's dispatch away.
    uint32_t jobs_ = 1;
    TWipeDispatch dispatch_;
    TFreeSpaceWipe freeSpaceWipe_;
    std::string settingsPath_;  // empty: looked up
    // The choices as loaded: close writes the settings only when one of
    // them changed. After a file that could not be used, nothing is written.
    int32_t loadedMethod_ = 0;
    bool loadedVerify_ = false;
    bool keepSettings_ = true;
    // The worker of the run in hand, from BeginRun to EndRun: Cancel (and a
    // confirmed close) sets its stop request on this thread; the engine
    // polls it on the worker's before every chunk.
    erasure::TWorker* worker_ = nullptr;
    std::atomic<int> lastPosition_ = -1;  // what the handlers last sent
    TProgressBox* progressBox_ = nullptr;
    bool saving_ = false;
    TRunKind running_ = TRunKind::kNone;
    bool askingToStop_ = false;
    bool actionUpdatesHeld_ = false;
    bool closeWaiting_ = false;
    // 0 before the first show, 1 centred without a frame, 2 centred again
    // once the window manager had framed the window.
    int centring_ = 0;
    std::vector<std::string> waitingPaths_;  // arrived during a run
    bool confirming_ = false;                // Erase Now's question is open
    QRect availableArea_;                    // empty: the screen's
    TCensusLimits censusLimits_;
    TRunReport lastReport_;
    QWidget* helpWindow_ = nullptr;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace ui
