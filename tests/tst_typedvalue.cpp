// The one rule for what a person types, as tables of inputs: a resistance (with the SI
// prefixes, and with SCPI's where they differ), a percentage, a pair of limits (never
// swapped), and the printable text of ids and names; and how records name the
// instrument. The interfaces' own tests only show that each of them uses these rules.

#include "device/instrumentidentity.h"
#include "device/shownvalue.h"
#include "typed/recordtext.h"
#include "typed/typedvalue.h"

#include <QtTest>

#include <cmath>

using typed::Prefixes;
using typed::Refusal;
using typed::TextRefusal;
using State = typed::LimitPair::State;

// Runs rows of typed text through the typed:: parsers, and device strings through
// InstrumentIdentity, comparing the refusal, value or name that comes back with the one in the
// row. A slot ending in _data fills a table, and Qt Test then calls the slot of the same name
// without that ending once per row, where QFETCH picks the columns up by name and type. Rows share
// no state, so they can be added or reordered freely. In the number tables qQNaN() means that no
// value may come back. These declarations let the enums travel in table columns.
Q_DECLARE_METATYPE(typed::Refusal)
Q_DECLARE_METATYPE(typed::Prefixes)
Q_DECLARE_METATYPE(typed::TextRefusal)
Q_DECLARE_METATYPE(typed::LimitPair::State)

class TestTypedValue : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name alone: renaming ohms() without ohms_data() would leave it
    // with no rows, and its QFETCH would fail.
    void ohms_data();
    void ohms();
    void percent_data();
    void percent();
    void celsius_data();
    void celsius();
    void limitPairs_data();
    void limitPairs();
    void recordText_data();
    void recordText();
    void instrumentNamed_data();
    void instrumentNamed();
};

