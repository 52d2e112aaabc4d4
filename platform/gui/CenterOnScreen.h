#pragma once

class QWidget;

// Puts a window in the middle of its screen.
void centerOnScreen(QWidget *window);

// Puts a window in the middle of its owner's window (of the screen when there is none), inside
// the screen's free area.
void centerOnOwner(QWidget *window, const QWidget *owner);
