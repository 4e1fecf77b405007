/*
 * Turns typed text into a number or a reason for refusing it. Resistances, signed numbers and
 * percentages share parse, which splits off the number, takes the unit from the rest, adds the
 * prefix's power of ten to the exponent and converts once; temperatures have a stricter pattern of
 * their own. parseLimits reads two resistances and decides whether they stand as a pair. A refused
 * Value keeps its NaN, so the refusal has to be checked before the number is used.
 */
#include "typed/typedvalue.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// The translation context of the reasons.
class TypedValue
{
    Q_DECLARE_TR_FUNCTIONS(TypedValue)
};

namespace typed {
namespace {

const QChar GreekMu(0x03BC);
const QChar MicroSign(0x00B5);
const QChar Omega(0x03A9);

// The number at the start: sign, digits with one optional point, an exponent of digits.
// "1EX" leaves "EX" (SCPI's exa) behind, "2e3u" is 2e3 then u.
const QRegularExpression &numberPattern()
{
    // Group 1 is the signed mantissa and group 2 the signed exponent; parse relies on this
    // numbering.
    static const QRegularExpression number(
            QStringLiteral("^([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+))(?:[eE]([+-]?[0-9]+))?"));
    return number;
}

// The power of ten of the prefix `letters` (the unit taken off); false when it is none.
bool prefixExponent(const QString &letters, Prefixes prefixes, int &exponent)
{
    exponent = 0;
    if (letters.isEmpty())
        return true;
    // The two code points look alike but compare unequal, so both are tested, before the prefix
    // sets part ways.
    if (letters == QString(GreekMu) || letters == QString(MicroSign)) {
        exponent = -6;
        return true;
    }
    if (prefixes == Prefixes::SI) {
        static const struct {
            char letter;
            int exponent;
        } si[] = {{'u', -6}, {'m', -3}, {'k', 3}, {'M', 6}};
        for (const auto &p : si) {
            if (letters == QLatin1Char(p.letter)) {
                exponent = p.exponent;
                return true;
            }
        }
        return false;
    }
    static const struct {
        const char *name;
        int exponent;
    } scpi[] = {{"EX", 18}, {"PE", 15}, {"T", 12}, {"G", 9},   {"MA", 6},  {"K", 3},
                {"M", -3},  {"U", -6},  {"N", -9}, {"P", -12}, {"F", -15}, {"A", -18}};
    // The letters must equal a whole name, so the table's order does not matter: "ma" finds MA,
    // not M.
    const QString upper = letters.toUpper();
    for (const auto &m : scpi) {
        if (upper == QLatin1String(m.name)) {
            exponent = m.exponent;
            return true;
        }
    }
    return false;
}

// SignedOhms differs from Ohms only in letting values below zero pass; Percent takes no prefix and
// no unit but '%'.
enum class Kind { Ohms, SignedOhms, Percent };

Value parse(const QString &text, Kind kind, Prefixes prefixes)
{
    Value result;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return result;
    // Tested before the pattern, which would match the "1" of "1,5m" and leave ",5m" to be refused
    // as NotANumber, hiding the real reason.
    if (t.contains(QLatin1Char(','))) {
        result.refusal = Refusal::DecimalComma;
        return result;
    }
    const QRegularExpressionMatch m = numberPattern().match(t);
    if (!m.hasMatch()) {
        result.refusal = Refusal::NotANumber;
        return result;
    }
    // What follows the number: a prefix and a unit, nothing else.
    QString suffix = t.mid(m.capturedLength()).trimmed();
    int shift = 0;
    // The unit goes first and the blanks before it next, so "m Ω" leaves just "m" for
    // prefixExponent.
    if (kind != Kind::Percent) {
        if (suffix.endsWith(Omega))
            suffix.chop(1);
        else if (suffix.endsWith(QLatin1String("ohm"), Qt::CaseInsensitive))
            suffix.chop(3);
        suffix = suffix.trimmed();
    } else if (suffix == QLatin1String("%")) {
        suffix.clear();
    }
    if (!suffix.isEmpty() && !std::all_of(suffix.cbegin(), suffix.cend(), [](QChar c) { return c.isLetter(); })) {
        // "1.2.3", "1 2", "5 %x": more than a number, and not a unit.
        result.refusal = Refusal::NotANumber;
        return result;
    }
    // A percentage with letters left over is refused without a prefix lookup, so its shift stays
    // 0; otherwise prefixExponent sets shift while it tests.
    if (kind == Kind::Percent ? !suffix.isEmpty() : !prefixExponent(suffix, prefixes, shift)) {
        result.refusal = Refusal::UnknownUnit;
        return result;
    }
    // The exponent's digits are read with a ceiling far beyond a double's range, so a
    // long run of them cannot overflow the count.
    long exponent = 0;
    const QString digits = m.captured(2);
    for (const QChar c : digits) {
        // The sign is no digit and is skipped here. The last digit accepted can take the count
        // from 99999 to 999999 at most, which leaves room for adding shift.
        if (c.isDigit() && exponent < 100000)
            exponent = exponent * 10 + c.digitValue();
    }
    if (digits.startsWith(QLatin1Char('-')))
        exponent = -exponent;
    bool ok = false;
    // "12.3m" becomes "12.3e-3" and "2e3u" becomes "2e-3", each rounded once; multiplying a
    // converted 12.3 by 0.001 would round again. The C locale keeps '.' as the point whatever the
    // system's settings.
    double value = QLocale::c().toDouble(m.captured(1) + QStringLiteral("e") + QString::number(exponent + shift), &ok);
    if (!ok || !std::isfinite(value)) {
        result.refusal = Refusal::NotFinite;
        return result;
    }
    // "-0" is not below zero and passes this test; a negative percentage is reported as out of
    // range, not as Negative.
    if (value < 0 && kind != Kind::SignedOhms) {
        result.refusal = kind == Kind::Ohms ? Refusal::Negative : Refusal::PercentRange;
        return result;
    }
    if (value == 0)
        value = 0.0; // "-0" is zero, not a negative zero that prints as "-0"
    if (kind == Kind::Percent && !(value > 0 && value < 100)) {
        result.refusal = Refusal::PercentRange;
        return result;
    }
    result.refusal = Refusal::None;
    result.value = value;
    return result;
}

} // namespace

Value parseOhms(const QString &text, Prefixes prefixes)
{
    return parse(text, Kind::Ohms, prefixes);
}

Value parseNumber(const QString &text, Prefixes prefixes)
{
    return parse(text, Kind::SignedOhms, prefixes);
}

Value parsePercent(const QString &text)
{
    return parse(text, Kind::Percent, Prefixes::SI);
}

Value parseCelsius(const QString &text)
{
    // At most six digits may stand before the point: "123456" is read, "1234567" is refused.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]{1,6}(\\.[0-9]*)?|\\.[0-9]+)$"));
    const QString trimmed = text.trimmed();
    Value read;
    if (trimmed.isEmpty())
        return read;
    // Set in advance and lifted only at the end, so a failed conversion also reports NotANumber.
    read.refusal = Refusal::NotANumber;
    if (!number.match(trimmed).hasMatch())
        return read;
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (ok && std::isfinite(value)) {
        read.refusal = Refusal::None;
        read.value = value;
    }
    return read;
}

LimitPair parseLimits(const QString &low, const QString &high, Prefixes prefixes)
{
    LimitPair pair;
    const Value lowValue = parseOhms(low, prefixes);
    const Value highValue = parseOhms(high, prefixes);
    if (lowValue.refusal == Refusal::Empty && highValue.refusal == Refusal::Empty)
        return pair;
    // Copied even when refused, so only State::Set makes them usable: "12.4m" with "12.0m" leaves
    // 0.0124 and 0.012 here, but lowAboveHigh is true and the state Refused.
    pair.low = lowValue.value;
    pair.high = highValue.value;
    pair.lowRefusal = lowValue.refusal;
    pair.highRefusal = highValue.refusal;
    pair.lowAboveHigh = lowValue.ok() && highValue.ok() && !limitsInOrder(lowValue.value, highValue.value);
    pair.state = lowValue.ok() && highValue.ok() && !pair.lowAboveHigh ? LimitPair::State::Set
                                                                       : LimitPair::State::Refused;
    return pair;
}

bool limitsInOrder(double low, double high)
{
    // Equal limits pass. In this negated form a NaN on either side also counts as in order, which
    // low <= high would not give.
    return !(low > high);
}

QString refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        break;
    case Refusal::Empty:
        return TypedValue::tr("需要一个值。");
    case Refusal::DecimalComma:
        return TypedValue::tr("小数点请用“.”，不是“,”。");
    case Refusal::NotANumber:
        return TypedValue::tr("不是数值（例如 12.3m、45u、1.2k）。");
    case Refusal::UnknownUnit:
        return TypedValue::tr("单位无法识别：词头可用 u、μ、m、k、M，单位可写 Ω 或 ohm（例如 12.3mΩ）。");
    case Refusal::NotFinite:
        return TypedValue::tr("数值超出范围。");
    case Refusal::Negative:
        return TypedValue::tr("电阻值不能为负。");
    case Refusal::PercentRange:
        return TypedValue::tr("百分比必须大于 0 且小于 100。");
    }
    return QString();
}

QString lowAboveHighText(const QString &low, const QString &high)
{
    // The two-argument arg() fills both places in one pass, so a "%2" typed in the low field is
    // not itself replaced.
    return TypedValue::tr("下限 %1 高于上限 %2：两个限值不会被交换，请改正其中一个。").arg(low.trimmed(), high.trimmed());
}

} // namespace typed
