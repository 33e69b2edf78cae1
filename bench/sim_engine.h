#pragma once

// The engine set up as the settings file's defaults give it (init string AT&F, memory ME, validity 1D),
// except that nothing waits between messages or retries, and its port leads to a phone-sim terminal.

#include "core/modem/modem_engine.h"

#include <QString>

inline void configureForSim(ModemEngine &engine, const QString &pty, const QString &port, int timeoutMs,
                            int baud)
{
    engine.setPortResolver([pty](const QString &) { return pty; });
    engine.setPort(port);
    engine.setTimeout(timeoutMs);
    engine.setBaudRate(baud);
    engine.setParity(QStringLiteral("N"));
    engine.setDataBits(8);
    engine.setStopBits(QStringLiteral("1"));
    engine.setModemInitString(QStringLiteral("AT&F"));
    engine.setValidity(QStringLiteral("1D"));
    engine.setSendDelay(0);
    engine.setSendRetry(0);
    engine.setLongMessage(3);
    engine.setCharacter(0);
    engine.setMessageMemory(QStringLiteral("ME"));
}
