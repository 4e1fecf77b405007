#pragma once
// The CSV the logger writes, in the session log's format: RFC 4180, UTF-8 without a
// byte-order mark, '\n' line ends, a header line. Live columns
// number,time,mode,range,reading,ohms; stored columns number,reading,ohms. The time is
// local ISO 8601 with milliseconds and the UTC offset; mode is auto or manual; range and
// reading are the English table texts; ohms is the reading's exact decimal value in
// ohms, empty for OL.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace cli {

struct LiveCsvRow {
    int number = 0;
    QDateTime time;
    bool automatic = false;
    QString rangeText;
    QString readingText;
};

QByteArray liveCsvHeader();
QByteArray liveCsvRow(const LiveCsvRow &row);
QByteArray storedCsvHeader();
QByteArray storedCsvRow(int number, const QString &readingText);

// 2026-12-16T10:15:02.123+08:00
QString isoLocalTime(const QDateTime &time);

} // namespace cli