// ohms() reads each row twice, with parseOhms and with parseNumber, so a new row has to hold for
// both. A Negative row must therefore be a well-formed number below zero.
void TestTypedValue::ohms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Prefixes>("prefixes");
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<double>("value");

    const Prefixes si = Prefixes::SI;
    const Prefixes scpi = Prefixes::Scpi;
    QTest::newRow("milli") << "12.3m" << si << Refusal::None << 0.0123;
    QTest::newRow("milli, blank and Ω") << "12.3 mΩ" << si << Refusal::None << 0.0123;
    QTest::newRow("u for micro") << "45u" << si << Refusal::None << 0.000045;
    QTest::newRow("Greek mu") << "45μ" << si << Refusal::None << 0.000045;
    // The micro sign U+00B5 and Greek mu U+03BC look the same but are different characters, and
    // keyboards and documents supply either. The escape shows which one this row holds.
    QTest::newRow("micro sign and Ω") << QString::fromUtf8("45\u00b5Ω") << si << Refusal::None << 0.000045;
    QTest::newRow("kilo") << "1.2k" << si << Refusal::None << 1200.0;
    QTest::newRow("mega") << "2M" << si << Refusal::None << 2000000.0;
    QTest::newRow("plain ohms") << "100" << si << Refusal::None << 100.0;
    QTest::newRow("leading point") << ".5" << si << Refusal::None << 0.5;
    QTest::newRow("exponent") << "1e-3" << si << Refusal::None << 0.001;
    // The exponent belongs to the number and the prefix scales the result: 2.5e3 is 2500, times
    // 1e-6 is 0.0025.
    QTest::newRow("exponent and prefix") << "2.5e3u" << si << Refusal::None << 0.0025;
    QTest::newRow("plus sign") << "+12m" << si << Refusal::None << 0.012;
    QTest::newRow("ohm in lower case") << "12.0mohm" << si << Refusal::None << 0.012;
    QTest::newRow("Ohm, blank before it") << "12.0 m Ohm" << si << Refusal::None << 0.012;
    QTest::newRow("OHM alone") << "5 OHM" << si << Refusal::None << 5.0;
    // An upper-case unit does not change the prefix: with SI prefixes M stays mega. The SCPI table
    // reads the same letters as milli, a factor of 1e9 apart, so the caller's choice of Prefixes
    // matters.
    QTest::newRow("MOHM is mega as typed") << "2MOHM" << si << Refusal::None << 2000000.0;
    QTest::newRow("zero") << "0" << si << Refusal::None << 0.0;
    // The expected 0.0 would also compare equal to -0.0; the signbit check in ohms() is what makes
    // this row demand a positive zero.
    QTest::newRow("minus zero is zero") << "-0" << si << Refusal::None << 0.0;
    QTest::newRow("negative") << "-5u" << si << Refusal::Negative << qQNaN();
    QTest::newRow("negative with unit") << "-12.0 mΩ" << si << Refusal::Negative << qQNaN();
    // Upper-case K is refused only under SI; the SCPI rows take 2K as 2000. Here the number itself
    // is readable, so the refusal is about the unit and not NotANumber.
    QTest::newRow("capital K is no prefix") << "1.5K" << si << Refusal::UnknownUnit << qQNaN();
    QTest::newRow("volts") << "12 V" << si << Refusal::UnknownUnit << qQNaN();
    QTest::newRow("ohms plural") << "12 ohms" << si << Refusal::UnknownUnit << qQNaN();
    QTest::newRow("letters") << "abc" << si << Refusal::NotANumber << qQNaN();
    QTest::newRow("OL") << "OL" << si << Refusal::NotANumber << qQNaN();
    QTest::newRow("nan") << "nan" << si << Refusal::NotANumber << qQNaN();
    QTest::newRow("inf") << "inf" << si << Refusal::NotANumber << qQNaN();
    QTest::newRow("two points") << "1.2.3m" << si << Refusal::NotANumber << qQNaN();
    QTest::newRow("a blank inside") << "1 2m" << si << Refusal::NotANumber << qQNaN();
    // The comma has a refusal of its own, so the user can be told about it; it is neither dropped,
    // which would give 15m, nor taken as a point.
    QTest::newRow("decimal comma") << "1,5m" << si << Refusal::DecimalComma << qQNaN();
    // The largest double is about 1.8e308, so this is a well-formed number with no finite value.
    // The exponent in the next row does not even fit a 64-bit integer, and must end in the same
    // refusal.
    QTest::newRow("too large") << "1e400" << si << Refusal::NotFinite << qQNaN();
    QTest::newRow("endless exponent") << "1e99999999999999999999" << si << Refusal::NotFinite << qQNaN();
    QTest::newRow("blank") << "  " << si << Refusal::Empty << qQNaN();

    // SCPI's multipliers: M is milli in any case, MA mega; μ and Ω as typed elsewhere.
    QTest::newRow("SCPI: m") << "11.9m" << scpi << Refusal::None << 0.0119;
    QTest::newRow("SCPI: MOHM is milli") << "11.9 MOHM" << scpi << Refusal::None << 0.0119;
    QTest::newRow("SCPI: mΩ") << "11.9 mΩ" << scpi << Refusal::None << 0.0119;
    // The longer suffix has to win: matching M first would read milli and leave an A over.
    QTest::newRow("SCPI: MA is mega") << "1.5MA" << scpi << Refusal::None << 1500000.0;
    QTest::newRow("SCPI: K in any case") << "2K" << scpi << Refusal::None << 2000.0;
    QTest::newRow("SCPI: μ") << "45μ" << scpi << Refusal::None << 0.000045;
    // The E here starts the suffix and not an exponent. A reader that takes any E after digits as
    // an exponent finds no digits behind it and fails on this row.
    QTest::newRow("SCPI: EX after a number") << "1EX" << scpi << Refusal::None << 1e18;
    QTest::newRow("SCPI: negative") << "-1m" << scpi << Refusal::Negative << qQNaN();
    QTest::newRow("SCPI: unknown suffix") << "12 V" << scpi << Refusal::UnknownUnit << qQNaN();
}

void TestTypedValue::ohms()
{
    QFETCH(QString, text);
    QFETCH(Prefixes, prefixes);
    QFETCH(Refusal, refusal);
    QFETCH(double, value);
    const typed::Value read = typed::parseOhms(text, prefixes);
    QCOMPARE(read.refusal, refusal);
    QCOMPARE(read.ok(), refusal == Refusal::None);
    if (std::isnan(value)) {
        QVERIFY(std::isnan(read.value));
        // A refused input must also have a text to show, so a new Refusal value used in this table
        // needs its wording too.
        QVERIFY(!typed::refusalText(refusal).isEmpty());
    } else {
        QCOMPARE(read.value, value); // the double nearest to the decimal value, exactly
        QVERIFY(!std::signbit(read.value));
    }
    // A number with its sign (SCPI's counts and ranges) is read by the same rule: the same
    // refusal and value, except that a negative one is taken.
    const typed::Value number = typed::parseNumber(text, prefixes);
    // The value column is NaN for these rows, so only the sign can be checked: "-5u" is refused as
    // a resistance but read as a number below zero. "-0" is not refused and takes the other
    // branch.
    if (refusal == Refusal::Negative) {
        QVERIFY(number.ok());
        QVERIFY(number.value < 0);
    } else {
        QCOMPARE(number.refusal, refusal);
        if (!std::isnan(value))
            QCOMPARE(number.value, value);
    }
}

