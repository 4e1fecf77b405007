#pragma once
// The alarm journal: one CSV row per control-chart alarm, and one per alarm an operator
// acknowledged, in a file beside the results file it was raised on
// (results_20270103_091350.csv: results_20270103_091350.alarms.csv).
// It is the journal the broker's TOPIC/alarm messages are sent from, store-and-forward as
// the results are from theirs. The alarms themselves are not a record of their own: the
// results file holds every row they come from, and `micro-ohm-meter-cli spc` finds them
// all again. Columns:
//   number       1, 2, 3 ... in the journal
//   time         alarm: the time of the results row that completed the signal, as written
//                there; ack: when it was acknowledged
//   kind         "alarm", or "ack" for its acknowledgement
//   plan, point  the chart's plan (empty without one) and point
//   rule         WE1-WE4, N1-N8, MR; rule_text the rule in words (the writer's language)
//   row          the results row that completed it; rows and parts: all the rows that
//                make it and their parts, separated by spaces
//   operator     ack: who acknowledged it (empty for an alarm)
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
enum class JournalKind { Alarm, Acknowledgement };

// One row, '\n' included: the alarm, or its acknowledgement by alarm.acknowledgedBy.
QByteArray alarmJournalLine(qint64 number, const QString &time, JournalKind kind, const Alarm &alarm,
                            const QString &resultsFile);
// The number after the journal's last line (its header: 1).
qint64 nextAlarmNumber(const QByteArray &lastLine);

} // namespace spc
