/*
 * Works out a winding's temperature rise at switch-off from the resistances read while it cools.
 * analyseHeatRun drives the rest: it judges the delay, rejects unusable input, picks the readings
 * to keep, fits a line to the logarithm of their excess over R∞, and turns the extrapolated
 * resistance into kelvin. The result is filled in step by step, so a refusal part way leaves the
 * figures already found and NaN in the others. A parabola through the same readings is added last
 * and cannot cause a refusal.
 */
#include "windings/heatrun.h"

#include "judgement/correction.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace windings {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

bool finite(double v)
{
    return std::isfinite(v);
}

// The least-squares straight line y = a + b·x, on centred sums (the seconds may be
// large beside their spread). False when the x do not spread.
bool fitLine(const QVector<double> &x, const QVector<double> &y, double &a, double &b)
{
    const int n = x.size();
    double mx = 0.0, my = 0.0;
    for (int i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    double sxx = 0.0, sxy = 0.0;
    for (int i = 0; i < n; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    // Written as a negation so that a NaN sum fails too. Empty input also ends here, its sum still
    // being 0.
    if (!(sxx > 0.0))
        return false;
    b = sxy / sxx;
    a = my - b * mx;
    return true;
}

// The least-squares parabola y = c0 + c1·x + c2·x², returned as c0 (its value at x = 0).
// The x are scaled to [0, 1] by the largest, so the normal equations stay well
// conditioned; solved by Gaussian elimination with partial pivoting.
double parabolaAtZero(const QVector<double> &x, const QVector<double> &y)
{
    const int n = x.size();
    double scale = 0.0;
    for (double v : x)
        scale = std::max(scale, std::fabs(v));
    // With no x away from 0 there is nothing to scale by, and the division below would give NaN or
    // infinity.
    if (!(scale > 0.0))
        return NaN;
    double s[5] = {0, 0, 0, 0, 0}; // Σu^0 .. Σu^4
    double t[3] = {0, 0, 0};       // Σy·u^0 .. Σy·u^2
    for (int i = 0; i < n; ++i) {
        const double u = x[i] / scale;
        double p = 1.0;
        for (int j = 0; j < 5; ++j) {
            s[j] += p;
            if (j < 3)
                t[j] += y[i] * p;
            p *= u;
        }
    }
    // The normal equations for the scaled x: row i holds the sums of u^i, u^(i+1) and u^(i+2),
    // with the sum of y·u^i on the right.
    double m[3][4] = {{s[0], s[1], s[2], t[0]}, {s[1], s[2], s[3], t[1]}, {s[2], s[3], s[4], t[2]}};
    for (int c = 0; c < 3; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c]))
                pivot = r;
        // s[0] is the number of readings, so the tolerance grows with the sums. Fewer than three
        // different x leave a pivot near 0 and end here.
        if (!(std::fabs(m[pivot][c]) > 1e-12 * std::fabs(s[0])))
            return NaN; // the readings do not determine a parabola
        if (pivot != c)
            for (int k = 0; k < 4; ++k)
                std::swap(m[c][k], m[pivot][k]);
        // Clears the column above the pivot as well as below it, so row 0 ends up holding c0 alone
        // and no back substitution is needed.
        for (int r = 0; r < 3; ++r) {
            if (r == c)
                continue;
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < 4; ++k)
                m[r][k] -= f * m[c][k];
        }
    }
    return m[0][3] / m[0][0]; // c0 does not change with the scale of x
}

} // namespace

// For 1 Ω cold at 20 °C, a 30 °C ambient and k = 235 this gives 265 / 255 = 1.0392 Ω. The caller
// must keep k + coldCelsius away from 0.
double ambientResistance(double coldOhms, double coldCelsius, double ambientCelsius, double k)
{
    return coldOhms * (k + ambientCelsius) / (k + coldCelsius);
}

// For 1 Ω cold at 20 °C, 1.2 Ω hot, a 25 °C ambient and k = 235: 0.2 · 255 = 51 K above the cold
// state, then 51 + 20 − 25 = 46 K above the ambient.
double temperatureRise(double hotOhms, double coldOhms, double coldCelsius, double ambientCelsius, double k)
{
    return (hotOhms - coldOhms) / coldOhms * (k + coldCelsius) + coldCelsius - ambientCelsius;
}

DelayCheck checkDelay(double delaySeconds, double ratedKw)
{
    DelayCheck check;
    check.delaySeconds = delaySeconds;
    if (!finite(ratedKw) || ratedKw <= 0.0) {
        check.state = DelayCheck::State::NoRating;
        return check;
    }
    if (ratedKw > 5000.0) {
        check.state = DelayCheck::State::ByAgreement;
        return check;
    }
    check.limitSeconds = ratedKw <= 50.0 ? 30.0 : ratedKw <= 200.0 ? 90.0 : 120.0;
    check.state = finite(delaySeconds) && delaySeconds <= check.limitSeconds ? DelayCheck::State::Within
                                                                             : DelayCheck::State::Beyond;
    return check;
}

double HeatRunResult::fittedOhms(double seconds) const
{
    // After some refusals rInfOhms is known although no line was fitted, so the line's own figures
    // decide.
    if (!finite(intercept) || !finite(slope))
        return NaN;
    return rInfOhms + std::exp(intercept + slope * seconds);
}

