#pragma once

// A stand-in for the main window around one area: it records the status texts, warnings and notices the
// area gives, answers the file dialogs from a list, and lets the test set the page in front, the options and
// the busy state. The area's widgets go into page(), a plain widget.

#include "core/settings/settings.h"
#include "gui/common/busy_state.h"
#include "gui/common/shell.h"
#include "support/fake_engine.h"

#include <QList>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

namespace testui {

class FakeShell : public Shell
{
public:
    FakeShell() : m_column(new QVBoxLayout(&m_page)) {}

    QWidget *page() { return &m_page; }
    QVBoxLayout *column() { return m_column; }

    void setTrace(const QByteArray &text) override { traces << text; }
    QByteArray trace() const override { return traces.isEmpty() ? QByteArray() : traces.constLast(); }
    void warn(const QByteArray &text) override { warnings << text; }
    QString appFolder() const override { return folder; }
    BusyState &busy() override { return state; }
    const Options &options() const override { return opts; }
    void setOption(bool Options::*option, bool on) override { opts.*option = on; }
    SmsEngine &engine() override { return *phone; }
    Page currentPage() const override { return front; }
    QString askOpenFileName() override { return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst(); }
    QString askSaveFileName() override { return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst(); }
    bool inTray() const override { return minimised; }
    void showTrayBalloon(const QByteArray &text) override { balloons << text; }
    QWidget *dialogParent() override { return &m_page; }
    history::History *history() override { return records; }

    QList<QByteArray> traces;
    QList<QByteArray> warnings;
    QList<QByteArray> balloons;
    QString folder;
    BusyState state;
    Options opts;
    FakeEngine ownPhone;
    FakeEngine *phone = &ownPhone; // a test may put an engine of its own in
    Page front = Page::Client;
    QStringList openAnswers;
    QStringList saveAnswers;
    bool minimised = false;
    history::History *records = nullptr; // a test may hand the area a history; none at first

private:
    QWidget m_page;
    QVBoxLayout *m_column;
};

} // namespace testui
