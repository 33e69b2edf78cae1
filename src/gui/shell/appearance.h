#pragma once

class QApplication;

// One look for every window of the program: the Fusion style, a light palette and a small UI font, so the
// pages fit the window at its smallest size.
void applyAppearance(QApplication &app);

// The program's icon on every window. Drawn from its SVG through Qt's icon plugin, which loads the image
// plugins with it: the start sets it once the main window is on the screen.
void applyWindowIcon();
