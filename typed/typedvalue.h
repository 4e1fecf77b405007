#pragma once
// What a person types for a resistance, a percentage or a pair of limits, read by one
// rule for every interface of the program: the trend and inspection windows, the
// logger's options, SCPI's limit commands and the test plans. Pure, QtCore only.
//
// The accepted forms of a resistance: an optional sign, decimal digits with '.' as the
// point and an optional exponent ("1.5", ".5", "2e-3"), then optionally, blanks allowed
// between, an SI prefix (u, μ, µ for micro, m for milli, k for kilo, M for mega) and the
// unit ("Ω" or "ohm" in any case): "12.3m", "12.3 mΩ", "45u", "1.2k", "12.0mohm".
// Under SCPI's suffixes (Prefixes::Scpi) the prefix is read as SCPI reads a multiplier,
// without regard to case: M is milli and MA mega, so "11.9 MOHM" is 11.9 mΩ there; μ and
// µ are micro in both. The value is the double nearest to the decimal value (the prefix
// shifts the decimal exponent before the one rounding), exactly as the tables' readings
// are converted, so a limit typed as a reading meets it. A resistance is never negative.
//
// A pair of limits is both given or neither; a low limit above the high limit is
// refused, never swapped: a swapped pair would judge a part against a band the user
// did not mean.

#include <QString>

#include <limits>

namespace typed {

// Why a typed text is not a value.
enum class Refusal {
    None,
    Empty,        // nothing typed
    DecimalComma, // "1,5m": the decimal point is '.'
    NotANumber,   // "abc", "nan", "inf", "OL", "1.2.3"
    UnknownUnit,  // a number followed by what is no prefix and unit: "1.5K", "12 V"
    NotFinite,    // "1e400"
    Negative,     // "-5u": a resistance is not below zero
    PercentRange, // a percentage not above 0 and below 100
};

// How the letters before the unit are read.
enum class Prefixes {
    SI,   // u μ µ m k M, case as written
    Scpi, // SCPI's multipliers EX PE T G MA K M U N P F A in any case, and μ µ
};

struct Value {
    Refusal refusal = Refusal::Empty;
    double value = std::numeric_limits<double>::quiet_NaN();
    bool ok() const { return refusal == Refusal::None; }
};

// A resistance in ohms.
Value parseOhms(const QString &text, Prefixes prefixes = Prefixes::SI);
// A number read exactly as parseOhms reads a resistance (prefix and unit included), but
// with its sign kept: SCPI's decimal parameters (a count, a boolean as a number, a range)
// are read by this same rule, so a text CALC:LIM takes is never refused by MEAS or CONF.
Value parseNumber(const QString &text, Prefixes prefixes = Prefixes::SI);
// A percentage: the number and an optional '%', above 0 and below 100.
Value parsePercent(const QString &text);
// A temperature in °C: a plain decimal number with '.' as the point and an optional sign,
// blanks around it allowed ("23.5", "-10", "+40"); no exponent, unit or group separator
// ("1,000" is refused, not read as a thousand). NotANumber or Empty otherwise.
Value parseCelsius(const QString &text);

// A low and a high limit as typed.
struct LimitPair {
    enum class State {
        Off,     // both fields empty: nothing is judged
        Set,     // both valid and in order: low and high are in force
        Refused, // see lowRefusal, highRefusal and lowAboveHigh
    };
    State state = State::Off;
    double low = std::numeric_limits<double>::quiet_NaN();  // Set, or both read but out of order
    double high = std::numeric_limits<double>::quiet_NaN();
    Refusal lowRefusal = Refusal::None;  // Refused: why the low field is no value (None: it is one)
    Refusal highRefusal = Refusal::None;
    bool lowAboveHigh = false; // Refused: both fields are values, the low one above the high one
};

// One field empty and the other not refuses the empty one (Empty). A low limit equal to
// the high one is a pair (a part must read exactly that).
LimitPair parseLimits(const QString &low, const QString &high, Prefixes prefixes = Prefixes::SI);

// Two limits read apart (SCPI sets them one command at a time): true when they may stand
// as a pair, that is low is not above high.
bool limitsInOrder(double low, double high);

// The reason, in the interface's language, as a sentence ("A resistance cannot be
// negative."); empty for None.
QString refusalText(Refusal refusal);
// "The low limit 12.4 mΩ is above the high limit 12.0 mΩ.", with the texts as typed.
QString lowAboveHighText(const QString &low, const QString &high);

} // namespace typed
