/*
 * Sets the application name and the Fusion style, gives f a pointer to f2, shows f and runs the
 * event loop until it ends.
 */
#include "app/mainwindow.h"
#include "directory/lookup_window.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("palomir"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    Tf f;
    Tf2 f2;
    f.f2 = &f2;
    f.show();
    return app.exec();
}
