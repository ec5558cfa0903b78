// Start-up: application-wide settings, the main window, the message loop
// until that window closes. The command line is not read.
#include <QApplication>

#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/wipe_form.h"

int main(int, char** argv) {
    // Only the program name reaches Qt, so no argument changes anything;
    // the platform is chosen through QT_QPA_PLATFORM instead.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    ui::ConfigureApplication(application);

    ui::TQtDialogs dialogs;
    ui::TfrmWipe frmWipe(dialogs);
    frmWipe.show();
    return QApplication::exec();
}
