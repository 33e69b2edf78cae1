/*
 * Holds back a piece of work until a widget's first paint or first show. Each call makes a
 * one-shot event filter object that is a child of the widget. When the awaited event arrives, the
 * filter removes itself, runs the work once and deletes itself, so a later paint or show never
 * runs it again.
 */
#include "gui/shell/first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class AfterFirstPaint : public QObject
{
public:
    // A child of the window: if the event never comes, the filter and its work are deleted with
    // the window.
    AfterFirstPaint(QWidget *window, std::function<void()> work) : QObject(window), m_work(std::move(work))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // On the next turn: the paint pass that brought this event still has the children to paint.
            QTimer::singleShot(0, this, [this] {
                m_work();
                deleteLater();
            });
        }
        // Always false: the filter only watches, and the paint or show still reaches the widget.
        return false;
    }

private:
    std::function<void()> m_work;
};

class OnFirstShow : public QObject
{
public:
    OnFirstShow(QWidget *widget, std::function<void()> work) : QObject(widget), m_work(std::move(work))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            m_work();
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

} // namespace

void afterFirstPaint(QWidget *window, std::function<void()> work)
{
    new AfterFirstPaint(window, std::move(work));
}

void onFirstShow(QWidget *widget, std::function<void()> work)
{
    new OnFirstShow(widget, std::move(work));
}
