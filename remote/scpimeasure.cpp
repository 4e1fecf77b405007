// The measurement and trigger commands of the SCPI interpreter: READ?, MEAS?, CONF,
// INIT, ABOR, FETC?, *TRG, the sample count, trigger source and range, the stored records
// and the limit test. The parsing and the command table are in scpi.cpp.
#include "remote/scpi.h"
#include "remote/scpitext.h"

#include "judgement/limits.h"

#include "typed/typedvalue.h"

#include <cmath>

namespace scpi {

namespace {

// A boolean parameter: ON, OFF, or a number (0 is OFF, anything that does not round to
// 0 is ON).
int parseBoolean(const QByteArray &text, bool &value)
{
    const QByteArray word = text.toUpper();
    if (word == "ON" || word == "OFF") {
        value = word == "ON";
        return NoError;
    }
    double number = 0.0;
    if (parseNumber(text, number) != NoError)
        return IllegalParameterValue;
    value = std::round(number) != 0.0;
    return NoError;
}

} // namespace

QByteArray Session::sampleAnswer(const Sample &sample)
{
    switch (sample.kind) {
    case Sample::Kind::Value:
        return nr3(sample.ohms);
    case Sample::Kind::Overload:
        return nr3(OverloadAnswer);
    case Sample::Kind::Invalid:
        error(DataCorruptOrStale);
        return nr3(InvalidAnswer);
    case Sample::Kind::Failed:
        break;
    }
    error(HardwareError);
    return nr3(InvalidAnswer);
}

// The readings of `last`, comma separated; each reason for a reading without a value
// is queued once per answer.
QByteArray Session::samplesAnswer()
{
    QList<QByteArray> values;
    bool invalid = false;
    bool failed = false;
    for (const Sample &sample : last) {
        bool &said = sample.kind == Sample::Kind::Invalid ? invalid : failed;
        if (sample.kind == Sample::Kind::Value || sample.kind == Sample::Kind::Overload || !said)
            values.append(sampleAnswer(sample));
        else
            values.append(nr3(InvalidAnswer));
        if (sample.kind == Sample::Kind::Invalid || sample.kind == Sample::Kind::Failed)
            said = true;
    }
    return values.join(',');
}

// SAMP:COUN fresh samples into `last`. After a failed one the rest fail too without
// asking: the instrument is gone or silent, and each would wait its time-out. The answer
// still has SAMP:COUN readings, so a client's answers never fall out of step.
void Session::takeSamples()
{
    last.clear();
    while (int(last.size()) < sampleCount) {
        if (!last.empty() && last.back().kind == Sample::Kind::Failed)
            last.push_back(Sample());
        else
            last.push_back(meter.sample());
    }
}

void Session::trigger(const Command &, QList<QByteArray> &)
{
    if (!waitingForTrigger) {
        error(TriggerIgnored);
        return;
    }
    waitingForTrigger = false;
    takeSamples();
}

void Session::read(const Command &, QList<QByteArray> &answers)
{
    // READ? is INIT and FETC?: under the bus trigger its *TRG could only come from this
    // client after the answer it waits for.
    if (busTrigger) {
        error(TriggerDeadlock);
        answers.append(nr3(InvalidAnswer));
        return;
    }
    waitingForTrigger = false;
    takeSamples();
    answers.append(samplesAnswer());
}

void Session::readFourWire(const Command &command, QList<QByteArray> &answers)
{
    read(command, answers);
}

void Session::measure(const Command &command, QList<QByteArray> &answers)
{
    setUp(command, Function::Resistance);
    if (parameterError == NoError)
        read(command, answers);
}

void Session::measureFourWire(const Command &command, QList<QByteArray> &answers)
{
    setUp(command, Function::FourWire);
    if (parameterError == NoError)
        read(command, answers);
}

void Session::configure(const Command &command, QList<QByteArray> &)
{
    setUp(command, Function::Resistance);
}

void Session::configureFourWire(const Command &command, QList<QByteArray> &)
{
    setUp(command, Function::FourWire);
}

// CONF and MEAS: range, then resolution, checked; then a bench DMM's presets (one
// sample, the immediate trigger), as test software written for one expects.
void Session::setUp(const Command &command, Function chosen)
{
    for (int i = 0; i < command.parameters.size(); ++i) {
        const QByteArray word = command.parameters.at(i).toUpper();
        if (word == "DEF" || word == "DEFAULT" || word == "MIN" || word == "MINIMUM" || word == "MAX"
            || word == "MAXIMUM" || (i == 0 && word == "AUTO"))
            continue;
        // A range or a resolution is a resistance, read as CALC:LIM reads a limit.
        const typed::Value value = typed::parseOhms(QString::fromUtf8(command.parameters.at(i)), typed::Prefixes::Scpi);
        if (const int code = numberError(value.refusal)) {
            parameterError = code; // not a number, an unknown suffix, out of range
            return;
        }
    }
    function = chosen;
    sampleCount = 1;
    busTrigger = false;
    waitingForTrigger = false;
}

void Session::configuration(const Command &, QList<QByteArray> &answers)
{
    answers.append(function == Function::FourWire ? "\"FRES DEF,DEF\"" : "\"RES DEF,DEF\"");
}

void Session::initiate(const Command &, QList<QByteArray> &)
{
    if (waitingForTrigger) {
        error(InitIgnored);
        return;
    }
    last.clear();
    if (busTrigger)
        waitingForTrigger = true; // measured at *TRG
    else
        takeSamples();
}

void Session::abort(const Command &, QList<QByteArray> &)
{
    waitingForTrigger = false;
}

void Session::fetch(const Command &, QList<QByteArray> &answers)
{
    if (waitingForTrigger) {
        error(TriggerDeadlock); // the *TRG it waits for could only come after it
        answers.append(nr3(InvalidAnswer));
        return;
    }
    if (last.empty()) {
        error(DataCorruptOrStale); // nothing measured yet
        answers.append(nr3(InvalidAnswer));
        return;
    }
    answers.append(samplesAnswer());
}

void Session::sampleCountCommand(const Command &command, QList<QByteArray> &answers)
{
    if (command.query) {
        answers.append(QByteArray::number(sampleCount));
        return;
    }
    int value = 0;
    if (integerParameter(command.parameters.at(0), 1, MaxSampleCount, 1, value))
        sampleCount = value;
}

void Session::triggerSource(const Command &command, QList<QByteArray> &answers)
{
    if (command.query) {
        answers.append(busTrigger ? "BUS" : "IMM");
        return;
    }
    const QByteArray word = command.parameters.at(0).toUpper();
    if (word == "IMM" || word == "IMMEDIATE") {
        busTrigger = false;
        waitingForTrigger = false;
    } else if (word == "BUS") {
        busTrigger = true;
    } else {
        error(IllegalParameterValue); // EXTernal and the rest: the instrument has no such input
    }
}

void Session::range(const Command &, QList<QByteArray> &answers)
{
    const Sample sample = meter.sample();
    if (sample.hasRange) {
        answers.append(nr3(sample.rangeOhms));
        return;
    }
    error(sample.kind == Sample::Kind::Failed ? HardwareError : DataCorruptOrStale);
    answers.append(nr3(InvalidAnswer));
}

void Session::autoRange(const Command &, QList<QByteArray> &answers)
{
    const Sample sample = meter.sample();
    if (!sample.hasRange)
        error(sample.kind == Sample::Kind::Failed ? HardwareError : DataCorruptOrStale);
    answers.append(sample.hasRange && sample.automatic ? "1" : "0");
}

// The error of a request about the stored records that did not give them: the reply or
// the block failed its checks, or the exchange itself failed.
namespace {

int storedRecordsError(StoredRecords::Outcome outcome)
{
    return outcome == StoredRecords::Outcome::Failed ? HardwareError : DataCorruptOrStale;
}

} // namespace

void Session::points(const Command &, QList<QByteArray> &answers)
{
    const RecordCount count = meter.recordCount();
    if (count.outcome == StoredRecords::Outcome::Ok) {
        answers.append(QByteArray::number(count.count));
        return;
    }
    error(storedRecordsError(count.outcome));
    answers.append("0");
}

void Session::data(const Command &, QList<QByteArray> &answers)
{
    const StoredRecords stored = meter.storedRecords();
    if (stored.outcome == StoredRecords::Outcome::Ok) {
        QList<QByteArray> values;
        for (const Sample &record : stored.records)
            values.append(record.kind == Sample::Kind::Value ? nr3(record.ohms) : nr3(OverloadAnswer));
        answers.append(values.join(','));
        return;
    }
    error(storedRecordsError(stored.outcome));
    answers.append(nr3(InvalidAnswer));
}

void Session::setLimit(const Command &command, double &limit, QList<QByteArray> &answers)
{
    if (command.query) {
        answers.append(nr3(limit));
        return;
    }
    // A limit is read by the program's one rule for typed resistances, with SCPI's own
    // multipliers (M is milli, MA mega) and the unit OHM or Ω; never below zero.
    const typed::Value typedLimit = typed::parseOhms(QString::fromUtf8(command.parameters.at(0)), typed::Prefixes::Scpi);
    const int code = numberError(typedLimit.refusal);
    if (code == DataOutOfRange) {
        error(code); // an execution error: the rest of the line goes on
        return;
    }
    if (code != NoError) {
        parameterError = code; // not a number, or an unknown suffix: a command error
        return;
    }
    const double value = typedLimit.value;
    // No higher than the overload answer.
    if (value > OverloadAnswer) {
        error(DataOutOfRange);
        return;
    }
    limit = value;
}

void Session::lowerLimit(const Command &command, QList<QByteArray> &answers)
{
    setLimit(command, limits.lower, answers);
}

void Session::upperLimit(const Command &command, QList<QByteArray> &answers)
{
    setLimit(command, limits.upper, answers);
}

void Session::limitState(const Command &command, QList<QByteArray> &answers)
{
    if (command.query) {
        answers.append(limits.enabled ? "1" : "0");
        return;
    }
    bool enabled = false;
    if (const int code = parseBoolean(command.parameters.at(0), enabled)) {
        error(code);
        return;
    }
    limits.enabled = enabled;
}

void Session::limitFail(const Command &, QList<QByteArray> &answers)
{
    bool failed = false;
    // A lower limit above the upper one is never swapped: nothing is judged until one
    // of them is set again.
    if (limits.enabled && !typed::limitsInOrder(limits.lower, limits.upper)) {
        error(SettingsConflict);
    } else if (limits.enabled) {
        // Every reading of the last READ? is judged by the program's limits rule (inclusive,
        // with its edge tolerance); a sample without a value (OL, invalid, failed) fails.
        const judgement::Limits judged = judgement::Limits::between(limits.lower, limits.upper);
        for (const Sample &sample : last) {
            if (sample.kind != Sample::Kind::Value || judged.verdict(sample.ohms) != judgement::Verdict::Pass)
                failed = true;
        }
    }
    answers.append(failed ? "1" : "0");
}
} // namespace scpi
