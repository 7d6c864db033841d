/*
 * Turns Qt mouse buttons and keyboard modifiers into the small bit codes the window's handlers
 * take, and re-sends a right double-click as the press it replaced.
 */
#include "app/mainwindow/VbEvents.h"

#include <QCoreApplication>
#include <QMouseEvent>

// Maps one button to its code; any other button, such as a side button, gives 0.
int VbButton(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

// Combines the held buttons' bits: with left and middle held the result is 1 | 4 = 5.
int VbButtons(Qt::MouseButtons buttons) {
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

int VbShift(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

bool DeliverRightDoubleClickAsPress(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    const auto* click = static_cast<const QMouseEvent*>(event);
    if (click->button() != Qt::RightButton) return false;
    // The press keeps the click's positions, buttons, modifiers and device, so the receiver
    // handles it at the same spot.
    QMouseEvent press(QEvent::MouseButtonPress, click->position(), click->scenePosition(), click->globalPosition(),
                      click->button(), click->buttons(), click->modifiers(), click->pointingDevice());
    QCoreApplication::sendEvent(receiver, &press);
    return true;
}
