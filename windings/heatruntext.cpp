/*
 * Formats the heat run's figures and builds its sentences, summary lines and JSON object. The
 * number formatters print a dash for anything not finite, so the line builder can pass on figures
 * that were never worked out. resultLines and resultJson both branch on ok(): after a refusal they
 * hold back the fit's figures but still give R∞, if known, and the delay check. Nothing is
 * calculated anew here apart from rounding and the choice of a unit prefix.
 */
#include "windings/heatruntext.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace windings {
namespace {

bool finite(double v)
{
    return std::isfinite(v);
}

} // namespace

QString ohmsText(double ohms, int significant)
{
    if (!finite(ohms))
        return QStringLiteral("—");
    // Ordered from the largest prefix down, so the first match in the loop below is the largest
    // that fits.
    static const struct {
        int exponent;
        const char *unit;
    } Units[] = {{3, "kΩ"}, {0, "Ω"}, {-3, "mΩ"}, {-6, "μΩ"}, {-9, "nΩ"}};
    // Keeps the precision passed to QString::number() from going negative.
    significant = std::max(1, significant);
    // Rounded to its significant digits first, the prefix chosen from what is printed:
    // 999.9996 μΩ to six digits is 1.00000 mΩ, not 1000.00 μΩ. The decimal exponent comes
    // from the rounded text itself, so a power of ten is never taken for one below it.
    const QString rounded = QString::number(ohms, 'e', significant - 1); // "1.00000e-03"
    const double value = rounded.toDouble();
    const int leading = rounded.mid(rounded.indexOf(QLatin1Char('e')) + 1).toInt();
    // Zero and anything below 1 nΩ match no entry in the loop and keep this unit.
    int exponent = -9;
    const char *unit = "nΩ";
    for (const auto &u : Units) {
        if (value != 0 && leading >= u.exponent) {
            exponent = u.exponent;
            unit = u.unit;
            break;
        }
    }
    const double scaled = value / std::pow(10.0, exponent);
    // 0.0156306 Ω rounds to 1.56306e-02: leading is −2 and mΩ is −3, so two digits stand before
    // the point and four decimals follow, "15.6306 mΩ". Above the kΩ range the count simply grows:
    // 1234567 Ω prints as 1234.57 kΩ.
    const int digitsBefore = value == 0 || leading < exponent ? 1 : leading - exponent + 1;
    // Stops at 0 when the digits before the point already use up the significant ones: 213 Ω to
    // two digits is "210 Ω".
    const int decimals = std::max(0, significant - digitsBefore);
    return QString::number(scaled, 'f', decimals) + QLatin1Char(' ') + QString::fromUtf8(unit);
}

QString kelvinText(double kelvin)
{
    return finite(kelvin) ? QString::number(kelvin, 'f', 2) + QStringLiteral(" K") : QStringLiteral("—");
}

QString secondsText(double seconds)
{
    return finite(seconds) ? QString::number(seconds, 'f', 1) + QStringLiteral(" s") : QStringLiteral("—");
}

QString celsiusText(double celsius)
{
    return finite(celsius) ? QString::number(celsius, 'f', 1) + QStringLiteral(" °C") : QStringLiteral("—");
}

QString conductorText(Conductor conductor, double k)
{
    const QString kText = QString::number(k, 'f', 1);
    switch (conductor) {
    case Conductor::Copper:
        return HeatRunText::tr("铜（k = %1）").arg(kText);
    case Conductor::Aluminium:
        return HeatRunText::tr("铝（k = %1）").arg(kText);
    case Conductor::Other:
        // Leaves the switch for the form without a material name, since only k is known of such a
        // conductor.
        break;
    }
    return HeatRunText::tr("k = %1").arg(kText);
}

QString refusalText(HeatRunRefusal refusal)
{
    switch (refusal) {
    case HeatRunRefusal::None:
        return QString();
    case HeatRunRefusal::ColdInput:
        return HeatRunText::tr("冷态数据不可用：R1 必须大于 0，θ1 和 θa 必须在 -60 到 300 °C 之间，k 必须给出，且 k + θ1、k + θa 大于 0。");
    case HeatRunRefusal::ReadingInput:
        return HeatRunText::tr("读数不可用：每个读数必须大于 0 Ω，时间不早于断电，并且逐个增加。");
    // The minimum is filled in from the constant the analysis tests against, so the sentence
    // follows a change to it.
    case HeatRunRefusal::TooFewReadings:
        return HeatRunText::tr("读数太少，无法拟合冷却曲线：至少需要 %1 个（去掉开头的读数之后，若读数先升高则从最高的一个算起）。")
                .arg(MinimumFitPoints);
    case HeatRunRefusal::AtOrBelowRInf:
        return HeatRunText::tr("有读数不高于 R∞：绕组并没有冷却到所给的环境电阻（请检查 R1、θ1、θa 和导体）。");
    case HeatRunRefusal::NotFalling:
        return HeatRunText::tr("读数没有下降：没有可外推的冷却曲线。");
    }
    return QString();
}

