#include "core/geometry/snap.h"

#include <cstdlib>
#include <optional>

namespace {

// Keeps the smallest shift within reach.
void consider(std::optional<int> &best, int shift)
{
    if (std::abs(shift) > kSnapDistance) return;
    if (!best || std::abs(shift) < std::abs(*best)) best = shift;
}

// Whether two ranges [a1, a2) and [b1, b2) overlap or touch within the snap distance.
bool near(int a1, int a2, int b1, int b2)
{
    return a1 <= b2 + kSnapDistance && b1 <= a2 + kSnapDistance;
}

} // namespace

QPoint snapFrame(const QRect &frame, const QRect &available, const SnapEdges &edges,
                 const QList<QRect> &otherWindows)
{
    // QRect's right() and bottom() are the last pixel inside; an edge here is the first pixel outside.
    const int left = frame.x();
    const int top = frame.y();
    const int right = frame.x() + frame.width();
    const int bottom = frame.y() + frame.height();

    std::optional<int> dx;
    std::optional<int> dy;
    if (edges.left) consider(dx, available.x() - left);
    if (edges.right) consider(dx, available.x() + available.width() - right);
    if (edges.top) consider(dy, available.y() - top);
    if (edges.bottom) consider(dy, available.y() + available.height() - bottom);

    std::optional<int> gx;
    std::optional<int> gy;
    for (const QRect &other : otherWindows) {
        const int oLeft = other.x();
        const int oTop = other.y();
        const int oRight = other.x() + other.width();
        const int oBottom = other.y() + other.height();
        if (near(top, bottom, oTop, oBottom)) {
            consider(gx, oRight - left); // our left edge against its right edge
            consider(gx, oLeft - right); // our right edge against its left edge
        }
        if (near(left, right, oLeft, oRight)) {
            consider(gy, oBottom - top);
            consider(gy, oTop - bottom);
        }
    }
    if (!dx) dx = gx;
    if (!dy) dy = gy;
    return frame.topLeft() + QPoint(dx.value_or(0), dy.value_or(0));
}