// The accepted range is open at both ends: 0 and 100 are refused, 99.9 is taken. Values stay in
// percent, so "0.5 %" reads 0.5 and not 0.005.
void TestTypedValue::percent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<double>("value");

    QTest::newRow("one") << "1" << Refusal::None << 1.0;
    QTest::newRow("with the sign") << "0.5 %" << Refusal::None << 0.5;
    QTest::newRow("just below 100") << "99.9" << Refusal::None << 99.9;
    // A negative percentage is reported as out of range, not with the Negative refusal that
    // resistances use.
    QTest::newRow("negative") << "-1" << Refusal::PercentRange << qQNaN();
    QTest::newRow("zero") << "0" << Refusal::PercentRange << qQNaN();
    QTest::newRow("100") << "100" << Refusal::PercentRange << qQNaN();
    QTest::newRow("150") << "150" << Refusal::PercentRange << qQNaN();
    QTest::newRow("a prefix is no percent") << "5m" << Refusal::UnknownUnit << qQNaN();
    QTest::newRow("empty") << "" << Refusal::Empty << qQNaN();
}

void TestTypedValue::percent()
{
    QFETCH(QString, text);
    QFETCH(Refusal, refusal);
    QFETCH(double, value);
    const typed::Value read = typed::parsePercent(text);
    QCOMPARE(read.refusal, refusal);
    if (std::isnan(value))
        QVERIFY(std::isnan(read.value));
    else
        QCOMPARE(read.value, value);
}

// Temperatures take a plain decimal with an optional sign and outer blanks, nothing more: no
// exponent, no unit. A comma gives NotANumber here, where parseOhms answers DecimalComma.
void TestTypedValue::celsius_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<double>("value");

    QTest::newRow("decimal") << "23.5" << Refusal::None << 23.5;
    QTest::newRow("signs and blanks") << " -10 " << Refusal::None << -10.0;
    QTest::newRow("plus") << "+40" << Refusal::None << 40.0;
    QTest::newRow("decimal comma") << "23,5" << Refusal::NotANumber << qQNaN();
    // Qt's C locale would read this as a thousand.
    QTest::newRow("group separator") << "1,000" << Refusal::NotANumber << qQNaN();
    QTest::newRow("exponent") << "2e1" << Refusal::NotANumber << qQNaN();
    QTest::newRow("unit") << "23.5C" << Refusal::NotANumber << qQNaN();
    QTest::newRow("empty") << "  " << Refusal::Empty << qQNaN();
}

void TestTypedValue::celsius()
{
    QFETCH(QString, text);
    QFETCH(Refusal, refusal);
    QFETCH(double, value);
    const typed::Value read = typed::parseCelsius(text);
    QCOMPARE(read.refusal, refusal);
    if (std::isnan(value))
        QVERIFY(std::isnan(read.value));
    else
        QCOMPARE(read.value, value);
}

