#pragma once
// Mouse and key events in the form the window's handlers take them: buttons
// 1 left, 2 right, 4 middle; shift bits 1 Shift, 2 Ctrl, 4 Alt. Key codes
// are the platform's virtual-key numbers (qtplat::VirtualKeyOf).
#include <Qt>

class QEvent;
class QObject;

int VbButton(Qt::MouseButton button);
int VbButtons(Qt::MouseButtons buttons);
int VbShift(Qt::KeyboardModifiers modifiers);

// Qt folds a press of a button that follows its last press within the
// double-click time into a double-click event: the widget never sees that
// press. Every popup of the program opens on a press of the right button,
// so a right double-click is handed to `receiver` as the press it is, and
// a quick second right-click opens its menu as the first did. True when the
// event was such a double-click (it is then done with).
bool DeliverRightDoubleClickAsPress(QObject* receiver, QEvent* event);
