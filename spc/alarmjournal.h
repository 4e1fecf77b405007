#pragma once
// The alarm journal: one CSV row per control-chart alarm, in a file beside the results
// file it was raised on (results_20270103_091350.csv: results_20270103_091350.alarms.csv).
// It is the outbox the broker's TOPIC/alarm messages are sent from, store-and-forward as
// the results are from theirs, and nothing more: the alarms are not a record of their
// own (the results file holds every row they come from, and `micro-ohm-meter-cli spc`
// finds them all again), and their acknowledgements are ack rows of the results file
// (results/resultsformat.h), which is the one record of who acknowledged what.
// Columns:
//   number       1, 2, 3 ... in the journal
//   time         the time of the results row that completed the signal, as written there
//   kind         "alarm" (journals of earlier versions also hold "ack" rows)
//   plan, point  the chart's plan (empty without one) and point
//   rule         WE1-WE4, N1-N8, MR; rule_text the rule in words (the writer's language)
//   row          the results row that completed it; rows and parts: all the rows that
//                make it and their parts, separated by spaces
//   operator     empty (who acknowledged it, in the "ack" rows of earlier versions)
//   centre, ucl, lcl   the chart's limits in ohms
//   results_file the results file's name
// Pure, QtCore only.

#include "spc/alarmmonitor.h"

#include <QByteArray>
#include <QString>

namespace spc {

// The header, without its line end.
QByteArray alarmJournalHeader();
QString alarmJournalPath(const QString &resultsFile);

// One row, '\n' included.
QByteArray alarmJournalLine(qint64 number, const QString &time, const Alarm &alarm, const QString &resultsFile);
// The number after the journal's last line (its header: 1).
qint64 nextAlarmNumber(const QByteArray &lastLine);

} // namespace spc
