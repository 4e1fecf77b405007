/*
 * Reads and prints a stated instrument accuracy and works out the uncertainty budget of a
 * corrected resistance. parseAccuracy fills an Accuracy only within the bounds of accuracyInRange;
 * budget takes its limit in ohms, adds the other inputs' contributions and expands their root sum
 * of squares.
 */
#include "judgement/uncertainty.h"

#include <QRegularExpression>

#include <cmath>

namespace judgement {

bool Accuracy::given() const
{
    return std::isfinite(percent);
}

// For 0.1 % + 3 counts at 100 ohms with a digit worth 0.01 ohms: 0.1 + 0.03 = 0.13 ohms.
double Accuracy::limitOhms(double ohms, double digitOhms) const
{
    return percent / 100.0 * std::fabs(ohms) + double(counts) * digitOhms;
}

QString Accuracy::text() const
{
    if (!given())
        return QString();
    return QStringLiteral("%1%+%2").arg(QString::number(percent, 'g', 10)).arg(counts);
}

bool accuracyInRange(double percent, int counts)
{
    return std::isfinite(percent) && percent >= 0 && percent <= MaxAccuracyPercent && counts >= 0
           && counts <= MaxAccuracyCounts && (percent > 0 || counts > 0);
}

bool parseAccuracy(const QString &text, Accuracy &accuracy)
{
    // A sign has no place in the pattern, and the percent mark is required. Four digits of counts
    // can still exceed the maximum, which accuracyInRange then refuses.
    static const QRegularExpression form(
            QStringLiteral("^\\s*([0-9]+(?:\\.[0-9]+)?|\\.[0-9]+)\\s*%\\s*(?:\\+\\s*([0-9]{1,4})\\s*)?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const double percent = m.captured(1).toDouble(&ok);
    if (!ok)
        return false;
    const int counts = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt(&ok);
    if (!ok || !accuracyInRange(percent, counts))
        return false;
    // Written only once everything has been accepted, so a refused text leaves the caller's
    // accuracy as it was.
    accuracy.percent = percent;
    accuracy.counts = counts;
    return true;
}

Budget budget(const UncertaintyInputs &in)
{
    Budget b;
    if (!in.accuracy.given() || !std::isfinite(in.readingOhms))
        return b;
    const Correction &c = in.correction;
    const bool referred = c.temperatureEnabled && c.temperature != c.referenceTemperature;
    // Copper measured at 25 °C and referred to 20 °C gives 254.5 / 259.5, about 0.981.
    const double f = referred ? referralFactor(c.k, c.temperature, c.referenceTemperature) : 1.0;
    if (!std::isfinite(f))
        return b;
    b.accuracy = f * in.accuracy.limitOhms(in.readingOhms, in.digitOhms) / std::sqrt(3.0);
    // A missing standard deviation or an empty window leaves this contribution at 0 instead of
    // spoiling the sum with NaN.
    if (std::isfinite(in.stdOhms) && in.samples > 0)
        b.spread = f * in.stdOhms / std::sqrt(double(in.samples));
    if (std::isfinite(in.zeroU))
        b.zero = f * std::fabs(in.zeroU);
    // Tests temperatureEnabled, not referred: at T = T_ref the factor is 1, yet an error in T
    // still moves the result. For 100 ohms at 20 °C, k = 234.5 and 0.5 °C, that is 100 / 254.5 ·
    // 0.5, about 0.196 ohms.
    if (c.temperatureEnabled && std::isfinite(in.temperatureU) && in.temperatureU != 0) {
        const double referredOhms = c.apply(in.readingOhms);
        b.temperature = std::fabs(referredOhms / (c.k + c.temperature)) * std::fabs(in.temperatureU);
    }
    b.combined = std::sqrt(b.accuracy * b.accuracy + b.spread * b.spread + b.zero * b.zero
                           + b.temperature * b.temperature);
    b.expanded = CoverageFactor * b.combined;
    return b;
}

} // namespace judgement
