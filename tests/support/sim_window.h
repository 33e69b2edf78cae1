#pragma once

// The fixture of the window tests against the phone simulator: a simulator, a folder that stands for the one
// beside the program, and the program assembled over that folder as main() makes it, connected to the
// simulator through its connection window. A suite derives from it next to QObject, takes the steps it needs
// (start() takes them all) and calls finish() in its cleanup; a suite that needs no phone just leaves the
// simulator unstarted. Suites drive the main window through user() and read it through its widgets.

#include "core/modem/pdu.h"
#include "core/text/cp1251.h"
#include "gui/connect/connection_window.h"
#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "gui/views/log_view.h"
#include "support/phone_sim.h"
#include "support/sim_connection.h"
#include "support/window_driver.h"

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace testui {

class SimWindow
{
protected:
    std::unique_ptr<PhoneSim> m_sim;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_program;
    // The program's main window: its widget API, busy(), options(), the dialog hooks and the balloon record.
    Tf *m_f = nullptr;
    // Runs for every line the log receives, with the line (see watchLog).
    std::function<void(const QString &)> m_onLogLine;

    void startSim(const QStringList &args = {})
    {
        m_sim = std::make_unique<PhoneSim>();
        if (m_sim->start(args)) return;
        // A simulator that did not come up is dropped, so that the next test starts its own instead of
        // failing on this one's missing terminal.
        const QString error = m_sim->errorString();
        m_sim.reset();
        QFAIL(qPrintable(error));
    }
    void makeFolder() { m_dir = std::make_unique<QTemporaryDir>(); }
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        if (!m_dir) makeFolder();
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    // The program over the folder, not connected.
    void assemble()
    {
        if (!m_dir) makeFolder();
        m_program = assembleProgram(m_dir->path());
        m_f = m_program->f.get();
    }
    // The program over the folder, connected to the running simulator through the connection window.
    void openWindow()
    {
        if (!m_dir) makeFolder();
        if (!QFile::exists(m_dir->filePath(QStringLiteral("_config_.ini"))))
            writeFile(QStringLiteral("_config_.ini"), withQuickPhone({}));
        assemble();
        const QString error = connectToSim(*m_program, *m_sim);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // The program over a connected simulator; the files beside the program are written first. The settings
    // get no pause between messages and a short answer time unless they name their own.
    void start(const QByteArray &ini = {}, const QByteArray &phoneBook = {})
    {
        if (!m_sim) {
            startSim();
            if (QTest::currentTestFailed()) return;
        }
        writeFile(QStringLiteral("_config_.ini"), withQuickPhone(ini));
        if (!phoneBook.isEmpty()) writeFile(QStringLiteral("_phones_.txt"), phoneBook);
        openWindow();
    }
    void closeProgram()
    {
        m_f = nullptr;
        m_program.reset();
    }
    // The program goes before the folder and the simulator: its port closes first.
    void finish()
    {
        m_onLogLine = nullptr;
        closeProgram();
        m_dir.reset();
        m_sim.reset();
    }

    // Calls m_onLogLine with every line the log receives from now on, as it is written: a send shows the
    // log's lines only at its next refresh.
    void watchLog()
    {
        m_onLogLine = nullptr;
        auto *log = m_f->findChild<LogView *>();
        QVERIFY(log);
        QObject::connect(log, &LogView::lineAdded, m_f, [this](int, const QString &line) {
            if (m_onLogLine) m_onLogLine(line);
        });
    }

    // Fills a mailing page's list (LB, LB2) the user's way: the list's page brought forward, and a file with
    // the entries chosen in the open dialog of the list's "Загрузить".
    void loadList(const char *list, const QStringList &entries)
    {
        user().choosePage(qstrcmp(list, "LB") == 0 ? "TS2" : "TS3");
        QByteArray bytes;
        for (const QString &entry : entries)
            bytes += cp1251::fromUnicode(entry) + "\r\n";
        const QString name = QStringLiteral("list-%1.txt").arg(QLatin1String(list));
        writeFile(name, bytes);
        const QString path = m_dir->filePath(name);
        const auto previous = m_f->OpenDialog1;
        m_f->OpenDialog1 = [path] { return path; };
        user().pressMenuCommand(list, QStringLiteral("Загрузить"));
        m_f->OpenDialog1 = previous;
    }

    // The main window as its user drives it.
    WindowDriver user() const { return WindowDriver(m_f); }

    // A simulator control line that must be answered OK.
    void control(const QString &line)
    {
        const QString reply = m_sim->command(line);
        QVERIFY2(reply.startsWith(QLatin1String("OK")), qPrintable(line + QStringLiteral(" -> ") + reply));
    }
    // A message arrives in the phone's storage.
    void deliver(const QString &sender, const QString &text, const char *time = "2009-03-05T14:07:00+03:00",
                 const QString &storage = QStringLiteral("ME"))
    {
        control(QStringLiteral("deliver %1 %2 ucs2 %3 time=%4")
                    .arg(storage, sender, QString::fromLatin1(text.toUtf8().toHex()), QLatin1String(time)));
    }
    // Messages from +79160000<from> to +79160000<to>, each with its number as text ("text 7").
    void deliverNumbered(int from, int to)
    {
        for (int n = from; n <= to; ++n)
            deliver(QStringLiteral("+791600000%1").arg(n, 2, 10, QLatin1Char('0')),
                    QStringLiteral("text %1").arg(n));
    }
    // How many messages the phone's storage holds.
    int onPhone() { return m_sim->command(QStringLiteral("inbox")).section(QLatin1Char(' '), 1, 1).toInt(); }
    // The messages the phone was handed to send, decoded, in order; the phone's record is kept.
    QList<pdu::Message> submittedSoFar()
    {
        const QStringList reply = m_sim->command(QStringLiteral("submitted")).split(QLatin1Char(' '));
        QList<pdu::Message> out;
        for (int i = 2; i < reply.size(); ++i) {
            const pdu::DecodeResult r = pdu::decode(reply.at(i).toLatin1());
            if (r.error == pdu::Error::None) out << r.message;
        }
        return out;
    }
    // The messages the phone was handed since the last call, decoded.
    QList<pdu::Message> submitted()
    {
        const QList<pdu::Message> out = submittedSoFar();
        m_sim->command(QStringLiteral("clear-submitted"));
        return out;
    }
    // The numbers of submittedSoFar().
    QStringList submittedNumbers()
    {
        QStringList out;
        for (const pdu::Message &m : submittedSoFar())
            out << m.address.value;
        return out;
    }
};

} // namespace testui
