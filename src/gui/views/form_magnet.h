#pragma once

#include "core/geometry/snap.h"

#include <QObject>

class QWidget;

// Pulls a window being dragged onto the screen's available edges (those switched on) and against the
// program's other visible windows, once it comes within kSnapDistance of them.
class FormMagnet : public QObject
{
    Q_OBJECT

public:
    explicit FormMagnet(QWidget *window);

    void setScreenEdges(const SnapEdges &edges) { m_edges = edges; }
    SnapEdges screenEdges() const { return m_edges; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void snap();

    QWidget *m_window;
    SnapEdges m_edges;
    bool m_snapping = false;
};
