// The SCPI interpreter on its own, over a scripted meter: lines in, answer lines and
// error queue out. Keyword forms, joined answers, the error numbers of bad lines, the
// answers for samples that have no value, the error queue's overflow rule, the limit
// test, NR3 answers and numbers with multipliers.

#include "remote/scpi.h"

#include <QtTest>

#include <deque>

// These tests feed text lines to a scpi::Session over a scripted meter and compare the answer
// text, the error codes left in the queue and, in some tests, how often the meter was asked. A
// line goes through answerOf into Session::execute, and drainErrors then empties the queue by
// sending SYST:ERR? over the same session, so the errors are read after the answer. Tests that
// need a session build their own meter and session, so no setting, sample or error carries over
// from one row to the next. The metatype declarations let the two enums travel through the data
// tables to QFETCH.
Q_DECLARE_METATYPE(scpi::Sample::Kind)
Q_DECLARE_METATYPE(scpi::StoredRecords::Outcome)

namespace {

using Kind = scpi::Sample::Kind;
using Outcome = scpi::StoredRecords::Outcome;

scpi::Sample makeSample(Kind kind, double ohms = 0.0)
{
    // The range fields keep whatever Sample gives them by itself, so a sample made here carries no
    // range of the test's choosing; ScriptedMeter's constructor adds one to its live sample.
    scpi::Sample s;
    s.kind = kind;
    s.ohms = ohms;
    return s;
}

// A meter that answers from a script and counts what it was asked.
class ScriptedMeter : public scpi::Meter
{
public:
    // The default script is a good 12.345 mΩ reading in the automatic 10 mΩ range and three stored
    // records, the middle one an overload. The expected texts of many rows, such as
    // +1.23450000E-02 and +1.00000000E-02, are these numbers formatted, so a change here must be
    // carried into the tables.
    ScriptedMeter()
    {
        live = makeSample(Kind::Value, 0.012345);
        live.hasRange = true;
        live.automatic = true;
        live.rangeOhms = 0.01;
        stored.outcome = Outcome::Ok;
        stored.records = {makeSample(Kind::Value, 0.012345), makeSample(Kind::Overload), makeSample(Kind::Value, 1.0)};
        count.outcome = Outcome::Ok;
        count.count = 3;
    }
    // The comma and the semicolon separate fields and answers in a reply, so they are put into the
    // names on purpose: the *IDN? rows expect a blank in place of each, which turns "Maker, Inc."
    // into "Maker  Inc." with two blanks, and 0 for the empty serial number.
    scpi::Identity identity() override
    {
        return {"Maker, Inc.", "Meter;1", "", "1.1.0"};
    }
    scpi::Sample sample() override
    {
        ++samples;
        // Queued samples go out first, one per call and in order; after that the live sample is
        // repeated without end. Both kinds are counted, so the counter equals the number of
        // measurements asked for.
        if (!queued.empty()) {
            const scpi::Sample next = queued.front();
            queued.pop_front();
            return next;
        }
        return live;
    }
    // The count and the records are scripted apart from each other, so a test that changes one has
    // to change the other itself if the two are to agree.
    scpi::RecordCount recordCount() override
    {
        ++counts;
        return count;
    }
    scpi::StoredRecords storedRecords() override
    {
        ++uploads;
        return stored;
    }

    scpi::Sample live;             // every sample, unless one is queued
    // Tests refill this after the session has been built and expect the next measurement to see
    // it, which works because the session talks to this very object. The meter is therefore
    // declared before the session and outlives it.
    std::deque<scpi::Sample> queued;
    scpi::StoredRecords stored;
    scpi::RecordCount count;
    // The three counters show what the answer text cannot: whether a query went to the meter or
    // was answered from what the session already had.
    int samples = 0;
    int counts = 0;
    int uploads = 0;
};

// Runs a line: its answer, or "<none>" when it has none.
QByteArray answerOf(scpi::Session &session, const QByteArray &line)
{
    QByteArray answer;
    // An answer may be an empty text, as for DATA:DATA? without records, so "no answer" needs a
    // text of its own to stay distinct from it.
    return session.execute(line, answer) ? answer : QByteArray("<none>");
}

// Empties the error queue through SYST:ERR?: the codes, oldest first.
QList<int> drainErrors(scpi::Session &session)
{
    QList<int> codes;
    // The queue holds 20 errors, so 30 turns are enough to reach the empty answer. Should the
    // queue not run empty, the loop still ends and the long list fails the comparison instead of
    // hanging the test.
    for (int i = 0; i < 30; ++i) {
        const QByteArray answer = answerOf(session, "SYST:ERR?");
        // The code is the number before the first comma, so an answer starting with -113, gives
        // -113. Text that is no number gives 0 and is caught by the comparison with the full "No
        // error" answer below.
        const int code = answer.left(answer.indexOf(',')).toInt();
        if (code == 0) {
            if (answer != "0,\"No error\"")
                codes.append(1); // a malformed empty answer shows as a code no row expects
            return codes;
        }
        codes.append(code);
    }
    return codes;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared here, except those ending in
// _data, which it calls first to fill the table for the test of the same name. A data slot whose
// name does not match its test would leave QFETCH without its columns.
class TestScpi : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void samplesWithoutValue_data();
    void samplesWithoutValue();
    void fetchRepeatsWithoutExchange();
    void storedRecords_data();
    void storedRecords();
    void errorQueueOverflow();
    void limitTest_data();
    void limitTest();
    void nr3_data();
    void nr3();
    void numbers_data();
    void numbers();
    void oneNumberReader_data();
    void oneNumberReader();
    void everyCommand_data();
    void everyCommand();
    void everyCommandHasARow();
    void statusReporting_data();
    void statusReporting();
    void sampleCountAndTrigger();
};

void TestScpi::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QList<int>>("errors");

