#pragma once
// The messages published for the rows of a CSV journal (the session log, the logger's
// file, the results file). A row is published as one JSON object, UTF-8, built from the
// row's own CSV line and the file's header: one member per column, in the file's order,
// then the members that hold for the whole run (instrument, host):
//
//   {"number":17,"time":"2026-12-16T08:00:01.700+01:00","mode":"auto","range":"10mΩ",
//    "reading":"12.345mΩ","ohms":0.012345,"instrument":"/dev/hidraw3","host":"bench-4"}
//
// Columns that hold figures (number, ohms, the limits, the statistics) are JSON numbers
// written with the file's own digits, so the consumer sees exactly what the file says;
// an empty one (OL, a limit that is off) is null. Every other column is a string.
// Building a message from the line alone is what lets a row be sent again from the
// file after a long broker outage. QtCore only, pure functions.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The longest CSV record read back from a journal; a longer one is not ours.
constexpr int MaxJournalRecordBytes = 64 * 1024;
// The most columns a journal may have.
constexpr int MaxJournalColumns = 64;

// A journal's record is split by the one CSV reader (base/csvrecord.h), with at most
// MaxJournalColumns fields.

// True for text that is a JSON number as it stands ("0.012345", "-3", "1.5e-7").
bool isJsonNumber(const QString &text);

// `text` as a JSON string, quotes included, with the escapes JSON needs.
QByteArray jsonString(const QString &text);

// The JSON object of one row. `columns` are the header's names, `fields` the row's
// values (missing trailing fields are null); `extras` are appended as strings, except
// those that name a column. A row of the simulated instrument ends with
// "simulated":true.
QByteArray rowMessage(const QStringList &columns, const QStringList &fields,
                      const QList<QPair<QString, QString>> &extras, bool simulated = false);

// The retained status messages: {"state":"online",...extras} and {"state":"offline"},
// with "simulated":true last for the simulated instrument.
QByteArray onlineMessage(const QList<QPair<QString, QString>> &extras, bool simulated = false);
// {"state":"<state>",...extras}: "online", or "waiting" while the instrument is away.
QByteArray statusMessage(const QString &state, const QList<QPair<QString, QString>> &extras, bool simulated = false);
QByteArray offlineMessage(bool simulated = false);
