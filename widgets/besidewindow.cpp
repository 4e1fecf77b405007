/*
 * Places a window next to another the first time and shows, raises and activates it on every call.
 * showBeside gathers the frames and the screen's free area; besideGeometry does the arithmetic on
 * those values alone. The caller's placed flag carries the state between calls: once it is set,
 * the geometry is left alone.
 */
#include "widgets/besidewindow.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int Gap = 8; // between the two frames

} // namespace

QRect besideGeometry(const QRect &area, const QRect &other, QSize wanted, const QSize &minimum,
                     const QMargins &decoration)
{
    const int decorationWidth = decoration.left() + decoration.right();
    const int decorationHeight = decoration.top() + decoration.bottom();
    // The minimum is applied last and so wins over the screen: 300 free with a minimum of 400
    // gives 400.
    wanted.setWidth(std::max(minimum.width(), std::min(wanted.width(), area.width() - decorationWidth)));
    wanted.setHeight(std::max(minimum.height(), std::min(wanted.height(), area.height() - decorationHeight)));
    const int frameWidth = wanted.width() + decorationWidth;
    const int frameHeight = wanted.height() + decorationHeight;

    // QRect::right() is the last column inside, hence the + 1: a frame 800 wide at 0 has right()
    // 799, so this one starts at 808.
    int left = other.right() + 1 + Gap;                  // the frame's left edge
    if (left + frameWidth > area.right() + 1) {
        const int onTheLeft = other.left() - Gap - frameWidth;
        left = onTheLeft >= area.left() ? onTheLeft : std::max(area.left(), area.right() + 1 - frameWidth);
    }
    // The outer max keeps the top edge inside the area even when the frame is taller than it.
    const int top = std::max(area.top(), std::min(other.top(), area.bottom() + 1 - frameHeight));
    return QRect(QPoint(left + decoration.left(), top + decoration.top()), wanted);
}

void showBeside(QWidget *window, QWidget *other, bool &placed, BesideHeight height)
{
    // Without another window placed stays false, so a later call can still do the placing.
    if (!placed && other) {
        QSize wanted = window->size();
        if (height == BesideHeight::MatchOther)
            wanted.setHeight(std::max(window->minimumSizeHint().height(), other->height()));
        const QRect frame = other->frameGeometry();
        const QRect inside = other->geometry();
        // Not shown yet, the window has no frame of its own: the other's is the guess.
        const QMargins decoration(inside.left() - frame.left(), inside.top() - frame.top(),
                                  frame.right() - inside.right(), frame.bottom() - inside.bottom());
        QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
        QRect area = frame.adjusted(0, 0, 1000, 1000); // no screen known: anywhere to the right
        if (QScreen *screen = other->screen())
            area = screen->availableGeometry();
        window->setGeometry(besideGeometry(area, frame, wanted, minimum, decoration));
        placed = true;
    }
    window->show();
    window->raise();
    window->activateWindow();
}