    const QByteArray reading = "+1.23450000E-02";
    QTest::newRow("*IDN? fields cleaned, no serial") << QByteArray("*IDN?") << QByteArray("Maker  Inc.,Meter 1,0,1.1.0")
                                                    << QList<int>{};
    QTest::newRow("lower case") << QByteArray("*idn?") << QByteArray("Maker  Inc.,Meter 1,0,1.1.0") << QList<int>{};
    QTest::newRow("READ?") << QByteArray("READ?") << reading << QList<int>{};
    QTest::newRow("from the root") << QByteArray(":READ?") << reading << QList<int>{};
    QTest::newRow("short form") << QByteArray("MEAS:RES?") << reading << QList<int>{};
    QTest::newRow("long form, mixed case") << QByteArray("MEASure:RESistance?") << reading << QList<int>{};
    QTest::newRow("optional node given") << QByteArray("meas:scalar:res?") << reading << QList<int>{};
    // Answers to the queries of one line come back as one text joined by semicolons, in the order
    // of the queries.
    QTest::newRow("answers joined") << QByteArray("READ?;*OPC?;SYST:VERS?") << reading + ";1;1999.0" << QList<int>{};
    QTest::newRow("CR LF and blanks") << QByteArray("  *OPC? ;\tSYST:VERS?  \r") << QByteArray("1;1999.0")
                                      << QList<int>{};
    QTest::newRow("empty commands ignored") << QByteArray(";*OPC?;;") << QByteArray("1") << QList<int>{};
    QTest::newRow("range") << QByteArray("SENS:RANG?") << QByteArray("+1.00000000E-02") << QList<int>{};
    QTest::newRow("range, long form") << QByteArray("SENSe:RANGe?") << QByteArray("+1.00000000E-02") << QList<int>{};
    QTest::newRow("range, optional SENSe left out") << QByteArray("RANG:UPP?") << QByteArray("+1.00000000E-02")
                                                     << QList<int>{};
    QTest::newRow("automatic ranging") << QByteArray("SENS:RANG:AUTO?") << QByteArray("1") << QList<int>{};
    QTest::newRow("stored count") << QByteArray("DATA:POIN?") << QByteArray("3") << QList<int>{};
    QTest::newRow("stored records, OL as 9.9E37")
            << QByteArray("DATA:DATA?") << QByteArray("+1.23450000E-02,+9.90000000E+37,+1.00000000E+00") << QList<int>{};
    // After CALC:LIM:LOW the next header is looked up beside it, so a bare LOW? means
    // CALC:LIM:LOW?. 11.9m is read as 0.0119 and answered as +1.19000000E-02.
    QTest::newRow("limit with milli, relative path")
            << QByteArray("CALC:LIM:LOW 11.9m;LOW?") << QByteArray("+1.19000000E-02") << QList<int>{};
    QTest::newRow("limit typed as in the windows")
            << QByteArray("CALC:LIM:LOW 11.9 mΩ;LOW?") << QByteArray("+1.19000000E-02") << QList<int>{};
    // The colon in front of the second command takes the path back to the root, so the full header
    // is given again. 2.5 KOHM is 2500 and answers +2.50000000E+03.
    QTest::newRow("limit with kilo-ohm") << QByteArray("CALCulate:LIMit:UPPer 2.5 KOHM;:CALC:LIM:UPP?")
                                         << QByteArray("+2.50000000E+03") << QList<int>{};
    QTest::newRow("limit state") << QByteArray("CALC:LIM:STAT ON;STAT?;STAT 0;STAT?") << QByteArray("1;0") << QList<int>{};
    // READ? follows a command under MEAS but is no command there. It is expected to be found at
    // the root, so the second answer is the same reading again.
    QTest::newRow("relative path falls back to the root") << QByteArray("MEAS:RES?;READ?") << reading + ';' + reading
                                                          << QList<int>{};
    // The forms of test software written for any multimeter: range and resolution are
    // taken and ignored, the answer is READ?'s.
    QTest::newRow("MEAS?") << QByteArray("MEAS?") << reading << QList<int>{};
    QTest::newRow("MEAS:RES? DEF,DEF") << QByteArray("MEAS:RES? DEF,DEF") << reading << QList<int>{};
    QTest::newRow("MEAS? MIN,MAX, long forms") << QByteArray("MEASure? MINimum,MAXimum") << reading << QList<int>{};
    QTest::newRow("MEAS:RES? numbers with units") << QByteArray("meas:res? 100 OHM,1u") << reading << QList<int>{};
    // CONF? answers the fixed words DEF,DEF in quotes, whatever range and resolution were given;
    // oneNumberReader checks the same with numbers.
    QTest::newRow("CONF:RES, CONF?") << QByteArray("CONF:RES DEF,DEF;CONF?") << QByteArray("\"RES DEF,DEF\"")
                                     << QList<int>{};
    QTest::newRow("CONF:RES, INIT, FETC?") << QByteArray("CONF:RES;INIT;FETC?") << reading << QList<int>{};
    QTest::newRow("INIT alone answers nothing") << QByteArray("INIT;:INITiate:IMMediate") << QByteArray("<none>")
                                                << QList<int>{};
    // AUTO is a word MEAS takes, as a row of commandRows shows, but the longer AUTOMATIC is
    // refused with -104. Being a command error it also drops the *OPC? behind it, hence no answer
    // at all.
    QTest::newRow("MEAS? with a word") << QByteArray("MEAS? AUTOMATIC;*OPC?") << QByteArray("<none>")
                                       << QList<int>{-104};
    QTest::newRow("MEAS:RES? with a bad suffix") << QByteArray("MEAS:RES? 5x") << QByteArray("<none>")
                                                 << QList<int>{-131};
    QTest::newRow("MEAS? with three parameters") << QByteArray("MEAS? DEF,DEF,DEF") << QByteArray("<none>")
                                                 << QList<int>{-108};
    QTest::newRow("CONF? takes no parameter") << QByteArray("CONF? RES") << QByteArray("<none>") << QList<int>{-108};
    QTest::newRow("no errors") << QByteArray("SYST:ERR?") << QByteArray("0,\"No error\"") << QList<int>{};
    QTest::newRow("settings only: no answer") << QByteArray("*RST;*CLS;*WAI") << QByteArray("<none>") << QList<int>{};

