#include "device/shownvalue.h"

#include <cmath>
#include <limits>

namespace protocol {

namespace {

const QString MicroOhm = QStringLiteral("\u03bc\u03a9");
const QString MilliOhm = QStringLiteral("m\u03a9");
const QString Ohm = QStringLiteral("\u03a9");
const QString KiloOhm = QStringLiteral("k\u03a9");

// Digits with at most one '.', at least one digit, nothing else.
bool isPlainDecimal(const QString &number)
{
    int digits = 0;
    int points = 0;
    for (const QChar c : number) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.'))
            ++points;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

} // namespace

bool unitExponent(int unitCode, int &exponent)
{
    switch (unitCode) {
    case 0: exponent = -6; return true;
    case 1: exponent = -3; return true;
    case 2: exponent = 0; return true;
    case 4: exponent = 3; return true;
    default: return false;
    }
}

ShownValue shownValue(const QString &number, int unitCode)
{
    ShownValue value;
    if (!unitExponent(unitCode, value.exponent) || !isPlainDecimal(number))
        return value;
    value.valid = true;
    value.number = number;
    return value;
}

ShownValue overloadValue()
{
    ShownValue value;
    value.valid = true;
    value.overload = true;
    return value;
}

ShownValue parseShownValue(const QString &text)
{
    if (text == QLatin1String("OL"))
        return overloadValue();
    // Longest unit first: "Ω" is a suffix of the three others.
    const struct {
        const QString &unit;
        int code;
    } units[] = {{MicroOhm, 0}, {MilliOhm, 1}, {KiloOhm, 4}, {Ohm, 2}};
    for (const auto &u : units) {
        if (text.endsWith(u.unit))
            return shownValue(text.left(text.size() - u.unit.size()), u.code);
    }
    return ShownValue();
}

QString ohmsText(const ShownValue &value)
{
    if (!value.valid || value.overload)
        return QString();
    // All digits, and where the point sits among them.
    QString digits = value.number;
    int point = digits.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = digits.size();
    else
        digits.remove(point, 1);
    point += value.exponent;
    if (point <= 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    } else if (point > digits.size()) {
        digits.append(QString(point - digits.size(), QLatin1Char('0')));
    }
    QString whole = digits.left(point);
    QString fraction = digits.mid(point);
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    return fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
}

double ohmsValue(const ShownValue &value)
{
    const QString text = ohmsText(value);
    if (text.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    // QString::toDouble reads '.' whatever the process locale and rounds correctly.
    return text.toDouble();
}

} // namespace protocol
