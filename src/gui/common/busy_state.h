#pragma once

#include <QObject>

#include <array>

// What the window is busy with. The handlers hold a Guard for as long as they are busy with a kind; the guard
// clears the kind on every way out of the scope, exceptions included.
//
// A kind is one flag, not a count: the end of any guard clears it, even when an outer guard of the same kind
// is still alive. The inbox relies on this: a caller marks reading before it hands over to the read, and the
// read's own guard clears the mark when the read ends.
class BusyState : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Sending, Reading, Deleting, ClearingInbox, Typing };

    class Guard
    {
    public:
        Guard(BusyState &state, Kind kind) : m_state(state), m_kind(kind) { m_state.set(m_kind, true); }
        ~Guard() { m_state.set(m_kind, false); }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        BusyState &m_state;
        Kind m_kind;
    };

    using QObject::QObject;

    bool is(Kind kind) const { return m_flags[static_cast<std::size_t>(kind)]; }
    bool isSending() const { return is(Kind::Sending); }
    bool isReading() const { return is(Kind::Reading); }
    bool isDeleting() const { return is(Kind::Deleting); }
    bool isClearingInbox() const { return is(Kind::ClearingInbox); }
    bool isTyping() const { return is(Kind::Typing); }

signals:
    // A kind was set or cleared; not emitted when a guard finds its kind already as it leaves it.
    void changed(BusyState::Kind kind, bool busy);

private:
    void set(Kind kind, bool busy);

    std::array<bool, 5> m_flags{};
};