    QTest::newRow("unknown header") << QByteArray("FOO?") << QByteArray("<none>") << QList<int>{-113};
    // A keyword matches in its short form MEAS or its long form MEASURE; a length in between, such
    // as MEASU, counts as unknown.
    QTest::newRow("abbreviation that is neither form") << QByteArray("MEASU:RES?") << QByteArray("<none>")
                                                        << QList<int>{-113};
    QTest::newRow("query without its ?") << QByteArray("READ") << QByteArray("<none>") << QList<int>{-113};
    // The answer given before the error is kept, the bad command queues -113, and *OPC? is not
    // run, so no ;1 follows the reading.
    QTest::newRow("error drops the rest of the line")
            << QByteArray("READ?;FOO?;*OPC?") << reading << QList<int>{-113};
    QTest::newRow("parameter not allowed") << QByteArray("*IDN? 1") << QByteArray("<none>") << QList<int>{-108};
    QTest::newRow("missing parameter") << QByteArray("CALC:LIM:LOW") << QByteArray("<none>") << QList<int>{-109};
    QTest::newRow("syntax: two ?") << QByteArray("READ??") << QByteArray("<none>") << QList<int>{-102};
    QTest::newRow("syntax: empty node") << QByteArray("CALC::LIM:FAIL?") << QByteArray("<none>") << QList<int>{-102};
    QTest::newRow("syntax: empty parameter") << QByteArray("CALC:LIM:LOW 1,") << QByteArray("<none>")
                                             << QList<int>{-102};
    // The open quote runs to the end of the line, so the semicolon after it belongs to the string
    // and *OPC? is not seen as a command.
    QTest::newRow("syntax: string not closed") << QByteArray("CALC:LIM:LOW 'a;*OPC?") << QByteArray("<none>")
                                               << QList<int>{-102};
    // ERRORSANDMORE has 13 characters, one over the limit, so the length error -112 comes instead
    // of the unknown header -113.
    QTest::newRow("keyword over 12 characters") << QByteArray("SYST:ERRORSANDMORE?") << QByteArray("<none>")
                                                 << QList<int>{-112};
    QTest::newRow("not a number") << QByteArray("CALC:LIM:LOW abc;*OPC?") << QByteArray("<none>") << QList<int>{-104};
    // The quoted semicolon must not split the line. If it did, the part 'a would be an open string
    // and give -102; read whole, the string is just no number and gives -104. The first *OPC? has
    // answered by then and the last one is dropped.
    QTest::newRow("';' inside a string") << QByteArray("*OPC?;CALC:LIM:LOW 'a;b';*OPC?") << QByteArray("1")
                                         << QList<int>{-104};
    QTest::newRow("unknown suffix") << QByteArray("CALC:LIM:LOW 5x") << QByteArray("<none>") << QList<int>{-131};
    // A value out of range is refused with -222, yet the rest of the line still runs, so UPP?
    // answers the untouched limit of 0. Compare the -104 rows, where the following query is lost.
    QTest::newRow("negative limit") << QByteArray("CALC:LIM:UPP -1;UPP?") << QByteArray("+0.00000000E+00")
                                    << QList<int>{-222};
    QTest::newRow("bad boolean") << QByteArray("CALC:LIM:STAT MAYBE;STAT?") << QByteArray("0") << QList<int>{-224};
}

void TestScpi::lines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, answer);
    QFETCH(QList<int>, errors);
    ScriptedMeter meter;
    scpi::Session session(meter);
    // The answer has to be taken before the queue is drained, since draining sends lines of its
    // own through the same session.
    QCOMPARE(answerOf(session, line), answer);
    QCOMPARE(drainErrors(session), errors);
}

void TestScpi::samplesWithoutValue_data()
{
    // The answer column holds four replies: the reading, its repeat, the range and the automatic
    // flag. An overload is a valid result and queues nothing, while a sample without a value
    // queues an error for each query that needed what is missing.
    QTest::addColumn<scpi::Sample::Kind>("kind");
    QTest::addColumn<bool>("hasRange");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QList<int>>("errors");

    // READ?;FETC?;SENS:RANG?;SENS:RANG:AUTO? with every sample of that kind.
    QTest::newRow("overload") << Kind::Overload << true << QByteArray("+9.90000000E+37;+9.90000000E+37;+1.00000000E-02;1")
                              << QList<int>{};
    // The range came with the sample although the value is unusable, so just READ? and FETC? queue
    // -230 and the two range queries answer normally.
    QTest::newRow("invalid reply, range known")
            << Kind::Invalid << true << QByteArray("+9.91000000E+37;+9.91000000E+37;+1.00000000E-02;1")
            << QList<int>{-230, -230};
    // Without a range the two range queries fail as well, which makes four errors. The number
    // answers become 9.91E37 and the automatic flag, which cannot carry that value, becomes 0.
    QTest::newRow("invalid replies")
            << Kind::Invalid << false << QByteArray("+9.91000000E+37;+9.91000000E+37;+9.91000000E+37;0")
            << QList<int>{-230, -230, -230, -230};
    QTest::newRow("failed exchanges")
            << Kind::Failed << false << QByteArray("+9.91000000E+37;+9.91000000E+37;+9.91000000E+37;0")
            << QList<int>{-240, -240, -240, -240};
}

void TestScpi::samplesWithoutValue()
{
    QFETCH(scpi::Sample::Kind, kind);
    QFETCH(bool, hasRange);
    QFETCH(QByteArray, answer);
    QFETCH(QList<int>, errors);
    ScriptedMeter meter;
    // Just the kind and hasRange are changed; the 10 mΩ range and the automatic flag stay from the
    // constructor, so rows with a known range still answer them.
    meter.live.kind = kind;
    meter.live.hasRange = hasRange;
    scpi::Session session(meter);
    QCOMPARE(answerOf(session, "READ?;FETC?;SENS:RANG?;SENS:RANG:AUTO?"), answer);
    QCOMPARE(drainErrors(session), errors);
}

void TestScpi::fetchRepeatsWithoutExchange()
{
    ScriptedMeter meter;
    // The two values differ so that a FETC? which measured again would show: it would answer 0.25
    // instead of repeating 0.5.
    meter.queued = {makeSample(Kind::Value, 0.5), makeSample(Kind::Value, 0.25)};
    scpi::Session session(meter);

    // Nothing measured yet.
    QCOMPARE(answerOf(session, "FETC?"), QByteArray("+9.91000000E+37"));
    QCOMPARE(drainErrors(session), QList<int>{-230});
    // A FETC? with nothing measured reports -230 and must not start a measurement to help itself
    // out.
    QCOMPARE(meter.samples, 0);

    QCOMPARE(answerOf(session, "READ?;FETC?;FETC?"), QByteArray("+5.00000000E-01;+5.00000000E-01;+5.00000000E-01"));
    QCOMPARE(meter.samples, 1);
    // MEAS:RES? takes the second queued sample and replaces the remembered one, so the FETC?
    // behind it answers 0.25 and no longer 0.5.
    QCOMPARE(answerOf(session, "MEAS:RES?;FETC?"), QByteArray("+2.50000000E-01;+2.50000000E-01"));
    QCOMPARE(meter.samples, 2);

    // INIT measures, FETC? answers what it measured without measuring again.
    meter.queued = {makeSample(Kind::Value, 0.125)};
    QCOMPARE(answerOf(session, "INIT"), QByteArray("<none>"));
    QCOMPARE(meter.samples, 3);
    QCOMPARE(answerOf(session, "FETC?;FETC?"), QByteArray("+1.25000000E-01;+1.25000000E-01"));
    QCOMPARE(meter.samples, 3);

    // *RST forgets the sample.
    QCOMPARE(answerOf(session, "*RST;FETC?"), QByteArray("+9.91000000E+37"));
    QCOMPARE(drainErrors(session), QList<int>{-230});
    // Neither *RST nor the FETC? after it asks the meter, so the count stays at the three
    // measurements of READ?, MEAS:RES? and INIT.
    QCOMPARE(meter.samples, 3);
}

