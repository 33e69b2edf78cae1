#pragma once

// How window tests connect the program to a running PhoneSim, the way its user connects it, and a recorder of
// every status text the window could have painted.

#include "core/modem/modem_engine.h"
#include "core/modem/port_table.h"
#include "core/text/cp1251.h"
#include "gui/common/engine_texts.h"
#include "gui/connect/connection_window.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "support/phone_sim.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace testui {

// Settings that make the simulator quick to work with: no pause between messages and a short time limit.
// Keys the test's own settings name are left to them.
inline QByteArray withQuickPhone(QByteArray ini)
{
    QByteArray keys;
    if (!ini.contains("SendDelay=")) keys += "SendDelay=0\r\n";
    if (!ini.contains("Timeout=")) keys += "Timeout=3000\r\n";
    if (!ini.contains("SendRetry=")) keys += "SendRetry=0\r\n";
    const qsizetype section = ini.indexOf("[SMSMode]");
    if (section < 0) {
        if (!ini.isEmpty() && !ini.endsWith('\n')) ini += "\r\n";
        return ini + "[SMSMode]\r\n" + keys;
    }
    const qsizetype lineEnd = ini.indexOf('\n', section);
    if (lineEnd < 0) return ini + "\r\n" + keys;
    return ini.insert(lineEnd + 1, keys);
}

// A port table with the one device the simulator is: COM<number>, a USB modem on its terminal.
inline std::function<std::unique_ptr<PortTable>()> simPortTable(PhoneSim &sim, int number = 7)
{
    PhoneSim *s = &sim;
    return [s, number] {
        return std::make_unique<MemoryPortTable>(
            QList<PortTableEntry>{{"\\Device\\ttyUSB0", "COM" + QByteArray::number(number)}},
            QMap<QByteArray, QByteArray>{{"ttyUSB", "Test modem"}},
            QMap<int, QString>{{number, s->ptyPath()}});
    };
}

// Connects the program through its connection window as the user does: the port of the device the table
// lists, "Подключиться", then "Продолжить". The settings in the program's folder are the ones used. Empty on
// success, else what the connection window shows.
inline QString connectThroughWindow(Program &program, std::function<std::unique_ptr<PortTable>()> table,
                                    int number = 7)
{
    Tf3 *f3 = program.f3.get();
    f3->portTable = std::move(table);
    f3->show();
    f3->edtPort->setText(QString::number(number));
    f3->btnOpenPort->click();
    if (!f3->btnNext->isEnabled()) {
        const QString shown = f3->lblInfo->text();
        return shown.isEmpty() ? QStringLiteral("?") : shown;
    }
    f3->btnNext->click();
    return {};
}

// Connects the program to the simulator as port 7.
inline QString connectToSim(Program &program, PhoneSim &sim)
{
    return connectThroughWindow(program, simPortTable(sim));
}

// Every status text the window could have painted, in order: each is taken when pending events are handled.
class TraceRecorder
{
public:
    explicit TraceRecorder(const QWidget *window)
    {
        const QLabel *status = window->findChild<QLabel *>(QStringLiteral("lblTrace"));
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, status] {
            if (!status) return;
            const QString now = status->text();
            if (m_seen.isEmpty() || m_seen.last() != now) m_seen << now;
        });
        m_timer.start();
    }
    QStringList seen() const { return m_seen; }

private:
    QTimer m_timer;
    QStringList m_seen;
};

} // namespace testui
