#pragma once
// What the window tells the additions beside it (session log, trend window, inspection
// window, publisher) about its two tables, in a form that does not depend on the
// interface language.

#include "device/shownvalue.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One row appended to the real-time table.
struct LiveRow {
    int number = 0;          // as in the table's first column
    QDateTime time;          // local time the result reached the window, with milliseconds
    bool automatic = false;  // automatic ranging
    QString rangeText;       // as the table shows it ("10mΩ"; the same in both languages)
    QString valueText;       // as the table shows it ("12.345mΩ", "OL")
    protocol::ShownValue value;
};
Q_DECLARE_METATYPE(LiveRow)
