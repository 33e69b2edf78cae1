// palomir-tour: the program's real windows, built as the program builds them, connected to the demo phone and
// walked through page by page. It takes the pictures of the user guide and reports every step of the walk.
//
//     palomir-tour [--pictures <folder>] [--walk] [--pace <ms>] [--phone-sim <path>]
#include "core/modem/port_table.h"
#include "gui/connect/connection_window.h"
#include "gui/directory/lookup_window.h"
#include "gui/shell/appearance.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "tour.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// The phone book of the walk: the correspondents of the demo phone's messages, and a few more.
const char kPhoneBook[] = "+79161234567;Иван Петров\n"
                          "+79037654321;ТСЖ «Рассвет»\n"
                          "+79251112233;Маша Соколова\n"
                          "+79265554433;Ольга Николаевна\n"
                          "+79161112233;Сергей Смирнов\n";

} // namespace

int main(int argc, char *argv[])
{
    // The walk answers the file dialogs as windows of the program; a desktop's own dialogs are out of its
    // reach.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("palomir"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Walks through every window of palomir with the demo phone."));
    parser.addHelpOption();
    const QCommandLineOption pictures(QStringLiteral("pictures"),
                                      QStringLiteral("Save the pictures into <folder>."),
                                      QStringLiteral("folder"));
    const QCommandLineOption walk(QStringLiteral("walk"),
                                  QStringLiteral("Print one line per step: OK or FAILED."));
    const QCommandLineOption pace(QStringLiteral("pace"), QStringLiteral("Pause <ms> after every step."),
                                  QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption sim(QStringLiteral("phone-sim"), QStringLiteral("The phone simulator to start."),
                                 QStringLiteral("path"), QStringLiteral(PALOMIR_PHONE_SIM));
    parser.addOptions({pictures, walk, pace, sim});
    parser.process(app);

    tour::Options options;
    options.report = parser.isSet(walk);
    options.paceMs = parser.value(pace).toInt();
    if (parser.isSet(pictures)) {
        options.picturesFolder = QDir(parser.value(pictures)).absolutePath();
        QDir().mkpath(options.picturesFolder);
    }

    // A folder of its own, so the walk neither reads nor changes the settings of the program beside it.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "palomir-tour: no temporary folder: %s\n", qPrintable(dir.errorString()));
        return 2;
    }
    const QString folder = dir.path() + QLatin1Char('/');
    QFile book(folder + QStringLiteral("_phones_.txt"));
    if (book.open(QIODevice::WriteOnly)) book.write(kPhoneBook);
    book.close();
    const QString links = folder + QStringLiteral("ports");
    QDir().mkpath(links);

    tour::Phone phone;
    if (!phone.start(parser.value(sim),
                     {QStringLiteral("--demo"), QStringLiteral("--link"), links + QStringLiteral("/COM7")})) {
        std::fprintf(stderr, "palomir-tour: the demo phone did not start: %s\n",
                     qPrintable(phone.errorString()));
        return 2;
    }

    applyAppearance(app);
    applyWindowIcon();
    const std::unique_ptr<Program> program = assembleProgram(folder);
    Tf &f = *program->f;
    Tf3 &f3 = *program->f3;
    // The system's ports, with the links folder of this run.
    f3.portTable = [links] { return std::make_unique<LinuxPortTable>(links); };
    f.show();
    f3.show();

    tour::Tour walkThrough(f, program->lookupWindow(), f3, phone, folder, options);
    int failed = 0;
    QTimer::singleShot(0, &app, [&] {
        failed = walkThrough.run();
        QCoreApplication::exit(0);
    });
    app.exec();
    phone.stop();
    if (options.report)
        std::printf("%s\n", failed == 0 ? "Every step worked."
                                        : qPrintable(QStringLiteral("%1 step(s) failed.").arg(failed)));
    return failed == 0 ? 0 : 1;
}
