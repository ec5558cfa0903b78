#include "ui/wipe_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTableView>
#include <QThread>
#include <exception>

#include "platform/attributes.h"
#include "platform/runtime.h"
#include "shred/dispatch.h"
#include "store/qx_register.h"
#include "ui/about_form.h"
#include "ui/dialogs.h"
#include "ui/pictures.h"
#include "ui/settings_path.h"
#include "ui/texts.h"

namespace ui {

TfrmWipe::TfrmWipe(TDialogs& dialogs, TWipeFormSetup setup, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      dispatch_(
          setup.dispatch
              ? std::move(setup.dispatch)
              : TWipeDispatch([](const TMethodFlags& flags, const std::string& path,
                                 const TWipeProgressEvent& onWipe, const TPassProgressEvent& onPass,
                                 const TWipeOptions& options, TWipeReport& report) {
                    return shred::WipeFile(flags, path, onWipe, onPass, options, report);
                })),
      settingsPath_(NativePath(setup.settingsPath)) {
    setObjectName(QStringLiteral("frmWipe"));
    setWindowTitle(kApplicationTitle);
    setWindowIcon(ProgramIcon());
    setFont(ProgramFont());

    auto* client = new QWidget(this);
    client->setFixedSize(720, 564);
    setCentralWidget(client);
    CreateActions();
    CreateMenus();
    CreateToolbar(client);
    CreateGrid(client);
    CreateMethodSelector(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(&list_, &QAbstractItemModel::rowsInserted, this, &TfrmWipe::UpdateActions);
    connect(&list_, &QAbstractItemModel::rowsRemoved, this, &TfrmWipe::UpdateActions);
    connect(&list_, &QAbstractItemModel::modelReset, this, &TfrmWipe::UpdateActions);
    connect(gvConvert->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmWipe::UpdateActions);
    UpdateActions();
    setAcceptDrops(true);

    // The store's copies let pending events run while the settings are
    // loaded or saved; user input waits, so nothing can start meanwhile. The
    // engine runs on a worker thread during an erase run, and events are
    // this thread's alone: there the hooks do nothing.
    const platform::PumpHook pump = [] {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
    platform::SetPaintPumpHook(pump);
    platform::SetMessagePumpHook(pump);

    FormCreate();
}

TfrmWipe::~TfrmWipe() {
    platform::SetPaintPumpHook(nullptr);
    platform::SetMessagePumpHook(nullptr);
}

// --- Erase list commands -------------------------------------------------

void TfrmWipe::ActaddURLExecute() {
    const std::optional<QStringList> files = dialogs_.OpenFiles(this);
    if (!files) return;
    list_.AddPaths(*files, kFileType);
}

void TfrmWipe::actAddFilesExecute() {
    const std::optional<QString> folder = dialogs_.SelectDirectory(this);
    if (!folder || !platform::DirectoryExists(NativePath(*folder))) return;
    list_.AddPaths({*folder}, kFolderType);
}

void TfrmWipe::SetOutputFolder1Click() {
    DeleteRows(SelectedRows());
}

void TfrmWipe::OpenOutputFolder1Click() {
    std::vector<bool> unselected = SelectedRows();
    unselected.flip();
    DeleteRows(unselected);
}

// Every removed stretch of rows reports itself, and the selection with it;
// the enable rules are worked out once, after the last stretch, instead of
// once per stretch over the whole selection.
void TfrmWipe::DeleteRows(const std::vector<bool>& doomed) {
    {
        const QScopedValueRollback<bool> held(actionUpdatesHeld_, true);
        list_.DeleteRows(doomed);
    }
    UpdateActions();
}

void TfrmWipe::DeleteAll1Click() {
    list_.Clear();
}

std::vector<bool> TfrmWipe::SelectedRows() const {
    std::vector<bool> selected(static_cast<size_t>(list_.RowCount()), false);
    for (const QModelIndex& index : gvConvert->selectionModel()->selectedRows()) {
        selected[static_cast<size_t>(index.row())] = true;
    }
    return selected;
}

int TfrmWipe::SelectedCount() const {
    return static_cast<int>(gvConvert->selectionModel()->selectedRows().size());
}

void TfrmWipe::gvConvertHeaderClick(int column) {
    if (erasing_) return;
    const bool again = column == sortColumn_ && sortOrder_ == Qt::AscendingOrder;
    sortColumn_ = column;
    sortOrder_ = again ? Qt::DescendingOrder : Qt::AscendingOrder;
    gvConvert->horizontalHeader()->setSortIndicator(sortColumn_, sortOrder_);
    list_.sort(sortColumn_, sortOrder_);
}

// --- Enable rules --------------------------------------------------------

void TfrmWipe::UpdateActions() {
    if (actionUpdatesHeld_) return;
    actDelSelectedUpdate();
    actDelunselectedUpdate();
    actDelallUpdate();
    ActConvertUpdate();
}

void TfrmWipe::actDelSelectedUpdate() {
    actDelSelected->setEnabled(SelectedCount() > 0);
}

void TfrmWipe::actDelunselectedUpdate() {
    const int rows = list_.RowCount();
    actDelunselected->setEnabled(rows > 0 && SelectedCount() < rows);
}

void TfrmWipe::actDelallUpdate() {
    actDelall->setEnabled(list_.RowCount() > 0);
}

void TfrmWipe::ActConvertUpdate() {
    ActConvert->setEnabled(list_.RowCount() > 0);
}

// --- Window commands -----------------------------------------------------

void TfrmWipe::Order1Click() {
    OpenWebsite(dialogs_);
}

void TfrmWipe::About1Click() {
    TfrmAbout about(dialogs_, this);
    about.exec();
}

void TfrmWipe::Close1Click() {
    close();
}

void TfrmWipe::showEvent(QShowEvent* event) {
    if (centring_ == 0) {
        centring_ = 1;
        CentreOnScreen();
    }
    QMainWindow::showEvent(event);
}

// The frame a window manager draws around the window is known only once it
// has framed it: the first time it is, the window is centred again.
bool TfrmWipe::event(QEvent* event) {
    const bool result = QMainWindow::event(event);
    if (centring_ == 1 && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                           event->type() == QEvent::WindowActivate)) {
        if (frameGeometry().size() != geometry().size()) {
            centring_ = 2;
            CentreOnScreen();
        }
    }
    return result;
}

void TfrmWipe::CentreOnScreen() {
    if (QScreen* display = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(display->availableGeometry().center());
        move(frame.topLeft());
    }
}

// --- Method choice and its persistence ----------------------------------

void TfrmWipe::completeactionChange() {
    if (erasing_) {
        ShowSelectedMethod();
        return;
    }
    const QString text = completeaction->currentText();
    if (text == kStandardText) {
        flags_.Select(wmStandard);
    } else if (text == kNsaText) {
        flags_.Select(wmNSA);
    } else {
        flags_.Select(wmMilitary);
    }
}

void TfrmWipe::ApplyStoredMethod(int32_t value) {
    if (value == wmStandard || value == wmMilitary || value == wmNSA) {
        flags_.Select(static_cast<TWipingMethod>(value));
    }
}

int32_t TfrmWipe::StoredMethod() const {
    if (flags_.rdStandard) return wmStandard;
    if (flags_.rdMilitary) return wmMilitary;
    if (flags_.rdNSA) return wmNSA;
    return 0;
}

void TfrmWipe::ShowSelectedMethod() {
    if (flags_.rdStandard) {
        completeaction->setCurrentText(kStandardText);
    } else if (flags_.rdNSA) {
        completeaction->setCurrentText(kNsaText);
    } else {
        completeaction->setCurrentText(kMilitaryText);
    }
}

void TfrmWipe::FormCreate() {
    // The choice stands as far as the load got; flags and selector agree.
    if (!ShowingStoreErrors(&TfrmWipe::LoadOptions)) ShowSelectedMethod();
}

void TfrmWipe::closeEvent(QCloseEvent* event) {
    // A close request during a run asks whether to stop; the window closes
    // once the run has stopped.
    if (erasing_) {
        event->ignore();
        AskToStopForClose();
        return;
    }
    if (saving_) {
        // The close already under way finishes the job.
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// A failed save never keeps the window open: the error is shown and the
// new choice is lost.
void TfrmWipe::FormClose() {
    saving_ = true;
    ShowingStoreErrors(&TfrmWipe::SaveOptions);
    saving_ = false;
}

bool TfrmWipe::ShowingStoreErrors(void (TfrmWipe::*routine)()) {
    try {
        (this->*routine)();
        return true;
    } catch (const std::exception& error) {
        dialogs_.Error(this, QString::fromUtf8(error.what()));
    } catch (...) {
        dialogs_.Error(this, kUnknownErrorMessage);
    }
    return false;
}

std::string TfrmWipe::SettingsPath() const {
    if (!settingsPath_.empty()) return settingsPath_;
    return FindSettingsFile(platform::ExecutableDirectory(), platform::UserConfigDirectory());
}

void TfrmWipe::OpenSettings(store::TQxRegister& settings, const std::string& path) {
    settings.SetPasswordPrompt([this] { return dialogs_.AskPassword(); });
    settings.SetFileName(path);
    settings.Open();
}

void TfrmWipe::LoadOptions() {
    const std::string path = SettingsPath();
    if (path.empty() || !platform::FileExists(path)) return;
    store::TQxRegister settings;
    OpenSettings(settings, path);
    if (settings.OpenKey(kOptionsKey, false)) {
        ApplyStoredMethod(settings.ReadInteger(kWipingMethodValue));
    }
    ShowSelectedMethod();
    settings.CloseKey();
    settings.Close();
}

void TfrmWipe::SaveOptions() {
    const std::string path = SettingsPath();
    if (path.empty() || !platform::FileExists(path)) return;
    store::TQxRegister settings;
    OpenSettings(settings, path);
    if (settings.OpenKey(kOptionsKey, true)) {
        settings.WriteInteger(kWipingMethodValue, StoredMethod());
    }
    settings.CloseKey();
    settings.Close();
}

}  // namespace ui