void TestScpi::storedRecords_data()
{
    QTest::addColumn<scpi::StoredRecords::Outcome>("outcome");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QList<int>>("errors");

    // DATA:POIN? answers 0 and DATA:DATA? answers 9.91E37 when the meter's data cannot be used,
    // and each of them queues its own error, hence two codes for the one line.
    QTest::newRow("block fails its checks") << Outcome::Invalid << QByteArray("0;+9.91000000E+37") << QList<int>{-230, -230};
    QTest::newRow("exchange failed") << Outcome::Failed << QByteArray("0;+9.91000000E+37") << QList<int>{-240, -240};
    // An empty store is no error. DATA:DATA? then has an answer, an empty one, so the text ends
    // with the semicolon that joins it to the 0.
    QTest::newRow("no records") << Outcome::Ok << QByteArray("0;") << QList<int>{};
}

void TestScpi::storedRecords()
{
    QFETCH(scpi::StoredRecords::Outcome, outcome);
    QFETCH(QByteArray, answer);
    QFETCH(QList<int>, errors);
    ScriptedMeter meter;
    // Both scripted results get the same outcome because the line below asks for both, the count
    // first and the records second.
    meter.count.outcome = outcome;
    meter.count.count = 0;
    meter.stored.outcome = outcome;
    meter.stored.records.clear();
    scpi::Session session(meter);
    QCOMPARE(answerOf(session, "DATA:POIN?;DATA:DATA?"), answer);
    QCOMPARE(drainErrors(session), errors);
    // One upload per query.
    QCOMPARE(meter.counts, 1);
    QCOMPARE(meter.uploads, 1);
}

void TestScpi::errorQueueOverflow()
{
    ScriptedMeter meter;
    scpi::Session session(meter);
    // 18 errors, then 7 more than the 20 the queue holds.
    for (int i = 0; i < 18; ++i)
        answerOf(session, "FOO?");
    // This queues -112 as the 19th error without going through execute. The missing parameter on
    // the next line is the 20th and fills the queue.
    session.lineTooLong();
    answerOf(session, "CALC:LIM:LOW");
    // The 21st error finds the queue full: the newest entry, the -109 of the missing parameter,
    // gives way to -350 and this -102 is lost. The six errors after it change nothing more, so the
    // oldest 19 survive.
    answerOf(session, "READ??");
    for (int i = 0; i < 6; ++i)
        answerOf(session, "CALC:LIM:LOW x");
    QList<int> expected;
    for (int i = 0; i < 18; ++i)
        expected.append(-113);
    expected << -112 << -350;
    QCOMPARE(drainErrors(session), expected);

    // *CLS empties it.
    answerOf(session, "FOO?;");
    // SYST:ERR? stands on the same line as *CLS, so this also shows that the queue is empty at
    // once, before the line ends.
    QCOMPARE(answerOf(session, "*CLS;SYST:ERR?"), QByteArray("0,\"No error\""));
}

void TestScpi::limitTest_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<scpi::Sample::Kind>("kind");
    QTest::addColumn<double>("ohms");
    QTest::addColumn<QByteArray>("fail");
    QTest::addColumn<QList<int>>("errors");

    // UPP and STAT follow LOW without their path, so the three settings share CALC:LIM. Both
    // limits belong to the range that passes: 0.0119 and 0.0125 pass, 0.011899 and 0.012501 fail.
    const QByteArray on = "CALC:LIM:LOW 11.9m;UPP 12.5m;STAT ON";
    QTest::newRow("inside") << on << Kind::Value << 0.0123 << QByteArray("0") << QList<int>{};
    QTest::newRow("on the lower limit") << on << Kind::Value << 0.0119 << QByteArray("0") << QList<int>{};
    QTest::newRow("on the upper limit") << on << Kind::Value << 0.0125 << QByteArray("0") << QList<int>{};
    QTest::newRow("below") << on << Kind::Value << 0.011899 << QByteArray("1") << QList<int>{};
    QTest::newRow("above") << on << Kind::Value << 0.012501 << QByteArray("1") << QList<int>{};
    // The program's limits rule (with its edge tolerance): 12.1 mΩ ± 2 % typed as its
    // edges; a value that went through binary arithmetic onto the low edge (11.862 mΩ less
    // a 4 μΩ zero is 0.011857999999999999, one bit under 0.011858) still meets it, the
    // next reading step below fails.
    const QByteArray percentEdge = "CALC:LIM:LOW 11.858m;UPP 12.342m;STAT ON";
    QTest::newRow("± % low edge after a zero") << percentEdge << Kind::Value << 0.011862 - 0.000004
                                               << QByteArray("0") << QList<int>{};
    QTest::newRow("± % high edge") << percentEdge << Kind::Value << 0.012342 << QByteArray("0") << QList<int>{};
    QTest::newRow("one step below the ± % edge") << percentEdge << Kind::Value << 0.011857 << QByteArray("1")
                                                 << QList<int>{};
    QTest::newRow("one step above the ± % edge") << percentEdge << Kind::Value << 0.012343 << QByteArray("1")
                                                 << QList<int>{};
    // An overload has no value to compare, yet it counts as a failure and queues nothing, unlike
    // the invalid sample in the next row, whose READ? leaves -230.
    QTest::newRow("overload fails") << on << Kind::Overload << 0.0 << QByteArray("1") << QList<int>{};
    QTest::newRow("no value fails") << on << Kind::Invalid << 0.0 << QByteArray("1") << QList<int>{-230};
    // The value 0.5 Ω is far above 12.5 mΩ; it passes because the settings leave out STAT ON.
    QTest::newRow("test off") << QByteArray("CALC:LIM:LOW 11.9m;UPP 12.5m") << Kind::Value << 0.5 << QByteArray("0")
                              << QList<int>{};
    // LOW above UPP is never swapped into 11.9 .. 12.5 mΩ: each FAIL? judges nothing and
    // queues "Settings conflict".
    QTest::newRow("lower above upper") << QByteArray("CALC:LIM:LOW 12.5m;UPP 11.9m;STAT ON") << Kind::Value << 0.0123
                                       << QByteArray("0") << QList<int>{-221, -221};
    // 12.0 without its m is 12 Ω, far above the upper limit of 0.0122 Ω, so this typing slip ends
    // in the same conflict. The two errors come from the two FAIL? queries of the test, one before
    // and one after READ?.
    QTest::newRow("lower typed without its prefix") << QByteArray("CALC:LIM:LOW 12.0;UPP 12.2m;STAT ON") << Kind::Value
                                                    << 0.0123 << QByteArray("0") << QList<int>{-221, -221};
}

