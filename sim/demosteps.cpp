/*
 * Plays a script of steps on the running Qt windows. playDemoSteps() splits the text and hands it
 * to the event loop; playNext() then works through the steps, looks up each target by object name
 * and lets doStep() act on it, while shoot() takes the pictures. A wait leaves the loop, and a
 * timer resumes at the position kept in the shared Player. Triggers and clicks are only queued, so
 * a step that relies on their effect needs a wait before it.
 */
#include "sim/demosteps.h"

#include "sim/siminstrument.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

// Searches for QObject, not QWidget, because actions are no widgets. Hidden windows are searched
// too, and the first match wins, so a name should be unique among all windows.
QObject *findNamed(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name)
            return top;
        if (QObject *found = top->findChild<QObject *>(name))
            return found;
    }
    return nullptr;
}

void pressReturn(QWidget *widget)
{
    // sendEvent() delivers at once and takes no ownership, so the events can live on the stack,
    // and the widget needs no keyboard focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// The screen around the named top-level windows, with what lies outside them painted
// in a desktop colour (there is no desktop under Xvfb).
bool shoot(const QString &file, const QStringList &names)
{
    QRect around;
    QRegion covered;
    for (const QString &name : names) {
        auto *widget = qobject_cast<QWidget *>(findNamed(name));
        if (!widget || !widget->isVisible())
            return false;
        // A named field stands for its whole window, title bar and borders included.
        const QRect frame = widget->window()->frameGeometry();
        around |= frame;
        covered += frame;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || around.isEmpty())
        return false;
    QPixmap picture = screen->grabWindow(0, around.x(), around.y(), around.width(), around.height());
    QPainter painter(&picture);
    // The picture's origin is the corner of `around`, so the frames are shifted to match. Frames
    // 200 wide at x = 100 and 100 wide at x = 400 make a picture 400 wide, in which only columns
    // 200 to 299 are painted over.
    painter.setClipRegion(QRegion(picture.rect()) - covered.translated(-around.topLeft()));
    painter.fillRect(picture.rect(), QColor(0xc9, 0xcc, 0xd1));
    painter.end();
    if (!picture.save(file))
        return false;
    std::printf("%s\n", qPrintable(file));
    std::fflush(stdout);
    return true;
}

// Does one step; false when its object is missing or of another kind.
bool doStep(const QString &verb, QObject *target, const QString &argument)
{
    if (verb == QLatin1String("trigger")) {
        auto *action = qobject_cast<QAction *>(target);
        if (!action)
            return false;
        // A modal dialog runs its own loop: the next steps go on inside it.
        QTimer::singleShot(0, action, &QAction::trigger);
        return true;
    }
    if (verb == QLatin1String("click")) {
        auto *button = qobject_cast<QAbstractButton *>(target);
        if (!button)
            return false;
        // Queued for the same reason as a trigger: a click may open a modal dialog, which would
        // hold up playNext() until it closed.
        QTimer::singleShot(0, button, &QAbstractButton::click);
        return true;
    }
    if (verb == QLatin1String("type")) {
        auto *edit = qobject_cast<QLineEdit *>(target);
        if (!edit)
            return false;
        edit->setText(argument);
        pressReturn(edit);
        return true;
    }
    if (verb == QLatin1String("index")) {
        if (auto *combo = qobject_cast<QComboBox *>(target)) {
            combo->setCurrentIndex(argument.toInt());
            // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice, so
            // slots connected to it would miss the step.
            emit combo->activated(argument.toInt());
            return true;
        }
        if (auto *tabs = qobject_cast<QTabWidget *>(target)) {
            tabs->setCurrentIndex(argument.toInt());
            return true;
        }
        return false;
    }
    if (verb == QLatin1String("check")) {
        // A checkable group box is not a QAbstractButton and needs its own case. Any argument but
        // "1" unchecks.
        if (auto *box = qobject_cast<QGroupBox *>(target)) {
            box->setChecked(argument == QLatin1String("1"));
            return true;
        }
        if (auto *button = qobject_cast<QAbstractButton *>(target)) {
            button->setChecked(argument == QLatin1String("1"));
            return true;
        }
        return false;
    }
    if (verb == QLatin1String("value")) {
        // The two spin box classes are unrelated siblings, hence two casts; each limits the value
        // to its own range.
        if (auto *spin = qobject_cast<QDoubleSpinBox *>(target)) {
            spin->setValue(argument.toDouble());
            return true;
        }
        if (auto *spin = qobject_cast<QSpinBox *>(target)) {
            spin->setValue(argument.toInt());
            return true;
        }
        return false;
    }
    if (verb == QLatin1String("focus")) {
        auto *widget = qobject_cast<QWidget *>(target);
        if (!widget)
            return false;
        widget->activateWindow();
        widget->setFocus();
        return true;
    }
    return false;
}

// Held by shared_ptr, so that the pending timer keeps the script and its position alive between
// two calls of playNext().
struct Player {
    QStringList steps;
    int next = 0;
};

void playNext(const std::shared_ptr<Player> &player, QObject *context)
{
    while (player->next < player->steps.size()) {
        const int number = player->next + 1;
        // The position moves on before the step is done, so a failed step is not repeated. Empty
        // steps, as after a trailing ';', still count in the reported number.
        const QString step = player->steps.at(player->next++).trimmed();
        if (step.isEmpty())
            continue;
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString name = step.section(QLatin1Char(' '), 1, 1);
        // The argument is all that follows the second space: "type NAME a b" types "a b".
        const QString argument = step.section(QLatin1Char(' '), 2);
        if (verb == QLatin1String("wait")) {
            // The timer is bound to `context`: if that is destroyed during the wait, the remaining
            // steps are dropped.
            QTimer::singleShot(name.toInt(), context, [player, context] { playNext(player, context); });
            return;
        }
        // The cable pulled and plugged back: the window's unplug message and its reconnection.
        if (verb == QLatin1String("unplug") || verb == QLatin1String("replug")) {
            if (verb == QLatin1String("unplug"))
                sim::SimInstrument::instance().unplug();
            else
                sim::SimInstrument::instance().replug();
            continue;
        }
        if (verb == QLatin1String("quit")) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        if (verb == QLatin1String("shoot")) {
            // Here the second word is the file, so its path cannot contain a space; the window
            // names come from the argument.
            if (!shoot(name, argument.split(QLatin1Char(' '), Qt::SkipEmptyParts)))
                std::fprintf(stderr, "OHM_SIM_STEPS step %d (%s): no picture taken\n", number, qPrintable(step));
            continue;
        }
        QObject *target = findNamed(name);
        if (!target || !doStep(verb, target, argument))
            std::fprintf(stderr, "OHM_SIM_STEPS step %d (%s): no such object or not one for this step\n", number,
                         qPrintable(step));
    }
}

} // namespace

void playDemoSteps(const QString &steps, QObject *context)
{
    auto player = std::make_shared<Player>();
    player->steps = steps.split(QLatin1Char(';'));
    QTimer::singleShot(0, context, [player, context] { playNext(player, context); });
}