// The measured faults of swapped pairs: "12.0" without its prefix is 12 Ω, far above
// 12.2 mΩ, and must be refused, not turned into a band a thousand times too wide.
void TestTypedValue::limitPairs_data()
{
    // lowOhms and highOhms are what each side reads on its own, NaN where it was refused or left
    // blank, even when the pair as a whole is refused.
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<State>("state");
    QTest::addColumn<double>("lowOhms");
    QTest::addColumn<double>("highOhms");
    QTest::addColumn<Refusal>("lowRefusal");
    QTest::addColumn<Refusal>("highRefusal");
    QTest::addColumn<bool>("lowAboveHigh");

    QTest::newRow("a band") << "11.9m" << "12.4m" << State::Set << 0.0119 << 0.0124 << Refusal::None
                            << Refusal::None << false;
    // Equal limits are a valid band, so the order check must be strict. The two spellings also
    // have to give the same double, or this pair could count as swapped.
    QTest::newRow("one value") << "12m" << "12.0 mΩ" << State::Set << 0.012 << 0.012 << Refusal::None
                               << Refusal::None << false;
    // Two blank fields switch the limits off without any refusal; one blank field beside a filled
    // one is refused as Empty, as in "high missing".
    QTest::newRow("neither") << "" << " " << State::Off << qQNaN() << qQNaN() << Refusal::None << Refusal::None
                             << false;
    QTest::newRow("low without its prefix") << "12.0" << "12.2m" << State::Refused << 12.0 << 0.0122
                                            << Refusal::None << Refusal::None << true;
    QTest::newRow("swapped") << "12.4m" << "12.0m" << State::Refused << 0.0124 << 0.012 << Refusal::None
                             << Refusal::None << true;
    QTest::newRow("high missing") << "11.9m" << "" << State::Refused << 0.0119 << qQNaN() << Refusal::None
                                  << Refusal::Empty << false;
    QTest::newRow("low negative") << "-1m" << "12m" << State::Refused << qQNaN() << 0.012 << Refusal::Negative
                                  << Refusal::None << false;
    // Both sides are read even if the first is refused, so each field can show its own reason.
    QTest::newRow("both refused") << "abc" << "1,5m" << State::Refused << qQNaN() << qQNaN()
                                  << Refusal::NotANumber << Refusal::DecimalComma << false;
}

void TestTypedValue::limitPairs()
{
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(State, state);
    QFETCH(double, lowOhms);
    QFETCH(double, highOhms);
    QFETCH(Refusal, lowRefusal);
    QFETCH(Refusal, highRefusal);
    QFETCH(bool, lowAboveHigh);
    const typed::LimitPair pair = typed::parseLimits(low, high);
    QCOMPARE(pair.state, state);
    QCOMPARE(pair.lowRefusal, lowRefusal);
    QCOMPARE(pair.highRefusal, highRefusal);
    QCOMPARE(pair.lowAboveHigh, lowAboveHigh);
    // The values as typed, never exchanged.
    QCOMPARE(std::isnan(pair.low), std::isnan(lowOhms));
    QCOMPARE(std::isnan(pair.high), std::isnan(highOhms));
    if (!std::isnan(lowOhms))
        QCOMPARE(pair.low, lowOhms);
    if (!std::isnan(highOhms))
        QCOMPARE(pair.high, highOhms);
    // With a NaN on either side lowAboveHigh is false, so limitsInOrder must return true there. It
    // therefore does not tell that a pair is usable; only the state does.
    QCOMPARE(typed::limitsInOrder(pair.low, pair.high), !lowAboveHigh);
    if (lowAboveHigh) {
        const QString reason = typed::lowAboveHighText(low, high);
        // The message has to quote both texts as they were typed, which lets the user spot a
        // missing prefix.
        QVERIFY2(reason.contains(low) && reason.contains(high), qPrintable(reason));
    }
}

// The position is the index of the offending character, counted from 0, and -1 when the text is
// accepted.
void TestTypedValue::recordText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextRefusal>("refusal");
    QTest::addColumn<int>("position");

    QTest::newRow("an id") << "DUT-0003" << TextRefusal::None << -1;
    QTest::newRow("Chinese name") << "王工" << TextRefusal::None << -1;
    // The characters = + - @ are refused only at the start, where a spreadsheet would take the
    // cell for a formula; further in they are ordinary text.
    QTest::newRow("inner blank and symbols") << "J1 / pin 3 (A+B)=@" << TextRefusal::None << -1;
    QTest::newRow("empty") << "" << TextRefusal::None << -1;
    QTest::newRow("formula") << "=cmd|' /C calc'!A0" << TextRefusal::FormulaStart << 0;
    QTest::newRow("plus") << "+1" << TextRefusal::FormulaStart << 0;
    QTest::newRow("minus") << "-5" << TextRefusal::FormulaStart << 0;
    QTest::newRow("at") << "@SUM(A1)" << TextRefusal::FormulaStart << 0;
    // U+202E makes the text after it display from right to left, so this one would appear as
    // "P-1pass". It stands behind three characters, hence position 3.
    QTest::newRow("right-to-left override") << QString::fromUtf8("P-1\u202Essap") << TextRefusal::BidiFormatting << 3;
    QTest::newRow("isolate") << QString::fromUtf8("A\u2067B") << TextRefusal::BidiFormatting << 1;
    QTest::newRow("right-to-left mark") << QString::fromUtf8("A\u200FB") << TextRefusal::BidiFormatting << 1;
    QTest::newRow("tab") << "A\tB" << TextRefusal::ControlCharacter << 1;
    QTest::newRow("line end") << "A\nB" << TextRefusal::ControlCharacter << 1;
    QTest::newRow("C1 control") << QString::fromUtf8("A\u0085B") << TextRefusal::ControlCharacter << 1;
    QTest::newRow("DEL") << "AB\x7f" << TextRefusal::ControlCharacter << 2;
}

