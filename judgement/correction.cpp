#include "judgement/correction.h"

#include <cmath>

namespace judgement {

double kFromAlpha(double alpha, double atC)
{
    if (!std::isfinite(alpha) || !std::isfinite(atC))
        return std::numeric_limits<double>::quiet_NaN();
    // A conductor without a coefficient keeps its resistance at every temperature.
    if (alpha == 0)
        return std::numeric_limits<double>::infinity();
    return 1.0 / alpha - atC;
}

double alphaFromK(double k)
{
    return 1.0 / (k + 20.0);
}

double referralFactor(double k, double temperatureC, double referenceC)
{
    if (std::isinf(k) && std::isfinite(temperatureC) && std::isfinite(referenceC))
        return 1.0;
    const double measured = k + temperatureC;
    const double reference = k + referenceC;
    // Both on the same side of the temperature where the law's line meets zero (below it
    // for a negative coefficient); at or across it the law gives no resistance.
    if (!(measured * reference > 0))
        return std::numeric_limits<double>::quiet_NaN();
    return reference / measured;
}

double Correction::apply(double ohms) const
{
    const double r = ohms - zeroOhms;
    if (!temperatureEnabled || temperature == referenceTemperature)
        return r;
    return r * referralFactor(k, temperature, referenceTemperature);
}

bool Correction::isIdentity() const
{
    return zeroOhms == 0 && (!temperatureEnabled || temperature == referenceTemperature);
}

double referLinear(double ohms, double zeroOhms, double alpha, double temperatureC, double referenceC)
{
    return (ohms - zeroOhms) / (1.0 + alpha * (temperatureC - referenceC));
}

} // namespace judgement
