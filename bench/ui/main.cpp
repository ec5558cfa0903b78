// The erase list's benchmarks, on the offscreen platform unless another one
// is asked for: adding rows, then the commands that remove, sort and select.
// Usage: rivuva_ui_bench [COMMAND]: with a name, only the list commands whose
// name begins with it (for a profiler).
#include <QApplication>
#include <cstdio>

#include "bench_support.h"
#include "ui/application.h"

namespace {

// The offscreen platform reports once per fixed-size window that it cannot
// pass size hints on; that would bury the figures.
void QuietSizeHintNotes(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support propagateSizeHints"))) {
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietSizeHintNotes);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    ui::ConfigureApplication(application);

    bench::TSelectionDialogs dialogs;
    ui::TWipeFormSetup setup;
    setup.settingsPath = QStringLiteral("/nonexistent/options.dat");
    if (only.isEmpty() && !bench::AddRowsBench(dialogs, setup)) return 1;
    if (!bench::ListCommandsBench(dialogs, setup, only)) return 1;
    return 0;
}
