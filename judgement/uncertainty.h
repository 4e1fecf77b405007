#pragma once
// The uncertainty of a result, by the GUM (JCGM 100:2008): every input's standard
// uncertainty, through its sensitivity coefficient, summed in quadrature (5.1.2), and
// expanded with a coverage factor k = 2 (6.2, about 95 % for a normal distribution).
//
// The inputs of R_ref = (R - zero) · (k_c + T_ref) / (k_c + T), with f the referral factor
// (k_c + T_ref) / (k_c + T) (1 without a temperature):
//   the instrument's stated accuracy ± (p % of reading + n counts of the last shown digit),
//     a limit of a rectangular distribution: u = a / √3 (GUM 4.3.7); sensitivity f
//   the capture's own spread: the standard deviation of its window / √N (GUM 4.2.3); f
//   the lead zero's standard uncertainty, where given; sensitivity -f
//   the thermometer's standard uncertainty in °C, where given; sensitivity
//     ∂R_ref/∂T = -R_ref / (k_c + T)
// QtCore only.

#include "judgement/correction.h"

#include <QString>

#include <limits>

namespace judgement {

constexpr double CoverageFactor = 2;

// ± (percent % of reading + counts of the last shown digit). Not given: percent is NaN.
struct Accuracy {
    double percent = std::numeric_limits<double>::quiet_NaN();
    int counts = 0;

    bool given() const;
    // The half-width of the limit in ohms for a reading of `ohms` whose last shown digit is
    // worth `digitOhms`.
    double limitOhms(double ohms, double digitOhms) const;
    // "0.1%+3"
    QString text() const;
};

// The bounds of a stated accuracy: 0 to 10 % of reading, 0 to 1000 counts, not both zero.
constexpr double MaxAccuracyPercent = 10;
constexpr int MaxAccuracyCounts = 1000;
bool accuracyInRange(double percent, int counts);

// The accuracy as typed: "0.1%+3", "0.1 % + 3", "0.1%" (no counts), "0.05%+0". Refused
// (false): anything else, a comma for the point, counts that are not a whole number, a
// value outside the bounds above.
bool parseAccuracy(const QString &text, Accuracy &accuracy);

struct UncertaintyInputs {
    double readingOhms = std::numeric_limits<double>::quiet_NaN(); // the raw captured value
    double digitOhms = 0;                                          // its last shown digit's worth
    Accuracy accuracy;
    double stdOhms = std::numeric_limits<double>::quiet_NaN(); // the capture window's standard deviation
    int samples = 0;                                           // N of the window
    double zeroU = 0;        // the lead zero's standard uncertainty, ohms (0: none given)
    double temperatureU = 0; // the thermometer's standard uncertainty, °C (0: none given)
    Correction correction;
};

// Each input's contribution to the result's standard uncertainty (already times its
// sensitivity, in ohms), their root sum of squares and U = 2 u_c.
struct Budget {
    double accuracy = 0;
    double spread = 0;
    double zero = 0;
    double temperature = 0;
    double combined = std::numeric_limits<double>::quiet_NaN();
    double expanded = std::numeric_limits<double>::quiet_NaN();
};

// NaN combined and expanded when no accuracy is given (the result then has no stated
// uncertainty), the reading has no value, or the referral is impossible.
Budget budget(const UncertaintyInputs &inputs);

} // namespace judgement
