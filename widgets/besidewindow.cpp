/*
 * Places a window beside another once, then on this and later calls shows it, raises it and makes
 * it active.
 */
#include "widgets/besidewindow.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

void showBeside(QWidget *window, QWidget *other, bool &placed, BesideHeight height)
{
    if (!placed && other) {
        const QRect frame = other->frameGeometry();
        // Resized before the position is worked out, which depends on the window's height.
        if (height == BesideHeight::MatchOther)
            window->resize(window->width(), std::max(window->minimumSizeHint().height(), other->height()));
        QPoint where(frame.right() + 8, frame.top());
        if (QScreen *screen = other->screen()) {
            // The left and top bounds win when the window is larger than the area.
            const QRect area = screen->availableGeometry();
            where.setX(std::max(area.left(), std::min(where.x(), area.right() - window->width())));
            where.setY(std::max(area.top(), std::min(where.y(), area.bottom() - window->height())));
        }
        window->move(where);
        placed = true;
    }
    window->show();
    window->raise();
    window->activateWindow();
}
