// The SCPI interpreter's reading of a program message: headers, parameters, the command
// table and the dispatch, the error texts and the error queue. The common commands and
// status reporting are in scpistatus.cpp, the measurement and trigger commands in
// scpimeasure.cpp.
#include "remote/scpi.h"
#include "remote/scpitext.h"

#include "typed/typedvalue.h"

#include <cmath>
#include <utility>

namespace scpi {

namespace {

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

} // namespace

// Shared with the other files of the interpreter (remote/scpitext.h).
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

namespace {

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
    case ExecutionError: return "Execution error";
    case TriggerIgnored: return "Trigger ignored";
    case InitIgnored: return "Init ignored";
    case TriggerDeadlock: return "Trigger deadlock";
    case DataOutOfRange: return "Data out of range";
    case IllegalParameterValue: return "Illegal parameter value";
    case DataCorruptOrStale: return "Data corrupt or stale";
    case HardwareError: return "Hardware error";
    case SettingsConflict: return "Settings conflict";
    case SelfTestFailed: return "Self-test failed";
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

int numberError(typed::Refusal refusal)
{
    switch (refusal) {
    case typed::Refusal::None:
        return NoError;
    case typed::Refusal::UnknownUnit:
        return InvalidSuffix;
    case typed::Refusal::NotFinite:
    case typed::Refusal::Negative:
    case typed::Refusal::PercentRange:
        return DataOutOfRange;
    case typed::Refusal::Empty:
    case typed::Refusal::DecimalComma:
    case typed::Refusal::NotANumber:
        break;
    }
    return DataTypeError;
}

int parseNumber(const QByteArray &text, double &value)
{
    // The program's one reader of typed numbers, with SCPI's multipliers.
    const typed::Value read = typed::parseNumber(QString::fromUtf8(text), typed::Prefixes::Scpi);
    if (read.ok())
        value = read.value;
    return numberError(read.refusal);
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

struct Session::Entry {
    Entry(const char *name, bool query, Handler handler, int minParameters, int maxParameters)
        : name(name)
        , nodes(pattern(name))
        , query(query)
        , handler(handler)
        , minParameters(minParameters)
        , maxParameters(maxParameters)
    {
    }
    const char *name;
    std::vector<Node> nodes;
    bool query;
    Handler handler;
    int minParameters;
    int maxParameters;
};

const std::vector<Session::Entry> &Session::table()
{
    static const std::vector<Entry> entries{
        {"*IDN", true, &Session::identify, 0, 0},
        {"*RST", false, &Session::resetCommand, 0, 0},
        {"*CLS", false, &Session::clearStatus, 0, 0},
        // Every command is complete before the next one starts: *OPC sets its bit at
        // once, *OPC? answers 1 at once, *WAI has nothing to wait for.
        {"*OPC", true, &Session::operationCompleteQuery, 0, 0},
        {"*OPC", false, &Session::operationComplete, 0, 0},
        {"*WAI", false, &Session::nothing, 0, 0},
        {"*ESR", true, &Session::eventStatus, 0, 0},
        {"*ESE", false, &Session::eventEnable, 1, 1},
        {"*ESE", true, &Session::eventEnable, 0, 0},
        {"*SRE", false, &Session::serviceEnable, 1, 1},
        {"*SRE", true, &Session::serviceEnable, 0, 0},
        {"*STB", true, &Session::statusByte, 0, 0},
        {"*TST", true, &Session::selfTest, 0, 0},
        {"*TRG", false, &Session::trigger, 0, 0},
        {"READ", true, &Session::read, 0, 0},
        {"READ:FRESistance", true, &Session::readFourWire, 0, 0},
        // The common forms of test software: MEAS?, MEAS:RES? DEF,DEF, CONF:RES with
        // INIT and FETC?. The range and resolution are checked and then ignored: the
        // meter ranges itself. FRES is the four-wire form, which a micro-ohmmeter is.
        {"MEASure:[SCALar]:RESistance", true, &Session::measure, 0, 2},
        {"MEASure:[SCALar]:FRESistance", true, &Session::measureFourWire, 0, 2},
        {"MEASure", true, &Session::measure, 0, 2},
        {"CONFigure:[SCALar]:RESistance", false, &Session::configure, 0, 2},
        {"CONFigure:[SCALar]:FRESistance", false, &Session::configureFourWire, 0, 2},
        {"CONFigure", true, &Session::configuration, 0, 0},
        {"INITiate:[IMMediate]", false, &Session::initiate, 0, 0},
        {"ABORt", false, &Session::abort, 0, 0},
        {"FETCh", true, &Session::fetch, 0, 0},
        {"[SENSe]:SAMPle:COUNt", false, &Session::sampleCountCommand, 1, 1},
        {"[SENSe]:SAMPle:COUNt", true, &Session::sampleCountCommand, 0, 0},
        {"TRIGger:SOURce", false, &Session::triggerSource, 1, 1},
        {"TRIGger:SOURce", true, &Session::triggerSource, 0, 0},
        {"[SENSe]:[RESistance]:RANGe:[UPPer]", true, &Session::range, 0, 0},
        {"[SENSe]:[RESistance]:RANGe:AUTO", true, &Session::autoRange, 0, 0},
        {"DATA:POINts", true, &Session::points, 0, 0},
        {"DATA:[DATA]", true, &Session::data, 0, 0},
        {"CALCulate:LIMit:LOWer:[DATA]", false, &Session::lowerLimit, 1, 1},
        {"CALCulate:LIMit:LOWer:[DATA]", true, &Session::lowerLimit, 0, 0},
        {"CALCulate:LIMit:UPPer:[DATA]", false, &Session::upperLimit, 1, 1},
        {"CALCulate:LIMit:UPPer:[DATA]", true, &Session::upperLimit, 0, 0},
        {"CALCulate:LIMit:STATe", false, &Session::limitState, 1, 1},
        {"CALCulate:LIMit:STATe", true, &Session::limitState, 0, 0},
        {"CALCulate:LIMit:FAIL", true, &Session::limitFail, 0, 0},
        {"SYSTem:ERRor:[NEXT]", true, &Session::nextError, 0, 0},
        {"SYSTem:VERSion", true, &Session::version, 0, 0},
    };
    return entries;
}

Session::Session(Meter &meter)
    : meter(meter)
{
}

QList<QByteArray> Session::commands()
{
    QList<QByteArray> names;
    for (const Entry &entry : table()) {
        QByteArray name = entry.name;
        if (entry.query)
            name += '?';
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

bool Session::execute(const QByteArray &line, QByteArray &answer)
{
    QByteArray text = line;
    if (text.endsWith('\r'))
        text.chop(1);
    QList<QByteArray> answers;
    QList<QByteArray> commands;
    if (!splitOutsideQuotes(text, ';', commands)) {
        error(SyntaxError); // a string without its closing quote
        return false;
    }
    QList<QByteArray> path; // the keywords before the last one of the previous command
    for (const QByteArray &command : commands) {
        const QByteArray unit = trimmed(command);
        if (unit.isEmpty())
            continue;
        const int code = run(unit, path, answers);
        if (code != NoError) {
            error(code);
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
    if (const int code = parseHeader(text.left(end), header))
        return code;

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

void Session::error(int code)
{
    errors.push(code);
    // The class of the error, by its hundreds (IEEE 488.2 and SCPI).
    if (code <= -100 && code > -200)
        eventRegister |= CommandErrorBit;
    else if (code <= -200 && code > -300)
        eventRegister |= ExecutionErrorBit;
    else if (code <= -300 && code > -400)
        eventRegister |= DeviceErrorBit;
    else if (code <= -400 && code > -500)
        eventRegister |= QueryErrorBit;
}

bool Session::integerParameter(const QByteArray &text, int low, int high, int def, int &value)
{
    const QByteArray word = text.toUpper();
    if (def >= low && (word == "MIN" || word == "MINIMUM")) {
        value = low;
        return true;
    }
    if (def >= low && (word == "MAX" || word == "MAXIMUM")) {
        value = high;
        return true;
    }
    if (def >= low && (word == "DEF" || word == "DEFAULT")) {
        value = def;
        return true;
    }
    double number = 0.0;
    if (const int code = parseNumber(text, number)) {
        if (code == DataOutOfRange)
            error(code);
        else
            parameterError = code; // not a number, or a suffix: a command error
        return false;
    }
    // A decimal is rounded, as IEEE 488.2 lets a device do with an integer parameter.
    const double rounded = std::round(number);
    if (rounded < low || rounded > high) {
        error(DataOutOfRange);
        return false;
    }
    value = int(rounded);
    return true;
}

} // namespace scpi
