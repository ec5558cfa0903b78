/*
 * Blocks user input to one window while the lock lives. As an application-wide event filter, it
 * swallows mouse, key, wheel, shortcut, drag, touch and context-menu events aimed at any widget in
 * that window, and lets every other event through.
 */
#include "ui/input_lock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace ui {

namespace {

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

}  // namespace

TInputLock::TInputLock(QWidget* window) : window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

TInputLock::~TInputLock() {
    QCoreApplication::instance()->removeEventFilter(this);
}

// Returns true, which drops the event, only for input to a widget whose top-level window is
// window_; other windows, such as the progress box, still take input.
bool TInputLock::eventFilter(QObject* watched, QEvent* event) {
    if (!IsInput(event->type()) || !watched->isWidgetType()) return false;
    return static_cast<QWidget*>(watched)->window() == window_;
}

}  // namespace ui
