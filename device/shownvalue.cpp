/*
 * Turns a shown reading into ohms by moving a decimal point within a string of digits. A table
 * text is split into number and unit by parseShownValue and then joins the path of already
 * separate parts in shownValue, so both sources pass the same unit lookup and digit check.
 * ohmsText shifts the point by the exponent kept there, and ohmsValue converts that text, which
 * keeps the two results in agreement.
 */
#include "device/shownvalue.h"

#include "device/protocol.h"

#include <cmath>
#include <limits>

namespace protocol {

namespace {


// Digits with at most one '.', at least one digit, nothing else.
bool isPlainDecimal(const QString &number)
{
    // A sign, an exponent, a space or "nan" fails here, while "5." and ".5" pass. ohmsText relies
    // on this check, as it removes one point and treats the rest as digits.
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
    const Unit *unit = unitOf(unitCode);
    if (!unit)
        return false;
    exponent = unit->exponent;
    return true;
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
    // "Ω" is a suffix of the three others: the longest unit that ends the text wins.
    const Unit *best = nullptr;
    int bestLength = 0;
    for (std::size_t i = 0; i < UnitCount; ++i) {
        const QString unit = QString::fromUtf8(units()[i].text);
        // For "12.345kΩ" both "Ω" and "kΩ" match; the strict length test lets "kΩ" replace "Ω",
        // and keeps "Ω" from replacing an earlier "mΩ".
        if (unit.size() > bestLength && text.endsWith(unit)) {
            best = &units()[i];
            bestLength = unit.size();
        }
    }
    if (!best)
        return ShownValue();
    // A unit with nothing before it leaves an empty number, which shownValue rejects for having no
    // digit.
    return shownValue(text.left(text.size() - bestLength), best->code);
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
    // "12.345" in mΩ gives digits "12345" and point 2 - 3 = -1, so one zero goes in front and the
    // result is "0.012345". "1.5" in kΩ gives "15" and point 4, so two zeros are appended and the
    // result is "1500".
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
    // A valid number yields at least "0", so empty text can only mean that there is no value.
    if (text.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    // QString::toDouble reads '.' whatever the process locale and rounds correctly.
    return text.toDouble();
}

} // namespace protocol
