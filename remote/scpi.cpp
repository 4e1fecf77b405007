#include "remote/scpi.h"

#include "judgement/limits.h"

#include "typed/typedvalue.h"

#include <cmath>
#include <utility>

namespace scpi {

namespace {

// The version of the SCPI standard whose commands these are (SYST:VERS?).
const char ScpiVersion[] = "1999.0";
// The longest field of the *IDN? answer taken from the instrument's USB strings.
constexpr int MaxIdentityField = 64;

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

QByteArray trimmed(const QByteArray &text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Splits at `separator` outside single- or double-quoted strings (a doubled quote inside
// a string stands for itself). False when a string is not closed.
bool splitOutsideQuotes(const QByteArray &text, char separator, QList<QByteArray> &parts)
{
    parts.clear();
    char quote = 0;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (quote) {
            if (c == quote) {
                if (i + 1 < text.size() && text.at(i + 1) == quote)
                    ++i;
                else
                    quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == separator) {
            parts.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.mid(start));
    return quote == 0;
}

// --- The command table ---------------------------------------------------------------

// One keyword of a command's pattern: "MEASure" is matched by MEAS and MEASURE.
struct Node {
    QByteArray shortForm;
    QByteArray longForm;
    bool optional = false;
};

// "[SENSe]:RANGe" -> the nodes; "*IDN" -> one node matched whole.
std::vector<Node> pattern(const char *text)
{
    std::vector<Node> nodes;
    for (const QByteArray &part : QByteArray(text).split(':')) {
        Node node;
        QByteArray keyword = part;
        if (keyword.startsWith('[') && keyword.endsWith(']')) {
            node.optional = true;
            keyword = keyword.mid(1, keyword.size() - 2);
        }
        int upper = 0;
        while (upper < keyword.size() && !(keyword.at(upper) >= 'a' && keyword.at(upper) <= 'z'))
            ++upper;
        node.shortForm = keyword.left(upper);
        node.longForm = keyword.toUpper();
        nodes.push_back(node);
    }
    return nodes;
}

bool matches(const std::vector<Node> &nodes, std::size_t p, const QList<QByteArray> &input, int i)
{
    if (p == nodes.size())
        return i == input.size();
    const Node &node = nodes[p];
    if (i < input.size() && (input.at(i) == node.shortForm || input.at(i) == node.longForm)
        && matches(nodes, p + 1, input, i + 1))
        return true;
    return node.optional && matches(nodes, p + 1, input, i);
}

// The header of one command, checked: upper-cased keywords, and whether it is a query,
// a common command (*IDN) or given from the root (":READ?").
struct Header {
    QList<QByteArray> nodes;
    bool query = false;
    bool common = false;
    bool absolute = false;
};

int parseHeader(const QByteArray &text, Header &header)
{
    QByteArray rest = text;
    if (rest.endsWith('?')) {
        header.query = true;
        rest.chop(1);
    }
    if (rest.startsWith('*')) {
        const QByteArray name = rest.mid(1);
        if (name.isEmpty())
            return SyntaxError;
        for (const char c : name) {
            if (!isLetter(c))
                return SyntaxError;
        }
        if (name.size() > MaxMnemonicLength)
            return MnemonicTooLong;
        header.common = true;
        header.nodes = {'*' + name.toUpper()};
        return NoError;
    }
    if (rest.startsWith(':')) {
        header.absolute = true;
        rest.remove(0, 1);
    }
    for (const QByteArray &node : rest.split(':')) {
        if (node.isEmpty() || !isLetter(node.at(0)))
            return SyntaxError;
        for (const char c : node) {
            if (!isLetter(c) && !isDigit(c) && c != '_')
                return SyntaxError;
        }
        if (node.size() > MaxMnemonicLength)
            return MnemonicTooLong;
        header.nodes.append(node.toUpper());
    }
    return NoError;
}

// The multipliers of SCPI's suffixes, as powers of ten. Upper case: the parameter's
// suffix is compared upper-cased, which is why milli is M and mega MA.
int multiplierExponent(const QByteArray &multiplier, bool &known)
{
    static const struct {
        const char *name;
        int exponent;
    } multipliers[] = {{"", 0},   {"EX", 18}, {"PE", 15}, {"T", 12},  {"G", 9},   {"MA", 6}, {"K", 3},
                       {"M", -3}, {"U", -6},  {"N", -9},  {"P", -12}, {"F", -15}, {"A", -18}};
    for (const auto &m : multipliers) {
        if (multiplier == m.name) {
            known = true;
            return m.exponent;
        }
    }
    known = false;
    return 0;
}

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

// A USB string as one field of the *IDN? answer: printable ASCII only, without the
// answer's separators, at most MaxIdentityField bytes; "0" when nothing is left.
QByteArray identityField(const QByteArray &text)
{
    QByteArray field;
    for (const char c : text) {
        if (c >= 0x20 && c < 0x7F && c != ',' && c != ';' && c != '"' && c != '\'')
            field += c;
        else if (c == ',' || c == ';')
            field += ' ';
    }
    field = trimmed(field.left(MaxIdentityField));
    return field.isEmpty() ? QByteArray("0") : field;
}

} // namespace

const char *errorText(int code)
{
    switch (code) {
    case NoError: return "No error";
    case SyntaxError: return "Syntax error";
    case DataTypeError: return "Data type error";
    case ParameterNotAllowed: return "Parameter not allowed";
    case MissingParameter: return "Missing parameter";
    case MnemonicTooLong: return "Program mnemonic too long";
    case UndefinedHeader: return "Undefined header";
    case InvalidSuffix: return "Invalid suffix";
    case DataOutOfRange: return "Data out of range";
    case IllegalParameterValue: return "Illegal parameter value";
    case DataCorruptOrStale: return "Data corrupt or stale";
    case HardwareError: return "Hardware error";
    case SettingsConflict: return "Settings conflict";
    case QueueOverflow: return "Queue overflow";
    default: return "";
    }
}

QByteArray nr3(double value)
{
    if (!std::isfinite(value))
        value = InvalidAnswer;
    if (value == 0.0)
        value = 0.0; // no "-0"
    // QByteArray::number does not use the locale: the point is always '.'.
    const QByteArray text = QByteArray::number(value, 'E', 8);
    return text.startsWith('-') ? text : '+' + text;
}

int parseNumber(const QByteArray &text, double &value)
{
    const QByteArray input = trimmed(text);
    const int n = input.size();
    int i = 0;
    QByteArray mantissa;
    if (i < n && (input.at(i) == '+' || input.at(i) == '-'))
        mantissa += input.at(i++);
    int digits = 0;
    while (i < n && isDigit(input.at(i))) {
        mantissa += input.at(i++);
        ++digits;
    }
    if (i < n && input.at(i) == '.') {
        mantissa += input.at(i++);
        while (i < n && isDigit(input.at(i))) {
            mantissa += input.at(i++);
            ++digits;
        }
    }
    if (digits == 0)
        return DataTypeError;

    // An exponent is E with digits; E followed by a letter is the multiplier EX.
    long exponent = 0;
    if (i < n && (input.at(i) == 'E' || input.at(i) == 'e')) {
        int j = i + 1;
        bool negative = false;
        if (j < n && (input.at(j) == '+' || input.at(j) == '-'))
            negative = input.at(j++) == '-';
        if (j < n && isDigit(input.at(j))) {
            while (j < n && isDigit(input.at(j))) {
                if (exponent < 100000) // far beyond a double's range either way
                    exponent = exponent * 10 + (input.at(j) - '0');
                ++j;
            }
            if (negative)
                exponent = -exponent;
            i = j;
        }
    }
    while (i < n && isSpace(input.at(i)))
        ++i;

    QByteArray suffix = input.mid(i).toUpper();
    if (suffix.endsWith("OHM"))
        suffix.chop(3);
    bool known = false;
    const int shift = multiplierExponent(suffix, known);
    if (!known)
        return InvalidSuffix;

    bool ok = false;
    const double number = QByteArray(mantissa + 'e' + QByteArray::number(qlonglong(exponent + shift))).toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return DataOutOfRange;
    value = number;
    return NoError;
}

void ErrorQueue::push(int code)
{
    if (codes.size() < Capacity)
        codes.push_back(code);
    else
        codes.back() = QueueOverflow;
}

int ErrorQueue::take()
{
    if (codes.empty())
        return NoError;
    const int code = codes.front();
    codes.pop_front();
    return code;
}

// --- The interpreter ---------------------------------------------------------------------

struct Session::Command {
    bool query = false;
    QList<QByteArray> parameters;
};

struct Session::Entry {
    std::vector<Node> nodes;
    bool query;
    Handler handler;
    int minParameters;
    int maxParameters;
};

const std::vector<Session::Entry> &Session::table()
{
    static const std::vector<Entry> entries{
        {pattern("*IDN"), true, &Session::identify, 0, 0},
        {pattern("*RST"), false, &Session::resetCommand, 0, 0},
        {pattern("*CLS"), false, &Session::clearStatus, 0, 0},
        {pattern("*OPC"), true, &Session::operationComplete, 0, 0},
        // Every command is complete before the next one starts.
        {pattern("*OPC"), false, &Session::nothing, 0, 0},
        {pattern("*WAI"), false, &Session::nothing, 0, 0},
        {pattern("READ"), true, &Session::read, 0, 0},
        // The common forms of test software: MEAS?, MEAS:RES? DEF,DEF, CONF:RES with
        // INIT and FETC?. The range and resolution are taken and ignored: the meter
        // ranges itself.
        {pattern("MEASure:[SCALar]:RESistance"), true, &Session::measure, 0, 2},
        {pattern("MEASure"), true, &Session::measure, 0, 2},
        {pattern("CONFigure:[SCALar]:RESistance"), false, &Session::configure, 0, 2},
        {pattern("CONFigure"), true, &Session::configuration, 0, 0},
        {pattern("INITiate:[IMMediate]"), false, &Session::initiate, 0, 0},
        {pattern("FETCh"), true, &Session::fetch, 0, 0},
        {pattern("[SENSe]:[RESistance]:RANGe:[UPPer]"), true, &Session::range, 0, 0},
        {pattern("[SENSe]:[RESistance]:RANGe:AUTO"), true, &Session::autoRange, 0, 0},
        {pattern("DATA:POINts"), true, &Session::points, 0, 0},
        {pattern("DATA:[DATA]"), true, &Session::data, 0, 0},
        {pattern("CALCulate:LIMit:LOWer:[DATA]"), false, &Session::lowerLimit, 1, 1},
        {pattern("CALCulate:LIMit:LOWer:[DATA]"), true, &Session::lowerLimit, 0, 0},
        {pattern("CALCulate:LIMit:UPPer:[DATA]"), false, &Session::upperLimit, 1, 1},
        {pattern("CALCulate:LIMit:UPPer:[DATA]"), true, &Session::upperLimit, 0, 0},
        {pattern("CALCulate:LIMit:STATe"), false, &Session::limitState, 1, 1},
        {pattern("CALCulate:LIMit:STATe"), true, &Session::limitState, 0, 0},
        {pattern("CALCulate:LIMit:FAIL"), true, &Session::limitFail, 0, 0},
        {pattern("SYSTem:ERRor:[NEXT]"), true, &Session::nextError, 0, 0},
        {pattern("SYSTem:VERSion"), true, &Session::version, 0, 0},
    };
    return entries;
}

Session::Session(Meter &meter)
    : meter(meter)
{
}

bool Session::execute(const QByteArray &line, QByteArray &answer)
{
    QByteArray text = line;
    if (text.endsWith('\r'))
        text.chop(1);
    QList<QByteArray> answers;
    QList<QByteArray> commands;
    if (!splitOutsideQuotes(text, ';', commands)) {
        errors.push(SyntaxError); // a string without its closing quote
        return false;
    }
    QList<QByteArray> path; // the keywords before the last one of the previous command
    for (const QByteArray &command : commands) {
        const QByteArray unit = trimmed(command);
        if (unit.isEmpty())
            continue;
        const int error = run(unit, path, answers);
        if (error != NoError) {
            errors.push(error);
            break; // a command error drops the rest of the line
        }
    }
    answer = answers.join(';');
    return !answers.isEmpty();
}

int Session::run(const QByteArray &text, QList<QByteArray> &path, QList<QByteArray> &answers)
{
    int end = 0;
    while (end < text.size() && !isSpace(text.at(end)))
        ++end;
    Header header;
    if (const int error = parseHeader(text.left(end), header))
        return error;

    Command command;
    command.query = header.query;
    const QByteArray parameterText = trimmed(text.mid(end));
    if (!parameterText.isEmpty()) {
        if (!splitOutsideQuotes(parameterText, ',', command.parameters))
            return SyntaxError;
        for (QByteArray &parameter : command.parameters) {
            parameter = trimmed(parameter);
            if (parameter.isEmpty())
                return SyntaxError;
        }
    }

    // Below the previous command's path first, then from the root.
    QList<QList<QByteArray>> candidates;
    if (!header.common && !header.absolute && !path.isEmpty())
        candidates.append(path + header.nodes);
    candidates.append(header.nodes);
    for (const QList<QByteArray> &candidate : candidates) {
        for (const Entry &entry : table()) {
            if (entry.query != header.query || !matches(entry.nodes, 0, candidate, 0))
                continue;
            if (command.parameters.size() < entry.minParameters)
                return MissingParameter;
            if (command.parameters.size() > entry.maxParameters)
                return ParameterNotAllowed;
            if (!header.common) {
                path = candidate;
                path.removeLast();
            }
            (this->*entry.handler)(command, answers);
            return std::exchange(parameterError, int(NoError));
        }
    }
    return UndefinedHeader;
}

QByteArray Session::sampleAnswer(const Sample &sample)
{
    switch (sample.kind) {
    case Sample::Kind::Value:
        return nr3(sample.ohms);
    case Sample::Kind::Overload:
        return nr3(OverloadAnswer);
    case Sample::Kind::Invalid:
        errors.push(DataCorruptOrStale);
        return nr3(InvalidAnswer);
    case Sample::Kind::Failed:
        break;
    }
    errors.push(HardwareError);
    return nr3(InvalidAnswer);
}

void Session::reset()
{
    limits = Limits();
    hasLast = false;
    last = Sample();
}

void Session::identify(const Command &, QList<QByteArray> &answers)
{
    const Identity id = meter.identity();
    answers.append(identityField(id.maker) + ',' + identityField(id.model) + ',' + identityField(id.serial) + ','
                   + identityField(id.version));
}

void Session::resetCommand(const Command &, QList<QByteArray> &)
{
    reset();
}

void Session::clearStatus(const Command &, QList<QByteArray> &)
{
    errors.clear();
}

void Session::operationComplete(const Command &, QList<QByteArray> &answers)
{
    answers.append("1");
}

void Session::nothing(const Command &, QList<QByteArray> &)
{
}

void Session::read(const Command &, QList<QByteArray> &answers)
{
    last = meter.sample();
    hasLast = true;
    answers.append(sampleAnswer(last));
}

void Session::measure(const Command &command, QList<QByteArray> &answers)
{
    configure(command, answers);
    if (parameterError == NoError)
        read(command, answers);
}

void Session::configure(const Command &command, QList<QByteArray> &)
{
    // Range, then resolution: each DEF, MIN, MAX or a number (with a suffix or not).
    for (const QByteArray &parameter : command.parameters) {
        const QByteArray word = parameter.toUpper();
        if (word == "DEF" || word == "DEFAULT" || word == "MIN" || word == "MINIMUM" || word == "MAX"
            || word == "MAXIMUM")
            continue;
        double value = 0.0;
        if (const int error = parseNumber(parameter, value)) {
            parameterError = error; // not a number, an unknown suffix, out of range
            return;
        }
    }
}

void Session::configuration(const Command &, QList<QByteArray> &answers)
{
    answers.append("\"RES DEF,DEF\"");
}

void Session::initiate(const Command &, QList<QByteArray> &)
{
    last = meter.sample();
    hasLast = true;
}

void Session::fetch(const Command &, QList<QByteArray> &answers)
{
    if (!hasLast) {
        errors.push(DataCorruptOrStale); // nothing measured yet
        answers.append(nr3(InvalidAnswer));
        return;
    }
    answers.append(sampleAnswer(last));
}

void Session::range(const Command &, QList<QByteArray> &answers)
{
    const Sample sample = meter.sample();
    if (sample.hasRange) {
        answers.append(nr3(sample.rangeOhms));
        return;
    }
    errors.push(sample.kind == Sample::Kind::Failed ? HardwareError : DataCorruptOrStale);
    answers.append(nr3(InvalidAnswer));
}

void Session::autoRange(const Command &, QList<QByteArray> &answers)
{
    const Sample sample = meter.sample();
    if (!sample.hasRange)
        errors.push(sample.kind == Sample::Kind::Failed ? HardwareError : DataCorruptOrStale);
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
    errors.push(storedRecordsError(count.outcome));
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
    errors.push(storedRecordsError(stored.outcome));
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
    switch (typedLimit.refusal) {
    case typed::Refusal::None:
        break;
    case typed::Refusal::UnknownUnit:
        parameterError = InvalidSuffix; // a command error
        return;
    case typed::Refusal::NotFinite:
    case typed::Refusal::Negative:
    case typed::Refusal::PercentRange:
        errors.push(DataOutOfRange);
        return;
    case typed::Refusal::Empty:
    case typed::Refusal::DecimalComma:
    case typed::Refusal::NotANumber:
        parameterError = DataTypeError; // not a number at all: a command error
        return;
    }
    const double value = typedLimit.value;
    // No higher than the overload answer.
    if (value > OverloadAnswer) {
        errors.push(DataOutOfRange);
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
    if (const int error = parseBoolean(command.parameters.at(0), enabled)) {
        errors.push(error);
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
        errors.push(SettingsConflict);
    } else if (limits.enabled && hasLast) {
        // The program's limits rule (inclusive, with its edge tolerance); a sample without
        // a value (OL, invalid, failed) fails.
        failed = last.kind != Sample::Kind::Value
                 || judgement::Limits::between(limits.lower, limits.upper).verdict(last.ohms) != judgement::Verdict::Pass;
    }
    answers.append(failed ? "1" : "0");
}

void Session::nextError(const Command &, QList<QByteArray> &answers)
{
    const int code = errors.take();
    answers.append(QByteArray::number(code) + ",\"" + errorText(code) + '"');
}

void Session::version(const Command &, QList<QByteArray> &answers)
{
    answers.append(ScpiVersion);
}

} // namespace scpi
