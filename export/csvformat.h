#pragma once
// The session log's CSV format, shared by the window's session log and the
// command-line logger, so that one reader serves the files of both.
//
// - RFC 4180: fields separated by ',', a field holding ',', '"', CR or LF enclosed in
//   '"' with inner '"' doubled; UTF-8 without BOM; every line, the last included,
//   ends with '\n'.
// - A header line first: liveCsvHeader() or storedCsvHeader().
// - Live lines: number,time,mode,range,reading,ohms
//     number   as in the table ("1", "2", ...)
//     time     local time, ISO 8601 with milliseconds and UTC offset:
//              2026-12-16T10:15:02.123+08:00
//     mode     auto or manual (automatic or manual ranging)
//     range    as the table shows it ("10mΩ")
//     reading  as the table shows it ("12.345mΩ", "OL")
//     ohms     the reading in ohms as exact decimal text (protocol::ohmsText:
//              "0.012345"); empty for OL or a text that is no reading
// - Stored lines: number,reading,ohms, the same way.
// Pure functions, no I/O. The lines are UTF-8 bytes ready to be written as they are.

#include "base/csvfield.h"
#include "device/shownvalue.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// "number,time,mode,range,reading,ohms\n"
QByteArray liveCsvHeader();
// "number,reading,ohms\n"
QByteArray storedCsvHeader();

// One line of a live log, '\n' included.
QByteArray liveCsvLine(int number, const QDateTime &time, bool automatic, const QString &rangeText,
                       const QString &valueText, const protocol::ShownValue &value);
// One line of a stored-record file, '\n' included.
QByteArray storedCsvLine(int number, const QString &valueText, const protocol::ShownValue &value);

// `time` in local time as 2026-12-16T10:15:02.123+08:00 (the offset in force at that
// moment, "+00:00" for UTC), whatever the locale; empty for an invalid time.
QString csvTimestamp(const QDateTime &time);

// A file name without extension: `prefix`, '_', and `time` in local time as
// yyyyMMdd_hhmmss ("live_20261216_101502").
QString csvFileBaseName(const QString &prefix, const QDateTime &time);
