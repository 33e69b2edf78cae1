#pragma once

#include "core/modem/at_transport.h"

#include <QByteArrayList>
#include <QList>
#include <QTimer>
#include <utility>

// A phone that answers from a recorded transcript: each write takes the next step, whose reply arrives in
// the given pieces, each as its own readyRead from the event loop (as a serial port delivers them).
class ScriptedTransport : public AtTransport
{
    Q_OBJECT
public:
    struct Step
    {
        QByteArrayList reply;   // pieces, delivered one event after another
        bool immediate = false; // deliver inside write(), before the caller starts waiting
    };

    void addStep(const QByteArrayList &reply, bool immediate = false) { m_steps.append({reply, immediate}); }

    bool isOpen() const override { return m_open; }
    bool write(const QByteArray &data) override
    {
        if (!m_open) return false;
        written.append(data);
        if (m_steps.isEmpty()) return true; // a silent phone
        const Step step = m_steps.takeFirst();
        if (step.immediate) {
            for (const QByteArray &piece : step.reply)
                deliver(piece);
        } else {
            deliverLater(step.reply);
        }
        return true;
    }
    QByteArray readAll() override { return std::exchange(m_input, {}); }
    void close() override { m_open = false; }

    // Bytes arriving from the phone now.
    void deliver(const QByteArray &bytes)
    {
        m_input.append(bytes);
        emit readyRead();
    }
    // The line goes dead.
    void hangUp()
    {
        m_open = false;
        emit lost();
    }

    QByteArrayList written;

private:
    void deliverLater(QByteArrayList pieces)
    {
        if (pieces.isEmpty()) return;
        const QByteArray first = pieces.takeFirst();
        QTimer::singleShot(0, this, [this, first, pieces] {
            deliver(first);
            deliverLater(pieces);
        });
    }

    QList<Step> m_steps;
    QByteArray m_input;
    bool m_open = true;
};