void TestScpi::limitTest()
{
    QFETCH(QByteArray, settings);
    QFETCH(scpi::Sample::Kind, kind);
    QFETCH(double, ohms);
    QFETCH(QByteArray, fail);
    QFETCH(QList<int>, errors);
    ScriptedMeter meter;
    meter.live = makeSample(kind, ohms);
    scpi::Session session(meter);
    // The settings leave the path at CALC:LIM, so the added query starts with a colon. With
    // crossed limits this first FAIL? already queues a -221, although it still answers 0.
    QCOMPARE(answerOf(session, settings + ";:CALC:LIM:FAIL?"), QByteArray("0")); // no sample yet
    answerOf(session, "READ?");
    QCOMPARE(answerOf(session, "CALC:LIM:FAIL?"), fail);
    // For the conflict rows the first queued error is read here with its text. It is then gone
    // from the queue, so it is taken off the expected list too, and the second -221 is left for
    // drainErrors.
    if (errors.startsWith(-221)) {
        QCOMPARE(answerOf(session, "SYST:ERR?"), QByteArray("-221,\"Settings conflict\""));
        errors.removeFirst();
    }
    QCOMPARE(drainErrors(session), errors);
    // The reset clears the limits and the sample, so even a row that has just failed answers 0
    // again.
    QCOMPARE(answerOf(session, "*RST;CALC:LIM:FAIL?"), QByteArray("0"));
}

void TestScpi::nr3_data()
{
    // The format under test is a sign, one digit, eight decimals and an exponent of at least two
    // digits. The special rows are the ones to watch: minus zero is written with a plus, and NaN
    // becomes the 9.91E37 that stands for "no value".
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("12.345 mOhm") << 0.012345 << QByteArray("+1.23450000E-02");
    QTest::newRow("100 kOhm") << 100000.0 << QByteArray("+1.00000000E+05");
    QTest::newRow("0.1 uOhm") << 1e-7 << QByteArray("+1.00000000E-07");
    QTest::newRow("overload") << 9.9e37 << QByteArray("+9.90000000E+37");
    QTest::newRow("invalid") << 9.91e37 << QByteArray("+9.91000000E+37");
    QTest::newRow("zero") << 0.0 << QByteArray("+0.00000000E+00");
    QTest::newRow("negative zero") << -0.0 << QByteArray("+0.00000000E+00");
    QTest::newRow("negative") << -1.5 << QByteArray("-1.50000000E+00");
    // The tenth digit is rounded away: 1.234567895 becomes 1.23456790, with the trailing zero kept
    // so that the width stays the same.
    QTest::newRow("rounded to nine digits") << 1.234567895 << QByteArray("+1.23456790E+00");
    QTest::newRow("not a number") << std::nan("") << QByteArray("+9.91000000E+37");
}

void TestScpi::nr3()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    QCOMPARE(scpi::nr3(value), text);
}

void TestScpi::numbers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("error");
    QTest::addColumn<double>("value");
    QTest::newRow("milli") << QByteArray("11.9m") << 0 << 0.0119;
    // M means milli, in either case and also before OHM; mega needs the two letters MA, as in
    // 1.5MA.
    QTest::newRow("milli-ohm with a blank") << QByteArray("11.9 MOHM") << 0 << 0.0119;
    QTest::newRow("micro") << QByteArray("250u") << 0 << 0.00025;
    QTest::newRow("kilo") << QByteArray("2K") << 0 << 2000.0;
    QTest::newRow("mega is MA") << QByteArray("1.5MA") << 0 << 1500000.0;
    // An E starts an exponent when a number follows it. Here an X follows, so EX is read as a
    // multiplier and 2EX is 2e18.
    QTest::newRow("exa, not an exponent") << QByteArray("2EX") << 0 << 2e18;
    QTest::newRow("ohm") << QByteArray("5 ohm") << 0 << 5.0;
    QTest::newRow("exponent") << QByteArray("1.2E-3") << 0 << 0.0012;
    // The exponent is applied first and the multiplier after it: 1e3 is 1000, and the m makes it
    // 1.
    QTest::newRow("exponent and multiplier") << QByteArray("1e3m") << 0 << 1.0;
    QTest::newRow("sign, no integer part") << QByteArray("+.5") << 0 << 0.5;
    // The parser itself accepts a negative number. Commands that need zero or more refuse it on
    // their own, which is why -1 gives -222 in oneNumberReader_data.
    QTest::newRow("negative") << QByteArray("-7") << 0 << -7.0;
    QTest::newRow("too large") << QByteArray("1e99999") << -222 << 0.0;
    QTest::newRow("letters") << QByteArray("MAX") << -104 << 0.0;
    QTest::newRow("point only") << QByteArray(".") << -104 << 0.0;
    QTest::newRow("second point") << QByteArray("1.2.3") << -104 << 0.0;
    QTest::newRow("unknown unit") << QByteArray("3 V") << -131 << 0.0;
}

void TestScpi::numbers()
{
    QFETCH(QByteArray, text);
    QFETCH(int, error);
    QFETCH(double, value);
    double parsed = 0.0;
    QCOMPARE(scpi::parseNumber(text, parsed), error);
    // The value column is a filler in rows with an error and is not compared. QCOMPARE on doubles
    // allows a tiny relative difference, so the rounding of 11.9 times 0.001 does not matter.
    if (error == 0)
        QCOMPARE(parsed, value);
}

