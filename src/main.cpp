/*
 * Creates the application and sets its name, look and Qt translations, then builds and starts the
 * program, which lives until the event loop returns.
 */
#include "gui/shell/appearance.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/qt_language.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("palomir"));
    applyAppearance(app);
    installQtTranslations(app);
    const std::unique_ptr<Program> program = assembleProgram();
    startProgram(*program);
    return app.exec();
}
