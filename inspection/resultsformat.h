#pragma once
// The results file of inspections: one CSV row per result, the record a report is made
// from. The same format from the inspection window and from the logger's `capture`.
//
// RFC 4180 and UTF-8 as the session log (export/csvformat.h), with this header:
//   number,time,dut,point,operator,reading,ohms,verdict,low_ohms,high_ohms,samples,
//   std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,reference_c,
//   instrument,program
//   number      1, 2, ... in the file
//   time        when the result was taken (its last reading), ISO 8601 with
//               milliseconds and UTC offset, as the session log
//   dut, point, operator   as typed; point and operator may be empty
//   reading     the captured value as the tables show a reading ("12.345mΩ"), empty
//               when the window held no reading (UNSTABLE without contact)
//   ohms        that value in ohms, exact decimal text, as the session log
//   verdict     PASS, FAIL-LO, FAIL-HI, UNSTABLE or — (no limits)
//   low_ohms, high_ohms    the limits in ohms, empty when there are none
//   samples     N, the readings of the window the figures come from
//   std_ohms, slope_ohms_per_s   standard deviation and least-squares slope of that
//               window, plain decimals to the picohm; empty below two readings
//   zero_ohms, temperature_c, alpha_per_c, reference_c   the lead zero and the
//               temperature correction applied; empty while they are off (inspection
//               records the instrument's readings as they are, so always empty today)
//   instrument  the hidraw node of the instrument ("/dev/hidraw3")
//   program     "micro-ohm-meter X.Y.Z"
// Pure functions, no I/O.

#include "inspection/capturerule.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace inspection {

struct ResultRecord {
    int number = 0;
    QDateTime time;
    QString dut;
    QString point;
    QString operatorName;
    Capture capture;
    trend::Limits limits;
    QString instrument;
};

QByteArray resultsCsvHeader();
// One row, '\n' included.
QByteArray resultsCsvLine(const ResultRecord &record);

// "micro-ohm-meter X.Y.Z", this build's version.
QString programText();

// A number in ohms as plain decimal text rounded to the picohm, without exponent or
// trailing zeros ("0.0119", "0.00000057735", "-0.000002"); empty for NaN.
QString plainOhmsText(double ohms);

// $XDG_DATA_HOME/micro-ohm-meter/results (~/.local/share/... without it).
QString defaultResultsFolder();

} // namespace inspection
