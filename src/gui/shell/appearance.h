#pragma once

class QApplication;

// One look for every window of the program: the Fusion style, a light palette and a small UI font, so the
// pages fit the window at its smallest size; the program's icon on every window.
void applyAppearance(QApplication &app);
