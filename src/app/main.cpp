#include "app/mainwindow.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("palomir"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    Tf f;
    f.show();
    return app.exec();
}
