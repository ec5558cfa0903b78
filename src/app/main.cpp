// Start-up: the command line, the one window per user, application-wide
// settings, the main window, the message loop until that window closes or
// a stop signal arrives.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <cstdio>

#include "app/arguments.h"
#include "app/instance_channel.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/translations.h"
#include "ui/wipe_form.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const app::TArguments arguments =
        app::ParseArguments(args, QFile::encodeName(QDir::currentPath()).toStdString());
    if (!arguments.error.empty()) {
        std::fprintf(stderr, "rivuva: %s\nTry 'rivuva --help'.\n", arguments.error.c_str());
        return 2;
    }
    if (arguments.help) {
        std::fputs(app::UsageText().c_str(), stdout);
        return 0;
    }
    if (arguments.version) {
        std::puts("rivuva 1.0");
        return 0;
    }

    // Only the program name reaches Qt, so no path is taken for one of its
    // options; the platform is chosen through QT_QPA_PLATFORM instead.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    ui::ConfigureApplication(application);
    ui::QuitOnStopSignals(application);
    ui::TTranslations translations;
    translations.Load(QLocale::system());

    const QString socketPath = app::InstanceSocketPath();
    if (!socketPath.isEmpty() && app::SendToRunningInstance(socketPath, arguments.paths)) return 0;

    ui::TQtDialogs dialogs;
    ui::TfrmWipe frmWipe(dialogs);
    app::TInstanceServer server;
    QObject::connect(
        &server, &app::TInstanceServer::PathsArrived, &frmWipe,
        [&frmWipe](const std::vector<std::string>& paths) { frmWipe.ListPathsFromOutside(paths); });
    if (socketPath.isEmpty()) {
        std::fprintf(stderr,
                     "rivuva: no private runtime folder; other starts open windows of their own\n");
    } else if (!server.Listen(socketPath)) {
        std::fprintf(stderr, "rivuva: %s: other starts open windows of their own\n",
                     qPrintable(socketPath));
    }
    frmWipe.ListPathsFromOutside(arguments.paths);
    frmWipe.show();
    const int status = QApplication::exec();
    // A quit that did not come through the window (a stop signal) closes it
    // now: its choices are kept as at any close. A run was stopped and
    // waited for before the loop ended.
    if (frmWipe.isVisible()) frmWipe.close();
    return status;
}