// Every text a number parameter may take, read alike by the limit commands (CALC:LIM)
// and by the range and resolution of MEAS and CONF: the same value or the same error.
void TestScpi::oneNumberReader_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("error");
    QTest::addColumn<double>("ohms");
    QTest::newRow("milli") << QByteArray("11.9m") << 0 << 0.0119;
    QTest::newRow("milli-ohm, upper case") << QByteArray("11.9 MOHM") << 0 << 0.0119;
    QTest::newRow("milli with Ω") << QByteArray("11.9mΩ") << 0 << 0.0119;
    QTest::newRow("Ω after a blank") << QByteArray("11.9 Ω") << 0 << 11.9;
    // Two different characters look like mu, the micro sign here and the Greek letter in the next
    // row. Both have to mean 1e-6, so keep them distinct when editing this table.
    QTest::newRow("micro sign") << QByteArray("12µ") << 0 << 12e-6;
    QTest::newRow("Greek mu, OHM") << QByteArray("12 μOHM") << 0 << 12e-6;
    QTest::newRow("micro as U") << QByteArray("250u") << 0 << 250e-6;
    QTest::newRow("kilo") << QByteArray("2K") << 0 << 2000.0;
    QTest::newRow("kilo-ohm, lower case") << QByteArray("2.5 kohm") << 0 << 2500.0;
    QTest::newRow("mega is MA") << QByteArray("1.5MA") << 0 << 1.5e6;
    QTest::newRow("giga-ohm") << QByteArray("1 GOHM") << 0 << 1e9;
    QTest::newRow("exa, not an exponent") << QByteArray("2EX") << 0 << 2e18;
    QTest::newRow("pico with Ω") << QByteArray("3 PΩ") << 0 << 3e-12;
    QTest::newRow("ohm") << QByteArray("5 ohm") << 0 << 5.0;
    QTest::newRow("OHM after 100") << QByteArray("100 OHM") << 0 << 100.0;
    QTest::newRow("exponent") << QByteArray("1.2E-3") << 0 << 0.0012;
    QTest::newRow("exponent and multiplier") << QByteArray("1e3m") << 0 << 1.0;
    QTest::newRow("sign, no integer part") << QByteArray("+.5") << 0 << 0.5;
    QTest::newRow("zero") << QByteArray("0") << 0 << 0.0;
    QTest::newRow("too large") << QByteArray("1e99999") << -222 << 0.0;
    QTest::newRow("negative") << QByteArray("-1") << -222 << 0.0;
    QTest::newRow("letters") << QByteArray("abc") << -104 << 0.0;
    QTest::newRow("point only") << QByteArray(".") << -104 << 0.0;
    QTest::newRow("second point") << QByteArray("1.2.3") << -104 << 0.0;
    QTest::newRow("volts") << QByteArray("3 V") << -131 << 0.0;
    QTest::newRow("unknown letter") << QByteArray("5x") << -131 << 0.0;
    // The m is a known multiplier but V is not the unit ohm, so the suffix as a whole is refused
    // and the 12 is not taken as milli-ohm.
    QTest::newRow("milli-volt") << QByteArray("12 mV") << -131 << 0.0;
}

void TestScpi::oneNumberReader()
{
    QFETCH(QByteArray, text);
    QFETCH(int, error);
    QFETCH(double, ohms);
    ScriptedMeter meter;
    scpi::Session session(meter);
    const QList<int> errors = error ? QList<int>{error} : QList<int>{};

    // The limit: a command error drops the rest of the line, "out of range" does not.
    const QByteArray limit = answerOf(session, "CALC:LIM:LOW " + text + ";LOW?");
    // A good text is answered by LOW? in the nr3 form of its value. After -222 the limit is still
    // 0 and LOW? answers that; after -104 or -131 LOW? is not reached.
    if (error == 0)
        QCOMPARE(limit, scpi::nr3(ohms));
    else
        QCOMPARE(limit, error == -222 ? QByteArray("+0.00000000E+00") : QByteArray("<none>"));
    // The queue is emptied after each of the three commands, so every comparison sees the error of
    // one command and a fault can be placed.
    QCOMPARE(drainErrors(session), errors);

    // The range of MEAS? and of CONF:FRES: taken and ignored, or refused alike.
    QCOMPARE(answerOf(session, "MEAS:RES? " + text), error ? QByteArray("<none>") : QByteArray("+1.23450000E-02"));
    QCOMPARE(drainErrors(session), errors);
    QCOMPARE(answerOf(session, "CONF:FRES " + text + ",DEF;CONF?"), error ? QByteArray("<none>") : QByteArray("\"FRES DEF,DEF\""));
    QCOMPARE(drainErrors(session), errors);
}

