#pragma once

#include <functional>

class QWidget;

// Work that the first picture does not need, held back until it is on the screen.

// Runs the work on the event loop's next turn after the window's first paint.
void afterFirstPaint(QWidget *window, std::function<void()> work);

// Runs the work when the widget is first shown, before it is laid out and painted: for what a hidden page
// needs only once it is in front.
void onFirstShow(QWidget *widget, std::function<void()> work);
