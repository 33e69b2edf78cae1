// Runs a list mailing through the whole program with its history on, against a phone simulator that is
// already running, until the mailing ends or the process is killed (test_history_e2e kills it).
//
//     history_kill_helper <program folder> <simulator's terminal> <list file>
//
// Prints "SENDING" when the mailing starts.
#include "core/modem/port_table.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "support/sim_connection.h"
#include "support/window_driver.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: history_kill_helper <folder> <pty> <list file>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString pty = QString::fromLocal8Bit(argv[2]);
    const QString list = QString::fromLocal8Bit(argv[3]);

    std::unique_ptr<Program> program = assembleProgram(folder);
    const QString error = testui::connectThroughWindow(*program, [pty] {
        return std::make_unique<MemoryPortTable>(QList<PortTableEntry>{{"\\Device\\ttyUSB0", "COM7"}},
                                                 QMap<QByteArray, QByteArray>{{"ttyUSB", "Test modem"}},
                                                 QMap<int, QString>{{7, pty}});
    });
    if (!error.isEmpty()) {
        std::fprintf(stderr, "not connected: %s\n", qPrintable(error));
        return 1;
    }
    Tf *f = program->f.get();
    const testui::WindowDriver user(f);
    f->OpenDialog1 = [list] { return list; };
    user.choosePage("TS2");
    user.pressMenuCommand("LB", QStringLiteral("Загрузить"));
    std::printf("SENDING\n");
    std::fflush(stdout);
    user.pressSend();
    std::printf("DONE\n");
    return 0;
}
