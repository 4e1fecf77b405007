#pragma once
// A reading as the tables show it ("12.345mΩ", "123.4μΩ", "OL") turned into ohms
// without going through binary floating point: the shown digits are shifted by the
// unit's power of ten as text, so 12.345mΩ is exactly "0.012345", never
// 0.012345000000000001. Pure functions, no I/O.

#include <QString>

namespace protocol {

struct ShownValue {
    bool valid = false;    // a number followed by one of the four units, or "OL"
    bool overload = false; // "OL": no value
    QString number;        // the shown digits, e.g. "12.345"
    int exponent = 0;      // the unit's power of ten: μΩ -6, mΩ -3, Ω 0, kΩ 3
};

// Power of ten of a unit code (0 μΩ, 1 mΩ, 2 Ω, 4 kΩ); false for codes without a unit.
bool unitExponent(int unitCode, int &exponent);

// From the decoder's parts: the formatted number and the unit code. Invalid when the
// unit code has no unit or the number is not plain decimal digits.
ShownValue shownValue(const QString &number, int unitCode);
ShownValue overloadValue();

// From a table text: digits, optionally one '.', then exactly one of "μΩ", "mΩ",
// "Ω", "kΩ" (U+03BC, U+03A9); or "OL". Anything else is invalid.
ShownValue parseShownValue(const QString &text);

// The value in ohms as exact decimal text: no exponent, no trailing zeros after the
// point, no point when the value is whole ("0.012345", "1.552", "10000", "0").
// Empty for an overload or an invalid value.
QString ohmsText(const ShownValue &value);

// The double nearest to ohmsText (correctly rounded); NaN for an overload or an
// invalid value.
double ohmsValue(const ShownValue &value);

} // namespace protocol
