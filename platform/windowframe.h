#pragma once

#include <QMargins>
#include <QStyle>

namespace platform {

// The frame the desktop will draw around a window that is not shown yet (its real frame
// is known only once it is up): a title bar and a thin border, as most desktops draw
// them. Too much of it only leaves a gap at the screen's edge.
inline QMargins estimatedWindowFrame(const QStyle* style) {
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    return QMargins(border, style->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
}

}  // namespace platform
