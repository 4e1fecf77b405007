#pragma once
// What is done to a raw reading before it is judged: the lead zero is subtracted, then the
// conductor's resistance at the temperature T it was measured at is referred to a
// reference temperature by the conductor's own law (IEC 60034-1, 60287-1-1; IEC 60228
// gives copper's and aluminium's coefficients at 20 °C):
//
//   R_ref = (R - zero) · (k + T_ref) / (k + T),   k = 1/α₂₀ - 20
//
// k is the temperature (below zero, as a magnitude) at which the conductor's resistance,
// extended linearly, would vanish: R(T) ∝ k + T. A coefficient stated at another
// temperature T₀ gives k = 1/α(T₀) - T₀ by the same line. The linear form
// 1 / (1 + α₂₀ (T - T_ref)) holds only when T_ref is 20 °C: with α₂₀ used at 75 °C it makes
// copper measured at 25 °C come out 4.3 % high. QtCore only.

#include <limits>

namespace judgement {

// Temperature coefficients of resistance at 20 °C, per °C (IEC 60228 annealed copper
// 0.00393, aluminium 0.00403).
constexpr double CopperAlpha = 0.00393;
constexpr double AluminiumAlpha = 0.00403;

// k of a coefficient `alpha` (per °C) stated at `atC`: 1/alpha - atC; infinite for a zero
// coefficient (no change with temperature), NaN for one that is not finite.
double kFromAlpha(double alpha, double atC = 20);
// The coefficient at 20 °C of a constant k: 1 / (k + 20).
double alphaFromK(double k);

// The bounds a typed k is taken within (°C): copper is 234.5, aluminium 228.1; IEC 60034-1
// rounds them to 235 and 225.
constexpr double LowestK = 10;
constexpr double HighestK = 100000;

// The temperatures of a conductor the program takes (°C): what a part, a reference or a
// winding's cold and coolant temperatures may be. Far outside them a typed figure is a slip
// (a lost decimal point, Fahrenheit), not a measurement.
constexpr double LowestCelsius = -60;
constexpr double HighestCelsius = 300;

// The referral factor (k + T_ref) / (k + T); 1 for an infinite k; NaN when T and T_ref are
// not on the same side of -k (for a positive coefficient: either at or below -k).
double referralFactor(double k, double temperatureC, double referenceC);

struct Correction {
    double zeroOhms = 0;
    bool temperatureEnabled = false;
    double k = 234.5;           // the conductor's constant; copper's by default
    double temperature = 20;    // °C, where the reading was taken
    double referenceTemperature = 20;

    // (R - zero), times the referral factor when the temperature is enabled. NaN stays NaN.
    double apply(double ohms) const;
    // True when apply() leaves every reading as it is (no zero, no temperature change).
    bool isIdentity() const;
};

// How results files of format 2 referred a reading (the program's earlier rule, kept so
// that those files are judged as they were written): (R - zero) / (1 + α (T - T_ref)).
double referLinear(double ohms, double zeroOhms, double alpha, double temperatureC, double referenceC);

} // namespace judgement
