#pragma once
// Remote control in the language of bench instruments: SCPI commands (IEEE 488.2
// style) as test software sends them over a raw socket. This is the interpreter only:
// lines in, answer lines out, no I/O of its own. The instrument is reached through the
// Meter interface, so the interpreter is the same whether the meter is real, simulated
// or a test's fake.
//
// A line is one or more commands separated by ';'. Their answers are joined by ';' into
// one answer line; a line without a query gets no answer. Keywords are matched in their
// short form (the upper-case part of "MEASure") or their long form, in any case;
// keywords in brackets may be left out. A command that does not start with ':' or '*'
// is looked up first below the path of the command before it on the same line
// ("CALC:LIM:LOW 1;UPP 2"), then from the root.
//
// IEEE 488.2 status reporting: each error sets its class's bit of the standard event
// status register (*ESR?, enabled by *ESE), which the status byte sums up (*STB?, with
// *SRE). A bench DMM's measurement model: CONF/MEAS set one sample and the immediate
// trigger; SAMP:COUN n readings per READ?; under TRIG:SOUR BUS, INIT arms and *TRG
// measures (a READ? or FETC? that would wait for a *TRG is -214, never a hang).
//
// Errors go to the connection's error queue (SYST:ERR?). A command error (a -1xx: bad
// syntax, unknown header, wrong parameters) drops the rest of its line, as IEEE 488.2
// lets a parser do; an execution error (-2xx) does not. A query whose header is wrong
// gets no answer, as on any instrument; a query the meter could not answer still gets
// one (9.91E37, 0), with the reason in the queue, so a client's answers never fall out
// of step.

#include "remote/meter.h"
#include "typed/typedvalue.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <deque>
#include <vector>

namespace scpi {

// The answers instruments give in place of a value.
constexpr double OverloadAnswer = 9.9e37; // over range ("OL" on the display)
constexpr double InvalidAnswer = 9.91e37; // no value: see the error queue

// The error numbers of the SCPI standard that this interpreter reports.
enum ErrorCode : int {
    NoError = 0,
    SyntaxError = -102,
    DataTypeError = -104,
    ParameterNotAllowed = -108,
    MissingParameter = -109,
    MnemonicTooLong = -112, // also a line longer than MaxLineLength
    UndefinedHeader = -113,
    InvalidSuffix = -131,
    ExecutionError = -200,
    TriggerIgnored = -211, // *TRG while no measurement waits for it
    InitIgnored = -213,    // INIT while one waits for its trigger already
    TriggerDeadlock = -214, // a query that would wait for a *TRG only this client can send
    DataOutOfRange = -222,
    IllegalParameterValue = -224,
    DataCorruptOrStale = -230, // a reply that was not a valid sample; FETC? before a sample
    HardwareError = -240,      // an exchange with the instrument failed
    SettingsConflict = -221, // CALC:LIM:FAIL? while the lower limit is above the upper one
    SelfTestFailed = -330,
    QueueOverflow = -350,
};
// The standard's text of an error number ("Undefined header"); "" for numbers not above.
const char *errorText(int code);

// Longest line the server accepts, line end not counted. Longer lines are dropped whole
// with MnemonicTooLong.
constexpr int MaxLineLength = 4096;
// Longest keyword (IEEE 488.2 program mnemonic).
constexpr int MaxMnemonicLength = 12;
// Most readings one READ? (SAMP:COUN) answers.
constexpr int MaxSampleCount = 1000;

// IEEE 488.2 status reporting: the bits of the standard event status register (*ESR?)
// and of the status byte (*STB?).
enum EventStatus : int {
    OperationComplete = 0x01, // *OPC
    QueryErrorBit = 0x04,     // -4xx
    DeviceErrorBit = 0x08,    // -3xx
    ExecutionErrorBit = 0x10, // -2xx
    CommandErrorBit = 0x20,   // -1xx
};
enum StatusByte : int {
    ErrorAvailable = 0x04,   // the error queue is not empty
    MessageAvailable = 0x10, // never set: an answer is sent as soon as it is made
    EventSummary = 0x20,     // *ESR & *ESE is not 0
    ServiceRequest = 0x40,   // STB & SRE is not 0 (the other bits)
};

// A value as an NR3 answer: sign, one digit, point, eight digits, exponent with sign and
// at least two digits ("+1.23450000E-02", "+9.90000000E+37"). Never depends on the locale.
QByteArray nr3(double value);

// A decimal numeric parameter (NR1, NR2 or NR3 form: "12", "-0.5", "1.2E-3") with an
// optional multiplier and unit after it: "11.9m", "11.9 MOHM", "2K", "5 OHM", "11.9 mΩ",
// "12µ". Read by the program's one rule for typed values (typed::parseNumber with SCPI's
// multipliers: M is milli and MA mega, EX PE T G MA K M U N P F A in any case, μ and µ
// for micro; the unit OHM or Ω), so every command takes the same texts. The multiplier
// is applied to the decimal text before it is rounded to a double, so "11.9m" is exactly
// the double nearest to 0.0119. NoError with `value`, else DataTypeError (no number),
// InvalidSuffix (unknown suffix) or DataOutOfRange (does not fit a double).
int parseNumber(const QByteArray &text, double &value);
// The SCPI error of a typed value's refusal (NoError for none).
int numberError(typed::Refusal refusal);

// --- The instrument behind the interpreter ------------------------------------------

// The instrument's interface lives below every server (remote/meter.h); the interpreter
// uses its types under their own names.
using remote::Identity;
using remote::Meter;
using remote::RecordCount;
using remote::Sample;
using remote::StoredRecords;

// --- One connection's interpreter -----------------------------------------------------

// The error queue of one connection: oldest first, at most Capacity entries. When an
// error arrives at a full queue, the newest entry becomes QueueOverflow (the standard's
// rule), so a client always learns that errors were lost.
class ErrorQueue
{
public:
    static constexpr std::size_t Capacity = 20;
    void push(int code);
    int take(); // the oldest error, or NoError when empty
    void clear() { codes.clear(); }
    std::size_t size() const { return codes.size(); }

private:
    std::deque<int> codes;
};

class Session
{
public:
    explicit Session(Meter &meter);

