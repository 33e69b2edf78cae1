#pragma once

// Window tests against the phone simulator: the main window's engine connected to a running PhoneSim, and a
// recorder of every status text the window could have painted.

#include "core/modem/modem_engine.h"
#include "core/text/cp1251.h"
#include "gui/shell/engine_texts.h"
#include "gui/shell/mainwindow.h"
#include "support/phone_sim.h"

#include <QStringList>
#include <QTimer>

namespace testui {

// Points the window's engine at the simulator ("COM7" and any other port name resolve to its terminal), hands
// it the loaded settings with no pause between messages and a short time limit, and connects. Empty on
// success, else the engine's error text.
inline QString connectToSim(Tf &f, PhoneSim &sim)
{
    auto *engine = qobject_cast<ModemEngine *>(f.SMS1);
    if (!engine) return QStringLiteral("the window's engine is not a ModemEngine");
    PhoneSim *s = &sim;
    engine->setPortResolver([s](const QString &) { return s->ptyPath(); });
    f.ApplyModemSettings(7);
    engine->setSendDelay(0);
    engine->setSendRetry(0);
    engine->setTimeout(3000);
    if (!engine->connectToPhone())
        return engine->errorCode() == 0 ? QStringLiteral("?") : engineErrorText(engine->errorCode());
    return {};
}

// Every status text the window could have painted, in order: each is taken when pending events are handled.
class TraceRecorder
{
public:
    explicit TraceRecorder(const Tf *f)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, f] {
            const QString now = cp1251::toUnicode(f->trace());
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