QString delayText(const DelayCheck &delay, double ratedKw)
{
    const QString first = finite(delay.delaySeconds)
            ? HeatRunText::tr("第一个读数在断电后 %1").arg(secondsText(delay.delaySeconds))
            : HeatRunText::tr("没有读数");
    // Small ratings need the second decimal: 0.75 kW would otherwise be rounded to one. Without a
    // rating this text means nothing, and the NoRating sentence does not use it.
    const QString power = QString::number(ratedKw, 'f', ratedKw < 10.0 ? 2 : 1);
    switch (delay.state) {
    case DelayCheck::State::Within:
        return HeatRunText::tr("%1：在额定功率 %2 kW 的 %3 限值之内。").arg(first, power, secondsText(delay.limitSeconds));
    case DelayCheck::State::Beyond:
        return HeatRunText::tr("%1：超过了额定功率 %2 kW 的 %3 限值（IEC 60034-1 表 5），结果须注明此延迟。")
                .arg(first, power, secondsText(delay.limitSeconds));
    case DelayCheck::State::ByAgreement:
        return HeatRunText::tr("%1：额定功率 %2 kW 超过 5000 kW，延迟由双方商定。").arg(first, power);
    case DelayCheck::State::NoRating:
        break;
    }
    return HeatRunText::tr("%1：未给出额定功率，未检查延迟。").arg(first);
}

QString methodText()
{
    return HeatRunText::tr("电阻法温升（IEC 60034-1，8.6.2.3；IEEE 112/118 的半对数外推）：R∞ = R1·(k + θa)/(k + θ1)；"
                           "对保留的读数以最小二乘法拟合直线 ln(R − R∞) = a + b·t；R2 = R∞ + e^a（t = 0，断电时刻），"
                           "τ = −1/b；Δθ = (R2 − R1)/R1·(k + θ1) + θ1 − θa。读数在断电后先升高时，取最高的读数。"
                           "二次多项式外推仅作比较。");
}

QStringList resultLines(const HeatRunInput &input, const HeatRunResult &result)
{
    QStringList lines;
    if (!result.ok()) {
        lines << refusalText(result.refusal);
        // R∞ is finite only when the refusal came after the cold data and the readings had passed
        // their checks.
        if (finite(result.rInfOhms))
            lines << HeatRunText::tr("R∞ = %1").arg(ohmsText(result.rInfOhms));
        lines << delayText(result.delay, input.ratedKw);
        return lines;
    }
    lines << HeatRunText::tr("R∞ = %1").arg(ohmsText(result.rInfOhms));
    // firstUsed indexes the input's readings, so `input` must be the one this result was worked
    // out from.
    const double from = input.readings.value(result.firstUsed).seconds;
    if (result.rose)
        lines << HeatRunText::tr("R2 = %1：断电后读数先升高，取最高的读数（%2）")
                         .arg(ohmsText(result.r2Ohms), secondsText(from));
    else
        lines << HeatRunText::tr("R2 = %1：%2 个读数（从 %3 起）的指数拟合外推到断电时刻")
                         .arg(ohmsText(result.r2Ohms))
                         .arg(result.pointsUsed)
                         .arg(secondsText(from));
    lines << HeatRunText::tr("温升 Δθ = %1（绕组 θ2 = %2）").arg(kelvinText(result.riseK), celsiusText(result.hotCelsius));
    lines << HeatRunText::tr("时间常数 τ = %1").arg(secondsText(result.tauSeconds));
    // Three digits are enough for a measure of scatter; the resistances above use the default six.
    lines << HeatRunText::tr("拟合残差（均方根）%1").arg(ohmsText(result.rmsResidualOhms, 3));
    // Both figures print as a dash when the readings did not determine a parabola, while the main
    // result still stands.
    lines << HeatRunText::tr("二次多项式外推（比较）：R2 = %1，Δθ = %2")
                     .arg(ohmsText(result.polyR2Ohms), kelvinText(result.polyRiseK));
    lines << delayText(result.delay, input.ratedKw);
    return lines;
}

QJsonObject resultJson(const HeatRunResult &result)
{
    // JSON has no NaN, so a figure that is not finite is written as an explicit null and its key
    // stays present.
    const auto number = [](double v) { return finite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null); };
    QJsonObject object;
    object.insert(QStringLiteral("r2_ohms"), number(result.ok() ? result.r2Ohms : std::nan("")));
    object.insert(QStringLiteral("rise_k"), number(result.ok() ? result.riseK : std::nan("")));
    object.insert(QStringLiteral("tau_s"), number(result.ok() ? result.tauSeconds : std::nan("")));
    // Not tied to ok(), unlike its neighbours: R∞ may be known even though the fit was refused.
    object.insert(QStringLiteral("r_inf_ohms"), number(result.rInfOhms));
    // A refused result can already hold a count, for instance when too few readings remain after
    // the peak. It is reported as 0 because no fit was made on them.
    object.insert(QStringLiteral("points_used"), result.ok() ? result.pointsUsed : 0);
    // Three outcomes: true within the limit, false beyond it, and null when there is no fixed
    // limit to judge by, so null must not be read as a failure.
    QJsonValue delayOk(QJsonValue::Null);
    if (result.delay.state == DelayCheck::State::Within)
        delayOk = true;
    else if (result.delay.state == DelayCheck::State::Beyond)
        delayOk = false;
    object.insert(QStringLiteral("delay_ok"), delayOk);
    return object;
}

} // namespace windings
