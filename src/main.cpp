#include "gui/connect/connection_window.h"
#include "gui/directory/lookup_window.h"
#include "gui/shell/appearance.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/qt_language.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("palomir"));
    applyAppearance(app);
    installQtTranslations(app);
    Tf f;
    Tf2 f2;
    f.f2 = &f2;
    // The connection window comes before any work: it is application-modal, so the main window behind it
    // takes no input until "Продолжить" or "Закрыть программу" closes it.
    Tf3 f3(f, &f);
    f.show();
    f3.show();
    return app.exec();
}
