#include "ui/wipe_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>
#include <QThread>
#include <algorithm>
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
#include "ui/widgets.h"

namespace ui {

TfrmWipe::TfrmWipe(TDialogs& dialogs, TWipeFormSetup setup, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      jobs_(setup.jobs       ? *setup.jobs
            : setup.dispatch ? 1u
                             : erasure::TEraseOptions::kJobsFromDevice),
      dispatch_(
          setup.dispatch
              ? std::move(setup.dispatch)
              : TWipeDispatch([](const TMethodFlags& flags, const platform::EntryAt& file,
                                 const TWipeProgressEvent& onWipe, const TPassProgressEvent& onPass,
                                 const TWipeOptions& options, TWipeReport& report) {
                    return shred::WipeFile(flags, file, onWipe, onPass, options, report);
                })),
      freeSpaceWipe_(setup.freeSpaceWipe ? std::move(setup.freeSpaceWipe)
                                         : TFreeSpaceWipe(&shred::WipeFreeSpace)),
      settingsPath_(NativePath(setup.settingsPath)) {
    setObjectName(QStringLiteral("frmWipe"));
    setWindowTitle(kApplicationTitle);
    setWindowIcon(ProgramIcon());
    setFont(ProgramFont());

    auto* client = new TDesignArea(QSize(720, 564), this);
    client->SetScale((setup.fontDpi > 0 ? setup.fontDpi : logicalDpiY()) / 96.0);
    setCentralWidget(client);
    availableArea_ = setup.availableArea;
    censusLimits_ = setup.censusLimits;
    CreateActions();
    CreateMenus(client->Scale());
    CreateToolbar(client);
    CreateGrid(client);
    CreateMethodSelector(client);
    NameControls();
    FitToScreen(AvailableArea());

    connect(&list_, &QAbstractItemModel::rowsInserted, this, &TfrmWipe::UpdateActions);
    connect(&list_, &QAbstractItemModel::rowsRemoved, this, &TfrmWipe::UpdateActions);
    connect(&list_, &QAbstractItemModel::modelReset, this, &TfrmWipe::UpdateActions);
    // A scattered removal is reported as a layout change.
    connect(&list_, &QAbstractItemModel::layoutChanged, this, &TfrmWipe::UpdateActions);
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
    std::vector<std::string> paths;
    for (const QString& file : *files) paths.push_back(NativePath(file));
    list_.AddNativePaths(paths, erasure::TRowKind::kFile);
}

void TfrmWipe::actAddFilesExecute() {
    const std::optional<QString> folder = dialogs_.SelectDirectory(this);
    if (!folder) return;
    const std::string path = NativePath(*folder);
    if (!platform::DirectoryExists(path)) return;
    list_.AddNativePaths({path}, erasure::TRowKind::kFolder);
}

void TfrmWipe::SetOutputFolder1Click() {
    DeleteRows(SelectedRows(), false);
}

void TfrmWipe::OpenOutputFolder1Click() {
    std::vector<bool> unselected = SelectedRows();
    unselected.flip();
    DeleteRows(unselected, true);
}

// The rows that stay after either removal lie all on one side of the
// selection: all of them were selected, or none.
void TfrmWipe::DeleteRows(const std::vector<bool>& doomed, bool keptSelected) {
    WithSelectionLetGo([&] {
        list_.DeleteRows(doomed);
        return std::vector<bool>(static_cast<size_t>(list_.RowCount()), keptSelected);
    });
}

// Carried through a removal or a sort range by range, a scattered selection
// would cost several times the change itself; let go and laid again, it costs
// one pass. Hidden meanwhile, the grid skips working out which cells each
// range touches and repaints as a whole. The enable rules are worked out once,
// after the last change.
void TfrmWipe::WithSelectionLetGo(const std::function<std::vector<bool>()>& change) {
    {
        const QScopedValueRollback<bool> held(actionUpdatesHeld_, true);
        gvConvert->setUpdatesEnabled(false);
        const auto repaint = qScopeGuard([this] { gvConvert->setUpdatesEnabled(true); });
        selection_->clearSelection();
        selection_->SelectOnly(change());
    }
    UpdateActions();
}

void TfrmWipe::DeleteAll1Click() {
    list_.Clear();
}

std::vector<bool> TfrmWipe::SelectedRows() const {
    return selection_->SelectedRows();
}

int TfrmWipe::SelectedCount() const {
    const std::vector<bool> selected = SelectedRows();
    return static_cast<int>(std::count(selected.begin(), selected.end(), true));
}

void TfrmWipe::gvConvertHeaderClick(int column) {
    if (Busy()) return;
    const bool again = column == sortColumn_ && sortOrder_ == Qt::AscendingOrder;
    sortColumn_ = column;
    sortOrder_ = again ? Qt::DescendingOrder : Qt::AscendingOrder;
    gvConvert->horizontalHeader()->setSortIndicator(sortColumn_, sortOrder_);
    const std::vector<bool> selected = SelectedRows();
    WithSelectionLetGo([&] {
        const std::vector<int> newRowOf = list_.SortRows(sortColumn_, sortOrder_);
        if (newRowOf.empty()) return selected;
        std::vector<bool> moved(selected.size());
        for (size_t row = 0; row < selected.size(); ++row) {
            moved[size_t(newRowOf[row])] = selected[row];
        }
        return moved;
    });
}

// --- Enable rules --------------------------------------------------------

void TfrmWipe::UpdateActions() {
    if (actionUpdatesHeld_) return;
    actDelSelectedUpdate();
    actDelunselectedUpdate();
    actDelallUpdate();
    ActConvertUpdate();
    actLastReport->setEnabled(!lastReport_.IsEmpty());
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

QRect TfrmWipe::AvailableArea() const {
    if (!availableArea_.isEmpty()) return availableArea_;
    return screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TfrmWipe::showEvent(QShowEvent* event) {
    if (centring_ == 0) {
        centring_ = 1;
        FitToScreen(AvailableArea());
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
    const QRect available = AvailableArea();
    QRect frame = frameGeometry();
    frame.moveCenter(available.center());
    // A window as large as the screen keeps its title bar on it.
    frame.moveTop(std::max(frame.top(), available.top()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    move(frame.topLeft());
}

// --- Method choice and its persistence ----------------------------------

void TfrmWipe::completeactionChange() {
    if (Busy()) {
        ShowSelectedMethod();
        return;
    }
    // Every entry holds its method's stored index.
    const shred::TMethod* chosen = shred::MethodStoredAs(completeaction->currentData().toInt());
    flags_.Select(chosen != nullptr ? chosen->id : shred::kDefaultMethod);
}

// The choice a run uses is fixed when it starts; a change meanwhile is
// turned back.
void TfrmWipe::actVerifyChange(bool checked) {
    if (Busy()) {
        ShowVerify();
        return;
    }
    verify_ = checked;
}

void TfrmWipe::ShowVerify() {
    const QSignalBlocker quiet(actVerify);
    actVerify->setChecked(verify_);
}

void TfrmWipe::ApplyStoredMethod(int32_t value) {
    if (const shred::TMethod* method = shred::MethodStoredAs(value)) flags_.Select(method->id);
}

int32_t TfrmWipe::StoredMethod() const {
    const shred::TMethod* method = shred::SelectedMethod(flags_);
    return method != nullptr ? method->storedIndex : 0;
}

const shred::TMethod& TfrmWipe::ChosenMethod() const {
    const shred::TMethod* method = shred::SelectedMethod(flags_);
    return method != nullptr ? *method : shred::MethodOf(shred::kDefaultMethod);
}

void TfrmWipe::ShowSelectedMethod() {
    completeaction->setCurrentIndex(completeaction->findData(ChosenMethod().storedIndex));
}

namespace {

// The store's own text, and the plain cause underneath it when there is one.
QString StoreErrorText(const std::exception& error) {
    QString text = QString::fromUtf8(error.what());
    if (const auto* failure = dynamic_cast<const store::ERegisterException*>(&error);
        failure != nullptr && !failure->Cause().empty()) {
        text += QStringLiteral(": ") + QString::fromStdString(failure->Cause());
    }
    return text;
}

}  // namespace

void TfrmWipe::FormCreate() {
    // The choice stands as far as the load got; flags and selector agree.
    if (!LoadSettingsAtStart()) ShowSelectedMethod();
    ShowVerify();
    loadedMethod_ = StoredMethod();
    loadedVerify_ = verify_;
}

void TfrmWipe::closeEvent(QCloseEvent* event) {
    // A close request during a run asks whether to stop; the window closes
    // once the run has stopped.
    if (Busy()) {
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
        dialogs_.Error(this, SettingsErrorText(ShownPath(SettingsPath()), StoreErrorText(error)));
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

// A file that cannot be used is reported here, once: the window then keeps
// no settings this time (unless a damaged file is replaced by a fresh one),
// so the close does not show the same error again.
bool TfrmWipe::LoadSettingsAtStart() {
    const std::string path = SettingsPath();
    try {
        LoadOptions();
        return true;
    } catch (const std::exception& error) {
        keepSettings_ = false;
        if (store::IsDamagedStoreError(error)) {
            OfferFreshSettings(path, StoreErrorText(error));
        } else {
            dialogs_.Error(this, SettingsErrorText(ShownPath(path), StoreErrorText(error)));
        }
    } catch (...) {
        keepSettings_ = false;
        dialogs_.Error(this, kUnknownErrorMessage);
    }
    return false;
}

void TfrmWipe::OfferFreshSettings(const std::string& path, const QString& error) {
    const QString shown = ShownPath(path);
    if (dialogs_.DamagedSettings(this, DamagedSettingsText(shown, error)) !=
        TDamagedSettingsChoice::kStartFresh) {
        return;
    }
    std::string aside;
    QString why;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!SetDamagedFileAside(path, stamp, aside, why)) {
        dialogs_.Error(this, SettingsErrorText(shown, kCannotSetAside.text() + why));
        return;
    }
    try {
        store::TQxRegister settings;
        settings.SetFileName(path);
        settings.SetAutoCreate(true);
        settings.SetCreateMode(0600);
        settings.Open();
        settings.Close();
        keepSettings_ = true;
    } catch (const std::exception& failure) {
        dialogs_.Error(this, SettingsErrorText(shown, StoreErrorText(failure)));
    }
}

void TfrmWipe::LoadOptions() {
    const std::string path = SettingsPath();
    if (path.empty() || !platform::FileExists(path)) return;
    store::TQxRegister settings;
    OpenSettings(settings, path);
    if (settings.OpenKey(kOptionsKey, false)) {
        ApplyStoredMethod(settings.ReadInteger(kWipingMethodValue));
        verify_ = settings.ReadInteger(kVerifyValue) != 0;
    }
    ShowSelectedMethod();
    settings.CloseKey();
    settings.Close();
}

// Writes only a changed choice. Where there is no settings file yet, an
// installed program makes one in the user's configuration folder (mode
// 0600); a file next to the program, or a path it was given, is never made.
void TfrmWipe::SaveOptions() {
    if (!keepSettings_ || (StoredMethod() == loadedMethod_ && verify_ == loadedVerify_)) return;
    std::string path = SettingsPath();
    const bool exists = !path.empty() && platform::FileExists(path);
    if (!exists) {
        if (!settingsPath_.empty()) return;
        path = PrepareNewSettingsFile(platform::UserConfigDirectory());
        if (path.empty()) return;
    }
    store::TQxRegister settings;
    settings.SetAutoCreate(!exists);
    settings.SetCreateMode(0600);
    OpenSettings(settings, path);
    if (settings.OpenKey(kOptionsKey, true)) {
        settings.WriteInteger(kWipingMethodValue, StoredMethod());
        settings.WriteInteger(kVerifyValue, verify_ ? 1 : 0);
    }
    settings.CloseKey();
    settings.Close();
}

}  // namespace ui