    // Runs one line (without its line end; a CR before it is allowed). True when the line
    // has an answer, then `answer` holds it without line end (it may be empty: a list
    // without elements).
    bool execute(const QByteArray &line, QByteArray &answer);
    // Every command the interpreter knows, as its pattern with a '?' for the query form
    // ("*IDN?", "MEASure:[SCALar]:RESistance?", "CALCulate:LIMit:LOWer:[DATA]"), in the
    // order of its table; a command with both forms is listed twice.
    static QList<QByteArray> commands();
    // A line that was dropped for being too long.
    void lineTooLong() { error(MnemonicTooLong); }

    // The limit test of CALC:LIM.
    struct Limits {
        double lower = 0.0;
        double upper = 0.0;
        bool enabled = false;
    };

private:
    struct Command;
    using Handler = void (Session::*)(const Command &, QList<QByteArray> &);
    struct Entry;
    static const std::vector<Entry> &table();

    // What CONF set up: the answer of CONF? and the reading's kind. A micro-ohmmeter
    // measures four-wire (Kelvin) only, so both take the same reading.
    enum class Function { Resistance, FourWire };

    int run(const QByteArray &text, QList<QByteArray> &path, QList<QByteArray> &answers);
    QByteArray sampleAnswer(const Sample &sample);
    QByteArray samplesAnswer();
    void takeSamples();
    void reset();
    // Queues an error and sets its class's bit of the event status register.
    void error(int code);
    // An NR1 parameter from `low` to `high` (MIN, MAX and DEF allowed when `def` >= low);
    // false when refused (the error queued or left in parameterError).
    bool integerParameter(const QByteArray &text, int low, int high, int def, int &value);

    // The commands.
    void identify(const Command &, QList<QByteArray> &answers);
    void resetCommand(const Command &, QList<QByteArray> &answers);
    void clearStatus(const Command &, QList<QByteArray> &answers);
    void operationComplete(const Command &, QList<QByteArray> &answers);
    void operationCompleteQuery(const Command &, QList<QByteArray> &answers);
    void eventStatus(const Command &, QList<QByteArray> &answers);
    void eventEnable(const Command &, QList<QByteArray> &answers);
    void serviceEnable(const Command &, QList<QByteArray> &answers);
    void statusByte(const Command &, QList<QByteArray> &answers);
    void selfTest(const Command &, QList<QByteArray> &answers);
    void trigger(const Command &, QList<QByteArray> &answers);
    void nothing(const Command &, QList<QByteArray> &answers);
    void read(const Command &, QList<QByteArray> &answers);
    void readFourWire(const Command &, QList<QByteArray> &answers);
    void measure(const Command &, QList<QByteArray> &answers);
    void measureFourWire(const Command &, QList<QByteArray> &answers);
    void configure(const Command &, QList<QByteArray> &answers);
    void configureFourWire(const Command &, QList<QByteArray> &answers);
    void configuration(const Command &, QList<QByteArray> &answers);
    void initiate(const Command &, QList<QByteArray> &answers);
    void abort(const Command &, QList<QByteArray> &answers);
    void fetch(const Command &, QList<QByteArray> &answers);
    void sampleCountCommand(const Command &, QList<QByteArray> &answers);
    void triggerSource(const Command &, QList<QByteArray> &answers);
    void range(const Command &, QList<QByteArray> &answers);
    void autoRange(const Command &, QList<QByteArray> &answers);
    void points(const Command &, QList<QByteArray> &answers);
    void data(const Command &, QList<QByteArray> &answers);
    void lowerLimit(const Command &, QList<QByteArray> &answers);
    void upperLimit(const Command &, QList<QByteArray> &answers);
    void limitState(const Command &, QList<QByteArray> &answers);
    void limitFail(const Command &, QList<QByteArray> &answers);
    void nextError(const Command &, QList<QByteArray> &answers);
    void version(const Command &, QList<QByteArray> &answers);
    void setLimit(const Command &command, double &limit, QList<QByteArray> &answers);
    void setUp(const Command &command, Function function);

    Meter &meter;
    ErrorQueue errors;
    Limits limits;
    int parameterError = NoError; // a command error found in a parameter by a handler
    int eventRegister = 0;        // *ESR?: read and cleared
    int eventEnableMask = 0;      // *ESE
    int serviceEnableMask = 0;    // *SRE
    Function function = Function::Resistance;
    int sampleCount = 1;          // SAMP:COUN: readings per READ?, INIT or *TRG
    bool busTrigger = false;      // TRIG:SOUR BUS: INIT waits for *TRG
    bool waitingForTrigger = false; // INIT under BUS, no *TRG yet
    // The readings of the last READ?, MEAS?, INIT or *TRG since the start or *RST
    // (empty: none).
    std::vector<Sample> last;
};

} // namespace scpi