namespace {

// Every command the interpreter knows (its pattern, '?' for a query) with a line that
// uses it, the answer and the errors that line leaves, over ScriptedMeter's defaults.
struct CommandRow {
    // Brackets mark a node that may be left out, and capitals mark the short form of a keyword.
    // The text must equal the entry in Session::commands() letter for letter.
    const char *command;
    const char *line;
    const char *answer;
    QList<int> errors;
};

const std::vector<CommandRow> &commandRows()
{
    // The order of the rows is part of the test, because everyCommandHasARow compares the list
    // with Session::commands() item by item; put a new command at the same place in both. Some
    // answers need working out: *SRE 255 reads back as 191, which is 255 less 64, as the request
    // bit cannot be enabled. In the ABORt row the waiting INIT is dropped, so *TRG has nothing to
    // trigger (-211) and FETC? nothing to answer (-230).
    static const std::vector<CommandRow> rows{
        {"*IDN?", "*IDN?", "Maker  Inc.,Meter 1,0,1.1.0", {}},
        {"*RST", "SAMP:COUN 2;TRIG:SOUR BUS;CONF:FRES;CALC:LIM:LOW 1;*RST;SAMP:COUN?;TRIG:SOUR?;CONF?;CALC:LIM:LOW?",
         "1;IMM;\"RES DEF,DEF\";+0.00000000E+00", {}},
        {"*CLS", "*OPC;*CLS;*ESR?;SYST:ERR?", "0;0,\"No error\"", {}},
        {"*OPC?", "*OPC?", "1", {}},
        {"*OPC", "*OPC;*ESR?", "1", {}},
        {"*WAI", "*WAI", "<none>", {}},
        {"*ESR?", "CALC:LIM:UPP -1;*ESR?;*ESR?", "16;0", {-222}},
        {"*ESE", "*ESE 36;*ESE?", "36", {}},
        {"*ESE?", "*ESE?", "0", {}},
        {"*SRE", "*SRE 255;*SRE?", "191", {}},
        {"*SRE?", "*SRE?", "0", {}},
        // The error queue not empty (4), an enabled event (32), the request (64).
        {"*STB?", "CALC:LIM:UPP -1;*ESE 16;*SRE 32;*STB?", "100", {-222}},
        {"*TST?", "*TST?", "0", {}},
        {"*TRG", "*TRG", "<none>", {-211}},
        {"READ?", "READ?", "+1.23450000E-02", {}},
        {"READ:FRESistance?", "READ:FRES?", "+1.23450000E-02", {}},
        {"MEASure:[SCALar]:RESistance?", "MEAS:RES? AUTO,DEF", "+1.23450000E-02", {}},
        {"MEASure:[SCALar]:FRESistance?", "MEAS:FRES? 100 mΩ,MIN", "+1.23450000E-02", {}},
        {"MEASure?", "MEAS? MAX", "+1.23450000E-02", {}},
        {"CONFigure:[SCALar]:RESistance", "CONF:RES AUTO;CONF?", "\"RES DEF,DEF\"", {}},
        {"CONFigure:[SCALar]:FRESistance", "CONFigure:FRESistance;CONF?", "\"FRES DEF,DEF\"", {}},
        {"CONFigure?", "CONF?", "\"RES DEF,DEF\"", {}},
        {"INITiate:[IMMediate]", "INIT;FETC?", "+1.23450000E-02", {}},
        {"ABORt", "TRIG:SOUR BUS;INIT;ABOR;*TRG;FETC?", "+9.91000000E+37", {-211, -230}},
        {"FETCh?", "FETC?", "+9.91000000E+37", {-230}},
        {"[SENSe]:SAMPle:COUNt", "SAMP:COUN 2;READ?", "+1.23450000E-02,+1.23450000E-02", {}},
        {"[SENSe]:SAMPle:COUNt?", "SENS:SAMP:COUN?", "1", {}},
        {"TRIGger:SOURce", "TRIG:SOUR BUS;READ?", "+9.91000000E+37", {-214}},
        {"TRIGger:SOURce?", "TRIG:SOUR?", "IMM", {}},
        {"[SENSe]:[RESistance]:RANGe:[UPPer]?", "SENS:RANG?", "+1.00000000E-02", {}},
        {"[SENSe]:[RESistance]:RANGe:AUTO?", "RANG:AUTO?", "1", {}},
        {"DATA:POINts?", "DATA:POIN?", "3", {}},
        {"DATA:[DATA]?", "DATA?", "+1.23450000E-02,+9.90000000E+37,+1.00000000E+00", {}},
        {"CALCulate:LIMit:LOWer:[DATA]", "CALC:LIM:LOW 11.9mΩ;LOW?", "+1.19000000E-02", {}},
        {"CALCulate:LIMit:LOWer:[DATA]?", "CALC:LIM:LOW?", "+0.00000000E+00", {}},
        {"CALCulate:LIMit:UPPer:[DATA]", "CALC:LIM:UPP 12.5m;UPP?", "+1.25000000E-02", {}},
        {"CALCulate:LIMit:UPPer:[DATA]?", "CALC:LIM:UPP?", "+0.00000000E+00", {}},
        {"CALCulate:LIMit:STATe", "CALC:LIM:STAT ON;STAT?", "1", {}},
        {"CALCulate:LIMit:STATe?", "CALC:LIM:STAT?", "0", {}},
        {"CALCulate:LIMit:FAIL?", "CALC:LIM:LOW 11.9m;UPP 12.3m;STAT ON;:READ?;CALC:LIM:FAIL?", "+1.23450000E-02;1", {}},
        {"SYSTem:ERRor:[NEXT]?", "SYST:ERR?", "0,\"No error\"", {}},
        {"SYSTem:VERSion?", "SYST:VERS?", "1999.0", {}},
    };
    return rows;
}

} // namespace

void TestScpi::everyCommand_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QList<int>>("errors");
    for (const CommandRow &row : commandRows())
        QTest::newRow(row.command) << QByteArray(row.line) << QByteArray(row.answer) << row.errors;
}

void TestScpi::everyCommand()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, answer);
    QFETCH(QList<int>, errors);
    ScriptedMeter meter;
    // The rows that query a setting alone, such as *ESE? or TRIG:SOUR?, expect the power-on value
    // and rely on the session being new.
    scpi::Session session(meter);
    QCOMPARE(answerOf(session, line), answer);
    QCOMPARE(drainErrors(session), errors);
}

