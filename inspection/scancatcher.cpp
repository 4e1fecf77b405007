/*
 * Filters the key presses of the whole application, holds back printable ones aimed at the
 * window's other fields, and tells a scan from typing by the time between keys. A burst ended by
 * Return goes to the callback; otherwise deliverHeld() sends the keys on, called by the filter or
 * by the patience timer when no further key comes. The held keys, their text, their target and the
 * time of the last key describe one burst and must change together.
 */
#include "inspection/scancatcher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int MinScanLength = 2;

bool isPlainText(const QKeyEvent *key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

bool isReturn(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

ScanCatcher::ScanCatcher(QWidget *window, QWidget *idField, std::function<void(const QString &)> scanned)
    : QObject(window)
    , window(window)
    , idField(idField)
    , scanned(std::move(scanned))
{
    patience.setSingleShot(true);
    connect(&patience, &QTimer::timeout, this, &ScanCatcher::deliverHeld);
    qApp->installEventFilter(this);
}

ScanCatcher::~ScanCatcher()
{
    qApp->removeEventFilter(this);
}

void ScanCatcher::setGapMs(int ms)
{
    // The keys were held under the old gap, so they go out before it changes.
    deliverHeld();
    gap = std::max(0, ms);
}

bool ScanCatcher::eventFilter(QObject *watched, QEvent *event)
{
    // While deliverHeld() resends keys they pass through here again; without the delivering flag
    // they would be held a second time.
    if (event->type() != QEvent::KeyPress || delivering || gap == 0)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget == idField || widget->window() != window || !widget->isEnabled())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool inTime = !held.isEmpty() && sinceLast.isValid() && sinceLast.elapsed() <= gap && widget == target;
    if (isReturn(key) && inTime && heldText.size() >= MinScanLength) {
        // A scan: the held keys never reach their field.
        const QString text = heldText;
        held.clear();
        heldText.clear();
        patience.stop();
        scanned(text);
        return true;
    }
    // With a gap of 30, a key 50 ms after the last one first releases the held text and then
    // starts a new burst itself. A key that is not plain text passes on after the release, which
    // keeps the order typed.
    if (!isPlainText(key) || (!held.isEmpty() && !inTime)) {
        deliverHeld();
        if (!isPlainText(key))
            return false;
    }
    target = widget;
    // Copied, because Qt's event lives only as long as its dispatch.
    held.append(std::make_shared<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                                            ushort(key->count())));
    heldText += key->text();
    sinceLast.start();
    // One more than the gap, so a key arriving exactly at the gap still counts as in time.
    patience.start(gap + 1);
    return true;
}

void ScanCatcher::deliverHeld()
{
    patience.stop();
    // The list is emptied before anything is sent, since handling a key can lead back into this
    // method.
    const QList<std::shared_ptr<QKeyEvent>> keys = std::move(held);
    held.clear();
    heldText.clear();
    if (!target)
        return;
    delivering = true;
    for (const auto &key : keys) {
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), ushort(key->count()));
        QApplication::sendEvent(target, &copy);
        // A key may destroy its own widget; the QPointer is then null and the remaining keys have
        // nowhere to go.
        if (!target)
            break;
    }
    delivering = false;
}
