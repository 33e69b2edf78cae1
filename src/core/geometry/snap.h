#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// Where a window being dragged comes to rest when the magnet pulls it: onto the screen's available edges
// (those switched on) and against the edges of the program's other windows.
struct SnapEdges
{
    bool left = true;
    bool top = true;
    bool right = true;
    bool bottom = true;
};

// How close, in pixels, an edge must come to be pulled.
inline constexpr int kSnapDistance = 12;

// The top-left corner the frame should move to: each axis pulled onto the nearest edge within kSnapDistance,
// the screen's edges first; the frame's own position when nothing is that close.
QPoint snapFrame(const QRect &frame, const QRect &available, const SnapEdges &edges,
                 const QList<QRect> &otherWindows);