// The table above names every command the interpreter knows, and the README lists them.
void TestScpi::everyCommandHasARow()
{
    QList<QByteArray> rows;
    for (const CommandRow &row : commandRows())
        rows.append(row.command);
    // Whole lists are compared, so a missing, doubled or misplaced row fails here as much as a
    // command without a row.
    QCOMPARE(rows, scpi::Session::commands());

    // The source directory is compiled in as a string literal, so this test needs the source tree
    // to be present at that path when it runs.
    QFile readme(QStringLiteral(OHM_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QByteArray text = readme.readAll();
    // The backquotes are part of the search. Without them *OPC would be found inside *OPC? and a
    // command missing from the README could go unnoticed.
    for (const QByteArray &command : rows)
        QVERIFY2(text.contains("`" + command + "`"), command.constData());
}

void TestScpi::statusReporting_data()
{
    // The answer column is the event status register after the line: bit 5 is 32, bit 4 is 16 and
    // bit 3 is 8.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("answer");
    // One error of each class sets its bit of the event status register; *ESR? reads and
    // clears it; *STB? shows the queue (4) and the enabled events (32), with bit 6 when
    // *SRE enables one of them.
    QTest::newRow("command error sets bit 5") << QByteArray("FOO") << QByteArray("32");
    QTest::newRow("execution error sets bit 4") << QByteArray("TRIG:SOUR EXT") << QByteArray("16");
    QTest::newRow("device error sets bit 3") << QByteArray("*TST?") << QByteArray("8");
    QTest::newRow("no error, nothing set") << QByteArray("*OPC?") << QByteArray("0");
}

void TestScpi::statusReporting()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, answer);
    ScriptedMeter meter;
    // The *TST? row depends on this: the self-test answers 0 with a meter that can be asked for
    // its count and reports a device error when that fails. The other rows do not ask for the
    // count.
    meter.count.outcome = Outcome::Failed; // the self-test fails
    scpi::Session session(meter);
    answerOf(session, line);
    QCOMPARE(answerOf(session, "*ESR?;*ESR?"), answer + ";0");

    // The status byte follows the queue and the enabled events; reading it clears nothing.
    answerOf(session, "*CLS;*ESE 32;*SRE 36");
    // *CLS has removed the error of the first run, so the status byte starts from 0 although the
    // masks are now set.
    QCOMPARE(answerOf(session, "*STB?"), QByteArray("0"));
    answerOf(session, line);
    // *ESE 32 lets through just the command error, and *SRE 36 is 32 + 4. For a command error the
    // byte is 4 + 32 + 64 = 100. The other two errors do not pass the event mask but still fill
    // the queue, which alone raises the request: 4 + 64 = 68.
    const QByteArray expected = answer == "0" ? "0" : answer == "32" ? "100" : "68";
    QCOMPARE(answerOf(session, "*STB?;*STB?"), expected + ';' + expected);
    // *CLS empties the queue and the register; the enable masks stay, *RST keeps them too.
    QCOMPARE(answerOf(session, "*CLS;*RST;*STB?;*ESE?;*SRE?"), QByteArray("0;32;36"));
    // Out of range is an execution error; a word is a command error.
    QCOMPARE(answerOf(session, "*ESE 256;*ESE?;*SRE ON"), QByteArray("32"));
    // *ESE 256 is over the eight bits and leaves the mask at 32, while the line goes on. The extra
    // parentheses keep the comma in the braces from splitting the macro's arguments.
    QCOMPARE(drainErrors(session), (QList<int>{-222, -104}));
}

void TestScpi::sampleCountAndTrigger()
{
    ScriptedMeter meter;
    scpi::Session session(meter);
    meter.queued = {makeSample(Kind::Value, 0.5), makeSample(Kind::Overload), makeSample(Kind::Value, 0.25)};
    // The samples of one READ? are joined by commas, while semicolons stay reserved for the
    // answers of different commands. An overload within the series takes its place as 9.9E37 and
    // does not stop it.
    QCOMPARE(answerOf(session, "SAMP:COUN 3;READ?"), QByteArray("+5.00000000E-01,+9.90000000E+37,+2.50000000E-01"));
    QCOMPARE(meter.samples, 3);
    // FETC? answers the three again; the limit test judges all three (OL fails).
    QCOMPARE(answerOf(session, "FETC?;CALC:LIM:UPP 1;STAT ON;FAIL?"),
             QByteArray("+5.00000000E-01,+9.90000000E+37,+2.50000000E-01;1"));
    // The lower limit is 0 and the upper 1, so 0.5 and 0.25 pass and the overload alone makes
    // FAIL? answer 1. The unchanged count shows that both queries used the remembered series.
    QCOMPARE(meter.samples, 3);

    // The bus trigger: INIT waits, *TRG measures, FETC? answers; READ? would deadlock.
    meter.queued = {makeSample(Kind::Value, 0.125), makeSample(Kind::Value, 0.0625), makeSample(Kind::Value, 1.0)};
    // With the bus trigger INIT just arms the session. FETC? finds no finished series, answers
    // 9.91E37 and queues the first -214 checked below.
    QCOMPARE(answerOf(session, "TRIG:SOUR BUS;INIT;FETC?"), QByteArray("+9.91000000E+37"));
    QCOMPARE(meter.samples, 3);
    // The session is still armed from the line before, so this second INIT is refused with -213,
    // but the line goes on and *TRG completes the first one. It takes three samples, since
    // SAMP:COUN 3 still holds.
    QCOMPARE(answerOf(session, "INIT;*TRG;FETC?"), QByteArray("+1.25000000E-01,+6.25000000E-02,+1.00000000E+00"));
    QCOMPARE(meter.samples, 6);
    QCOMPARE(answerOf(session, "READ?"), QByteArray("+9.91000000E+37"));
    // In order: FETC? while waiting for the trigger, the second INIT, and READ? with the bus
    // trigger set. READ? is refused before it asks the meter, so the sample count stays at 6.
    QCOMPARE(drainErrors(session), (QList<int>{-214, -213, -214}));
    QCOMPARE(meter.samples, 6);

    // MEAS? sets a bench DMM's presets: one sample, the immediate trigger.
    QCOMPARE(answerOf(session, "MEAS?;SAMP:COUN?;TRIG:SOUR?"), QByteArray("+1.23450000E-02;1;IMM"));
    // The queue is empty by now, so this one sample is the live 12.345 mΩ, and the earlier count
    // of 3 no longer applies.
    QCOMPARE(meter.samples, 7);

    // A failed sample ends the series: the rest fail without waiting on the instrument,
    // the answer keeps its count, and the reason is queued once.
    meter.queued = {makeSample(Kind::Value, 0.5), makeSample(Kind::Failed)};
    QCOMPARE(answerOf(session, "SAMP:COUN 4;READ?"),
             QByteArray("+5.00000000E-01,+9.91000000E+37,+9.91000000E+37,+9.91000000E+37"));
    // Four samples were wanted, but the meter was asked twice, for the good one and the failed
    // one: 7 + 2 = 9. The last two places are filled with 9.91E37.
    QCOMPARE(meter.samples, 9);
    QCOMPARE(drainErrors(session), QList<int>{-240});

    // The count's bounds, and the words it takes.
    QCOMPARE(answerOf(session, "SAMP:COUN MAX;SAMP:COUN?;SAMP:COUN MIN;SAMP:COUN?;SAMP:COUN 2.4;SAMP:COUN?"),
             QByteArray("1000;1;2"));
    // Both 0 and 1001 lie just outside 1 to 1000. Each is refused without dropping the rest of the
    // line, and the count stays at the 2 that came from 2.4.
    QCOMPARE(answerOf(session, "SAMP:COUN 0;SAMP:COUN 1001;SAMP:COUN?"), QByteArray("2"));
    QCOMPARE(drainErrors(session), (QList<int>{-222, -222}));
}

// This main creates a QCoreApplication and no window system connection, which is enough for a test
// of text and numbers. The moc file is included below because the class with Q_OBJECT is defined
// in this source file.
QTEST_GUILESS_MAIN(TestScpi)
#include "tst_scpi.moc"
