// The IEEE 488.2 common commands and status reporting of the SCPI interpreter: *IDN?,
// *RST, *CLS, *OPC, *ESE/*ESR?, *SRE/*STB?, *TST?, *WAI, and the error queue and
// version of the SYSTem subsystem. The parsing and the command table are in scpi.cpp.
#include "remote/scpi.h"
#include "remote/scpitext.h"

namespace scpi {

namespace {

// The version of the SCPI standard whose commands these are (SYST:VERS?).
const char ScpiVersion[] = "1999.0";
// The longest field of the *IDN? answer taken from the instrument's USB strings.
constexpr int MaxIdentityField = 64;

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

void Session::reset()
{
    limits = Limits();
    last.clear();
    function = Function::Resistance;
    sampleCount = 1;
    busTrigger = false;
    waitingForTrigger = false;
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
    eventRegister = 0;
}

void Session::operationComplete(const Command &, QList<QByteArray> &)
{
    eventRegister |= OperationComplete;
}

void Session::operationCompleteQuery(const Command &, QList<QByteArray> &answers)
{
    answers.append("1");
}

void Session::eventStatus(const Command &, QList<QByteArray> &answers)
{
    answers.append(QByteArray::number(std::exchange(eventRegister, 0)));
}

void Session::eventEnable(const Command &command, QList<QByteArray> &answers)
{
    if (command.query) {
        answers.append(QByteArray::number(eventEnableMask));
        return;
    }
    int value = 0;
    if (integerParameter(command.parameters.at(0), 0, 255, -1, value))
        eventEnableMask = value;
}

void Session::serviceEnable(const Command &command, QList<QByteArray> &answers)
{
    if (command.query) {
        answers.append(QByteArray::number(serviceEnableMask));
        return;
    }
    int value = 0;
    if (integerParameter(command.parameters.at(0), 0, 255, -1, value))
        serviceEnableMask = value & ~ServiceRequest; // bit 6 cannot be enabled
}

void Session::statusByte(const Command &, QList<QByteArray> &answers)
{
    int status = 0;
    if (errors.size() > 0)
        status |= ErrorAvailable;
    if (eventRegister & eventEnableMask)
        status |= EventSummary;
    if (status & serviceEnableMask)
        status |= ServiceRequest;
    answers.append(QByteArray::number(status));
}

// The self-test of what can be tested from here: the link answers a status exchange
// with a valid reply.
void Session::selfTest(const Command &, QList<QByteArray> &answers)
{
    const RecordCount count = meter.recordCount();
    if (count.outcome == StoredRecords::Outcome::Ok) {
        answers.append("0");
        return;
    }
    error(SelfTestFailed);
    answers.append("1");
}

void Session::nothing(const Command &, QList<QByteArray> &)
{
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
