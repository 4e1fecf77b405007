#pragma once
// The heat run of a motor or transformer winding judged by resistance: after the
// temperature-rise test the machine is switched off and the winding's resistance is
// read while it cools; the resistance at the instant of switch-off, found by
// extrapolating the cooling curve back to t = 0, gives the winding's temperature rise
// (IEC 60034-1, 8.6.2.3 with its table of time delays; IEEE 112 and 118 extrapolate
// the same curve on a semi-log plot). Pure, QtCore only: the window, the logger and
// the report all call analyseHeatRun().
//
// The method, as the standard states it:
//   R∞ = R1 · (k + θa) / (k + θ1)   the resistance the winding tends to at the coolant
//                                  temperature θa at the end of the test
//   ln(R − R∞) = a + b·t           a least-squares straight line over the readings kept
//   R2 = R∞ + e^a                  at t = 0, switch-off; τ = −1/b the time constant
//   Δθ = (R2 − R1)/R1 · (k + θ1) + θ1 − θa
// with R1 the cold resistance at the cold winding temperature θ1 and k the conductor's
// constant (see windings/conductor.h). When the readings rise after switch-off before
// they fall, the highest one counts (IEC 60034-1, 8.6.2.3.3): R2 is that reading and
// the straight line is fitted from it on, for the time constant and the plot only.
// A second-order polynomial R = c0 + c1·t + c2·t² over the same readings is given
// beside, for comparison (R2 by it is c0).

#include <QVector>

#include <limits>

namespace windings {

// One reading of the cooling winding: seconds since switch-off and ohms.
struct CoolingReading {
    double seconds = 0.0;
    double ohms = 0.0;
};

// The fewest readings a fit is made on: a straight line through two points has no
// residual to show how well the curve is followed.
constexpr int MinimumFitPoints = 3;

struct HeatRunInput {
    double coldOhms = std::numeric_limits<double>::quiet_NaN();      // R1
    double coldCelsius = std::numeric_limits<double>::quiet_NaN();   // θ1
    double ambientCelsius = std::numeric_limits<double>::quiet_NaN(); // θa, at the end of the test
    double k = std::numeric_limits<double>::quiet_NaN();             // the conductor's constant, in K
    QVector<CoolingReading> readings; // in the order taken, seconds strictly rising
    int dropFirst = 0;                // readings left out at the start (probes settling)
    // The machine's rated power in kW for the delay check; NaN: not given.
    double ratedKw = std::numeric_limits<double>::quiet_NaN();
};

// The first reading's delay after switch-off against the standard's limits by rated
// power: 30 s up to 50 kW, 90 s up to 200 kW, 120 s up to 5000 kW, above that by
// agreement (IEC 60034-1, 8.6.2.3.3, Table 5). Each limit includes its bound.
struct DelayCheck {
    enum class State {
        Within,      // the first reading came within the limit
        Beyond,      // it came later: the result is stated with that
        ByAgreement, // above 5000 kW the delay is agreed between the parties
        NoRating,    // no rated power given: not checked
    };
    State state = State::NoRating;
    double delaySeconds = std::numeric_limits<double>::quiet_NaN(); // of the first reading
    double limitSeconds = std::numeric_limits<double>::quiet_NaN(); // Within and Beyond
};
// `ratedKw` NaN: NoRating. `delaySeconds` NaN (no readings): the limit alone is set.
DelayCheck checkDelay(double delaySeconds, double ratedKw);

// Why no result could be worked out.
enum class HeatRunRefusal {
    None,
    ColdInput,      // R1 not above 0, θ1 or θa outside -60 to 300 °C, k not finite, or k + θ1 or
                    // k + θa not above 0
    ReadingInput,   // a reading not finite, its ohms not above 0, its seconds below 0 or
                    // not rising from one reading to the next
    TooFewReadings, // fewer than MinimumFitPoints readings kept (after dropFirst, and from
                    // the highest on when they rise)
    AtOrBelowRInf,  // a kept reading at or below R∞: the winding is not cooling towards
                    // the ambient resistance given (wrong θa, θ1, R1 or k)
    NotFalling,     // the fitted line does not fall: no cooling to extrapolate
};

struct HeatRunResult {
    HeatRunRefusal refusal = HeatRunRefusal::ColdInput;
    double rInfOhms = std::numeric_limits<double>::quiet_NaN();
    double r2Ohms = std::numeric_limits<double>::quiet_NaN();
    double riseK = std::numeric_limits<double>::quiet_NaN();
    double hotCelsius = std::numeric_limits<double>::quiet_NaN(); // θ2 = θa + Δθ
    double tauSeconds = std::numeric_limits<double>::quiet_NaN();
    double intercept = std::numeric_limits<double>::quiet_NaN(); // a of ln(R − R∞) = a + b·t
    double slope = std::numeric_limits<double>::quiet_NaN();     // b, per second
    // The readings the line is fitted on: indices firstUsed .. firstUsed + pointsUsed − 1
    // of the input's readings.
    int firstUsed = 0;
    int pointsUsed = 0;
    bool rose = false; // the readings rose after switch-off: R2 is the highest reading
    // The fit's residuals in ohms, R − (R∞ + e^(a + b·t)), one per reading used, and
    // their root mean square.
    QVector<double> residualsOhms;
    double rmsResidualOhms = std::numeric_limits<double>::quiet_NaN();
    // The second-order polynomial beside it: R2 and Δθ by c0.
    double polyR2Ohms = std::numeric_limits<double>::quiet_NaN();
    double polyRiseK = std::numeric_limits<double>::quiet_NaN();
    DelayCheck delay;

    bool ok() const { return refusal == HeatRunRefusal::None; }
    // The fitted curve R∞ + e^(a + b·t) at `seconds` (NaN without a fit).
    double fittedOhms(double seconds) const;
};

HeatRunResult analyseHeatRun(const HeatRunInput &input);

// R∞ = R1 · (k + θa) / (k + θ1).
double ambientResistance(double coldOhms, double coldCelsius, double ambientCelsius, double k);
// Δθ = (R2 − R1)/R1 · (k + θ1) + θ1 − θa.
double temperatureRise(double hotOhms, double coldOhms, double coldCelsius, double ambientCelsius, double k);

} // namespace windings
