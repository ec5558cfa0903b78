#include "ui/application.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QTimer>
#include <QToolTip>

#include "platform/signals.h"
#include "ui/pictures.h"
#include "ui/texts.h"

namespace ui {

namespace {

// The pause before a hint shows is a style hint of the toolkit.
class THintTimingStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return kHintPauseMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// How long a hint stays is chosen where it is shown: widget hints are shown
// here with a fixed duration instead of the toolkit's length-based one.
class THintDurationFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->toolTip().isEmpty()) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), kHintDurationMs);
        return true;
    }
};

}  // namespace

void ConfigureApplication(QApplication& application) {
    QApplication::setApplicationName(kApplicationTitle);
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("rivuva"));
    QApplication::setWindowIcon(ProgramIcon());
    QApplication::setStyle(new THintTimingStyle);
    application.installEventFilter(new THintDurationFilter(&application));
    // A file-size limit then fails the one file with EFBIG, reported,
    // instead of ending the program in the middle of a run.
    platform::IgnoreFileSizeLimitSignal();
}

// The handler can only raise a flag (platform/signals.h): it is looked for
// here, on the user-interface thread, where quitting is safe.
void QuitOnStopSignals(QObject& owner) {
    platform::InstallStopSignals();
    auto* watch = new QTimer(&owner);
    QObject::connect(watch, &QTimer::timeout, &owner, [watch] {
        if (const int signal = platform::StopSignal(); signal != 0) {
            watch->stop();
            QCoreApplication::exit(kExitSignalBase + signal);
        }
    });
    watch->start(kStopSignalPollMs);
}

}  // namespace ui
