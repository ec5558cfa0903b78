/*
 * Puts the TDialogs questions on screen with Qt message boxes, file dialogs and hand-built
 * dialogs. Each one is created on the stack, run modally with exec, and its answer turned into a
 * bool, an optional or an enum. Every message box goes through Show, which first widens the box to
 * fit its caption. The website and mail links go through OpenUrl and drop any exception it throws.
 */
#include "ui/dialogs.h"

#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/enter_password_form.h"
#include "ui/settings_path.h"
#include "ui/run_census.h"
#include "ui/run_report.h"
#include "ui/texts.h"

namespace ui {

namespace {

// Room beside the caption for the title bar's icon and buttons.
constexpr int kTitleBarExtra = 140;

// A message box sizes itself to its text, and a short text left the caption
// cut off: the box is made at least as wide as its caption needs.
void FitCaption(QMessageBox& box) {
    // When the box's layout is not a grid, the box is shown unchanged.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    // For a caption 50 pixels wide, the box is at least 190 pixels wide.
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarExtra;
    // The spacer goes in a new row spanning every column; its Minimum horizontal policy makes its
    // width a floor, and its height is 0.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

int Show(QMessageBox& box) {
    FitCaption(box);
    return box.exec();
}

}  // namespace

TOpenFilesDialog::TOpenFilesDialog(QWidget* parent) : QFileDialog(parent) {
    setFileMode(QFileDialog::ExistingFiles);
    // The toolkit's own dialog: it is the one whose check for existing files
    // can be left out.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setSizeGripEnabled(true);
}

// A typed name of a file that does not exist is taken as it is; folders and
// names of existing files go the toolkit's way (a folder is opened).
void TOpenFilesDialog::accept() {
    const QStringList files = selectedFiles();
    const bool anyMissing = std::any_of(
        files.begin(), files.end(), [](const QString& file) { return !QFileInfo::exists(file); });
    const bool anyFolder = std::any_of(files.begin(), files.end(),
                                       [](const QString& file) { return QFileInfo(file).isDir(); });
    // At least one missing name and no folder: typing "gone.txt" is taken as it is, while typing a
    // folder name goes to the toolkit, which opens the folder; an empty selection also goes to the
    // toolkit.
    if (!files.isEmpty() && anyMissing && !anyFolder) {
        // QDialog::accept skips the existence checks in QFileDialog::accept that keep an
        // ExistingFiles dialog open for missing names.
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}

std::optional<QStringList> TQtDialogs::OpenFiles(QWidget* parent) {
    TOpenFilesDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files;
}

std::optional<QString> TQtDialogs::SelectDirectory(QWidget* parent) {
    // Cancelling gives an empty string, which becomes nullopt.
    QString folder = QFileDialog::getExistingDirectory(parent, kSelectDirectoryTitle, QString(),
                                                       QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

void TQtDialogs::Information(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok, parent);
    Show(box);
}

bool TQtDialogs::Confirm(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, kConfirmCaption, text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    return Show(box) == QMessageBox::Yes;
}

// The figures beneath the question follow the count as it goes; the
// answer does not wait for it.
bool TQtDialogs::ConfirmErase(QWidget* parent, const TEraseQuestion& question) {
    QMessageBox box(QMessageBox::Information, kConfirmCaption, question.text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("ConfirmErase"));
    box.setDefaultButton(QMessageBox::Yes);
    // Setting detailed text adds the box's Show Details button.
    box.setDetailedText(question.rows.join(QLatin1Char('\n')));
    // Captures box and question by reference, so the census must stay alive until the box closes.
    auto show = [&box, &question] {
        box.setInformativeText(CensusText(question.method, question.census->Figures()));
    };
    show();
    // With &box as the context object, the connection is dropped when the box is destroyed on
    // return.
    QObject::connect(question.census, &TRunCensus::Changed, &box, show);
    return Show(box) == QMessageBox::Yes;
}

void TQtDialogs::Error(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, text, QMessageBox::Ok, parent);
    Show(box);
}

bool TQtDialogs::AskStop(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, kApplicationTitle, text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Enter answers No.
    box.setDefaultButton(QMessageBox::No);
    return Show(box) == QMessageBox::Yes;
}

// The lines can be many and long (a name left behind by the Military method
// has 128 characters): they wrap in a read-only text field that scrolls and
// can be copied from.
void TQtDialogs::Result(QWidget* parent, const QString& summary, const QString& details) {
    QDialog box(parent);
    box.setObjectName(QStringLiteral("ResultBox"));
    box.setWindowTitle(kApplicationTitle);
    auto* column = new QVBoxLayout(&box);
    auto* label = new QLabel(summary, &box);
    label->setWordWrap(true);
    auto* lines = new QPlainTextEdit(details, &box);
    lines->setReadOnly(true);
    // Long names without spaces still break at any character instead of widening the field.
    lines->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    lines->setMinimumSize(600, 220);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    column->addWidget(label);
    column->addWidget(lines);
    column->addWidget(buttons);
    box.exec();
}

// The record is text a user may want to read at length, copy from, or keep.
void TQtDialogs::RunResult(QWidget* parent, const TRunReport& report) {
    QDialog box(parent);
    box.setObjectName(QStringLiteral("ResultBox"));
    box.setWindowTitle(kApplicationTitle);
    box.setSizeGripEnabled(true);
    auto* column = new QVBoxLayout(&box);
    auto* label = new QLabel(report.Summary(), &box);
    label->setWordWrap(true);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    QStringList text = report.RecordLines();
    // An empty line separates the record from the details.
    if (!report.Details().isEmpty()) text << QString() << report.Details();
    auto* lines = new QPlainTextEdit(text.join(QLatin1Char('\n')), &box);
    lines->setObjectName(QStringLiteral("Record"));
    lines->setReadOnly(true);
    lines->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    lines->setMinimumSize(600, 260);
    lines->setAccessibleName(QObject::tr("Record of the run"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QPushButton* save =
        buttons->addButton(QObject::tr("&Save Report..."), QDialogButtonBox::ActionRole);
    QPushButton* copy = buttons->addButton(QObject::tr("&Copy"), QDialogButtonBox::ActionRole);
    // Both lambdas refer to box and report, which live only until RunResult returns; the buttons
    // are children of box and go with it.
    QObject::connect(save, &QPushButton::clicked, &box,
                     [this, &box, &report] { SaveReportAs(*this, &box, report); });
    QObject::connect(copy, &QPushButton::clicked, &box,
                     [&report] { QGuiApplication::clipboard()->setText(report.Text()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    column->addWidget(label);
    column->addWidget(lines);
    column->addWidget(buttons);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    box.exec();
}

std::optional<TReportTarget> TQtDialogs::AskReportFile(QWidget* parent) {
    const QString text = QObject::tr("Plain text (*.txt)");
    const QString json = QObject::tr("JSON Lines, as rivuva-shred --report writes (*.jsonl)");
    QFileDialog dialog(parent, QObject::tr("Save Report"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({text, json});
    // The suffix is added when a typed name has none.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // The suggested name carries a yyyyMMdd-HHmmss stamp of the current local time.
    dialog.selectFile(
        QStringLiteral("rivuva-report-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    // The default suffix follows the filter the user picks.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, json](const QString& filter) {
                         dialog.setDefaultSuffix(filter == json ? QStringLiteral("jsonl")
                                                                : QStringLiteral("txt"));
                     });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString path = dialog.selectedFiles().first();
    // The name alone can choose JSON: "run.json" is written as JSON even under the plain-text
    // filter.
    const bool asJson = dialog.selectedNameFilter() == json ||
                        path.endsWith(QStringLiteral(".jsonl")) ||
                        path.endsWith(QStringLiteral(".json"));
    return TReportTarget{path, asJson ? TReportFormat::kJson : TReportFormat::kText};
}

bool TQtDialogs::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

TDamagedSettingsChoice TQtDialogs::DamagedSettings(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, kApplicationTitle, text, QMessageBox::NoButton, parent);
    QPushButton* fresh = box.addButton(kStartFreshSettings, QMessageBox::AcceptRole);
    QPushButton* goOn = box.addButton(kGoOnWithoutSettings, QMessageBox::RejectRole);
    box.setDefaultButton(fresh);
    // Escape and closing the box count as the go-on button; any answer other than fresh gives
    // kGoOn.
    box.setEscapeButton(goOn);
    Show(box);
    return box.clickedButton() == fresh ? TDamagedSettingsChoice::kStartFresh
                                        : TDamagedSettingsChoice::kGoOn;
}

std::string TQtDialogs::AskPassword() {
    // A cancelled prompt gives an empty QString and so an empty std::string.
    return ui::AskPassword().toUtf8().toStdString();
}

namespace {

void OpenQuietly(TDialogs& dialogs, const QString& target) {
    // Whatever OpenUrl throws is caught, and its bool result is ignored as well.
    try {
        dialogs.OpenUrl(QUrl(target));
    } catch (...) {
        // A missing browser or mail program is not worth a message.
    }
}

}  // namespace

void OpenWebsite(TDialogs& dialogs) {
    OpenQuietly(dialogs, kWebsiteAddress);
}

void OpenMailLink(TDialogs& dialogs, const QString& target) {
    OpenQuietly(dialogs, target);
}

}  // namespace ui
