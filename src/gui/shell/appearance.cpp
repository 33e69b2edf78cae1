#include "gui/shell/appearance.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

void applyAppearance(QApplication &app)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p = QApplication::style()->standardPalette();
    p.setColor(QPalette::Window, QColor(236, 236, 236));
    p.setColor(QPalette::Highlight, QColor(49, 106, 197));
    QApplication::setPalette(p);
    QFont f = QApplication::font();
    f.setPointSize(8);
    app.setFont(f);
    // The desktop entry's name lets desktops match the windows to the entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("palomir"));
}

void applyWindowIcon()
{
    // From the resources, so the icon shows wherever the program file lives.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/palomir.svg")));
}
