#pragma once

// The fixture of the window tests against a fake engine: a folder that stands for the one beside the program,
// with the settings and the phone book the test writes before the start, the program assembled over it as
// main() makes it, and a FakeEngine (or a suite's own kind) in place of the phone. A suite derives from it
// next to QObject, calls start() in the test or in init(), and finish() in its cleanup; stop() and start()
// again restart the program over the same folder. The engine is the test's to script and to read; the window
// is read only through what it shows (user()).

#include "gui/shell/assembly.h"
#include "gui/shell/mainwindow.h"
#include "support/fake_engine.h"
#include "support/window_driver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace testui {

class FakeWindow
{
protected:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_program;
    Tf *m_f = nullptr;              // the program's main window
    FakeEngine *m_engine = nullptr; // owned by the window

    // Writes a file into the program's folder; before start() for the files read at the start.
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        if (!m_dir) m_dir = std::make_unique<QTemporaryDir>();
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    QString filePath(const QString &name) const { return m_dir->filePath(name); }

    // The program over the folder with _config_.ini and _phones_.txt as given (none when empty), its engine
    // replaced by the one given, or by a plain FakeEngine.
    void start(const QByteArray &ini = {}, const QByteArray &phoneBook = {}, FakeEngine *engine = nullptr)
    {
        if (m_program) qFatal("the program is already running: stop() it first");
        if (!m_dir) m_dir = std::make_unique<QTemporaryDir>();
        if (!ini.isEmpty()) writeFile(QStringLiteral("_config_.ini"), ini);
        if (!phoneBook.isEmpty()) writeFile(QStringLiteral("_phones_.txt"), phoneBook);
        m_program = assembleProgram(m_dir->path());
        m_f = m_program->f.get();
        m_engine = engine ? engine : new FakeEngine;
        m_f->setEngine(m_engine);
    }

    // The program goes without its window being closed, so the counters a close writes are not written. Its
    // folder stays, with whatever the program wrote into it, for the next start().
    void stop()
    {
        m_engine = nullptr;
        m_f = nullptr;
        m_program.reset();
    }

    // The program goes before its folder.
    void finish()
    {
        stop();
        m_dir.reset();
    }

    // The main window as its user drives it.
    WindowDriver user() const { return WindowDriver(m_f); }
};

} // namespace testui