void TestTypedValue::recordText()
{
    QFETCH(QString, text);
    QFETCH(TextRefusal, refusal);
    QFETCH(int, position);
    const typed::TextCheck check = typed::checkRecordText(text);
    QCOMPARE(check.refusal, refusal);
    QCOMPARE(check.position, position);
    QCOMPARE(typed::textRefusalText(refusal).isEmpty(), refusal == TextRefusal::None);
    // What a device sends is kept printable the same way.
    QVERIFY(typed::withoutUnprintable(text).size() <= text.size());
    // Cleaning has to remove whatever these two refusals object to, all occurrences of it, since
    // the result is checked again. For FormulaStart rows only the length is checked.
    if (refusal == TextRefusal::BidiFormatting || refusal == TextRefusal::ControlCharacter)
        QVERIFY(typed::checkRecordText(typed::withoutUnprintable(text)).ok());
}

// The rows fix the order of preference: the serial number, else manufacturer and product, else the
// node alone. The node goes in brackets only when a name stands before it.
void TestTypedValue::instrumentNamed_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("simulated");
    QTest::addColumn<QString>("text");

    QTest::newRow("serial number") << "0042" << "WCH" << "Micro-ohmmeter" << "/dev/hidraw3" << false
                                   << "SN 0042 (/dev/hidraw3)";
    QTest::newRow("no serial number") << "" << "WCH" << "Micro-ohmmeter" << "/dev/hidraw3" << false
                                      << "WCH Micro-ohmmeter (/dev/hidraw3)";
    QTest::newRow("no strings at all") << "" << "" << "" << "/dev/hidraw3" << false << "/dev/hidraw3";
    QTest::newRow("simulated") << "SIM-0001" << "Simulated instruments" << "USB micro-ohmmeter (simulated)"
                               << "/dev/hidraw60" << true << "simulated SN SIM-0001 (/dev/hidraw60)";
    // An empty product must not leave a second blank between the manufacturer and the bracket.
    QTest::newRow("simulated, no serial") << "" << "Sim" << "" << "/dev/hidraw60" << true
                                          << "simulated Sim (/dev/hidraw60)";
    QTest::newRow("device strings made printable") << QString::fromUtf8(" 00\u202E42\t") << "" << ""
                                                   << "/dev/hidraw3" << false << "SN 0042 (/dev/hidraw3)";
    // A device string is repaired rather than refused: the leading = goes and the rest stays.
    QTest::newRow("no formula from a device") << "" << "=cmd|' /C calc'!A0" << "" << "/dev/hidraw3" << false
                                              << "cmd|' /C calc'!A0 (/dev/hidraw3)";
    QTest::newRow("nothing known") << "" << "" << "" << "" << false << "";
}

void TestTypedValue::instrumentNamed()
{
    QFETCH(QString, serial);
    QFETCH(QString, manufacturer);
    QFETCH(QString, product);
    QFETCH(QString, node);
    QFETCH(bool, simulated);
    QFETCH(QString, text);
    InstrumentLink::NodeStrings strings;
    // toStdString() encodes as UTF-8, so characters such as U+202E reach InstrumentIdentity as the
    // bytes a device string would carry.
    strings.serialNumber = serial.toStdString();
    strings.manufacturer = manufacturer.toStdString();
    strings.product = product.toStdString();
    const QString named = InstrumentIdentity::of(strings, node.toStdString(), simulated).recordText();
    QCOMPARE(named, text);
    // Whatever the device sent, the name must meet the rule for typed record text; the empty name
    // of "nothing known" passes too.
    QVERIFY(typed::checkRecordText(named).ok());
}

// Creates a QCoreApplication only, so the test runs without a display. The .moc include below is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTypedValue)
#include "tst_typedvalue.moc"
