/*
 * Snaps a top-level window whenever it moves. The constructor hooks the window's events. Each move
 * the filter did not cause itself runs snap(), which gathers the frames of the program's other
 * visible, unminimised windows and dialogs. It passes them, the screen's available area and the
 * chosen edges to snapFrame, and moves the window to the returned point when it differs.
 * m_snapping stops that move from snapping again.
 */
#include "gui/views/form_magnet.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

FormMagnet::FormMagnet(QWidget *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

bool FormMagnet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Move && !m_snapping) snap();
    return QObject::eventFilter(watched, event);
}

void FormMagnet::snap()
{
    // A minimised, maximised or full-screen window keeps its place, as does a hidden one.
    if (!m_window->isVisible() || m_window->isMinimized() || m_window->isMaximized() ||
        m_window->isFullScreen())
        return;
    const QScreen *screen = m_window->screen();
    if (!screen) return;
    QList<QRect> others;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (w == m_window || !w->isVisible() || w->isMinimized()) continue;
        const Qt::WindowType type = w->windowType();
        // Menus, tool tips, pop-ups and the like are not snapped against.
        if (type != Qt::Window && type != Qt::Dialog) continue;
        others.append(w->frameGeometry());
    }
    const QRect frame = m_window->frameGeometry();
    const QPoint target = snapFrame(frame, screen->availableGeometry(), m_edges, others);
    if (target == frame.topLeft()) return;
    // The move below reports itself as another move; that one is already in place.
    m_snapping = true;
    m_window->move(target);
    m_snapping = false;
}