HeatRunResult analyseHeatRun(const HeatRunInput &input)
{
    HeatRunResult result;
    const QVector<CoolingReading> &readings = input.readings;
    // Judged before the input checks so that a refused result carries it too, and on the very
    // first reading, whatever dropFirst leaves out.
    result.delay = checkDelay(readings.isEmpty() ? NaN : readings.first().seconds, input.ratedKw);

    const double k = input.k;
    // A NaN temperature fails both comparisons, so a value left unset is rejected without a
    // separate test.
    const auto celsius = [](double t) { return t >= judgement::LowestCelsius && t <= judgement::HighestCelsius; };
    if (!finite(input.coldOhms) || input.coldOhms <= 0.0 || !celsius(input.coldCelsius)
        || !celsius(input.ambientCelsius) || !finite(k) || !(k + input.coldCelsius > 0.0)
        || !(k + input.ambientCelsius > 0.0)) {
        result.refusal = HeatRunRefusal::ColdInput;
        return result;
    }
    // Readings that dropFirst leaves out later are checked as well. Strictly rising seconds also
    // give the line fit its spread in x.
    for (int i = 0; i < readings.size(); ++i) {
        const CoolingReading &r = readings[i];
        if (!finite(r.seconds) || !finite(r.ohms) || r.ohms <= 0.0 || r.seconds < 0.0
            || (i > 0 && !(r.seconds > readings[i - 1].seconds))) {
            result.refusal = HeatRunRefusal::ReadingInput;
            return result;
        }
    }
    // Set before the remaining refusals, so that they can still report R∞.
    result.rInfOhms = ambientResistance(input.coldOhms, input.coldCelsius, input.ambientCelsius, k);

    // A negative dropFirst counts as 0.
    int first = std::max(0, input.dropFirst);
    if (readings.size() - first < MinimumFitPoints) {
        result.refusal = HeatRunRefusal::TooFewReadings;
        return result;
    }
    // A rise after switch-off: the highest reading counts, and the curve is the cooling
    // from there on.
    int highest = first;
    // The strict comparison keeps the earliest of equal maxima: 10, 12, 12, 11 Ω starts at the
    // second reading and keeps three.
    for (int i = first + 1; i < readings.size(); ++i)
        if (readings[i].ohms > readings[highest].ohms)
            highest = i;
    result.rose = highest > first;
    first = highest;
    const int used = readings.size() - first;
    result.firstUsed = first;
    result.pointsUsed = used;
    // Counted again because moving to the peak may leave too few: five readings with the highest
    // in fourth place keep only two.
    if (used < MinimumFitPoints) {
        result.refusal = HeatRunRefusal::TooFewReadings;
        return result;
    }

    QVector<double> t, lnExcess, ohms;
    for (int i = first; i < readings.size(); ++i) {
        const double excess = readings[i].ohms - result.rInfOhms;
        // The logarithm needs a positive excess. One kept reading at or below R∞ refuses the whole
        // run instead of being skipped.
        if (!(excess > 0.0)) {
            result.refusal = HeatRunRefusal::AtOrBelowRInf;
            return result;
        }
        t.append(readings[i].seconds);
        lnExcess.append(std::log(excess));
        ohms.append(readings[i].ohms);
    }
    double a = NaN, b = NaN;
    // A flat line is refused along with a rising one: b = 0 would make τ a division by zero, and b
    // > 0 would make it negative.
    if (!fitLine(t, lnExcess, a, b) || !(b < 0.0)) {
        result.refusal = HeatRunRefusal::NotFalling;
        return result;
    }
    // Intercept, slope and rInfOhms must all be set before the residual loop, which calls
    // fittedOhms() on this same result.
    result.intercept = a;
    result.slope = b;
    result.tauSeconds = -1.0 / b;
    // A peak reading is taken as it stands. Otherwise the line's value at t = 0 is used: R∞ = 1 Ω
    // with e^a = 0.2 gives 1.2 Ω.
    result.r2Ohms = result.rose ? readings[first].ohms : result.rInfOhms + std::exp(a);
    result.riseK = temperatureRise(result.r2Ohms, input.coldOhms, input.coldCelsius, input.ambientCelsius, k);
    result.hotCelsius = input.ambientCelsius + result.riseK;

    double sumSquares = 0.0;
    for (int i = 0; i < used; ++i) {
        const double residual = ohms[i] - result.fittedOhms(t[i]);
        result.residualsOhms.append(residual);
        sumSquares += residual * residual;
    }
    result.rmsResidualOhms = std::sqrt(sumSquares / used);

    // The times still count from switch-off, not from the first kept reading, so x = 0 is the same
    // instant for both fits.
    result.polyR2Ohms = parabolaAtZero(t, ohms);
    if (finite(result.polyR2Ohms))
        result.polyRiseK =
                temperatureRise(result.polyR2Ohms, input.coldOhms, input.coldCelsius, input.ambientCelsius, k);
    // The field starts as ColdInput, so ok() turns true only here, once the figures are complete.
    result.refusal = HeatRunRefusal::None;
    return result;
}

} // namespace windings
