#pragma once
// A barcode scanner types a part id as a burst of keys, a few milliseconds apart, ended
// by Return. Wherever the focus is in the inspection window, such a burst goes to the
// part id field and is not typed into the field that had the focus: an operator who
// last clicked into the operator field and then scans a part must not get
// "WangEX-0099" there and nothing armed.
//
// Keys of printable text reaching another widget of the window are held back; when the
// next key comes later than `gapMs` after the one before, they are a person typing and
// are delivered to their widget as they were (a delay of gapMs, 30 ms by default, that
// nobody notices). A Return coming within the gap after two or more held keys ends a
// scan: the held text is handed to scanned(), the keys are dropped. A key with Ctrl, Alt
// or Meta, or any other key, first delivers what is held. A gap of 0 turns the catcher
// off.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QKeyEvent;
class QWidget;

class ScanCatcher : public QObject
{
public:
    static constexpr int DefaultGapMs = 30;

    // Watches the keys of `window`'s widgets except `idField` (where a scan goes anyway);
    // `scanned` gets the text of every burst caught.
    ScanCatcher(QWidget *window, QWidget *idField, std::function<void(const QString &)> scanned);
    ~ScanCatcher() override;

    void setGapMs(int ms);
    int gapMs() const { return gap; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void deliverHeld();

    QWidget *window;
    QPointer<QWidget> idField;
    std::function<void(const QString &)> scanned;
    int gap = DefaultGapMs;
    QPointer<QWidget> target; // the widget the held keys were meant for
    QList<std::shared_ptr<QKeyEvent>> held;
    QString heldText;
    QElapsedTimer sinceLast;
    QTimer patience;
    bool delivering = false;
};
