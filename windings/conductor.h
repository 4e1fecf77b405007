#pragma once
// The conductor of a winding and its constant k = 1/α₂₀ − 20 (in K), the temperature
// below 0 °C at which its resistance would vanish, from the judgement library's
// coefficients (IEC 60228: copper α₂₀ = 0.003 93 /K, k = 234.45; aluminium 0.004 03 /K,
// k = 228.14), or the k a standard names (234.5, or 235 and 225 in IEC 60034-1) given
// as a number. The heat run takes a material's k from here only.

#include <QString>

namespace windings {

enum class Conductor {
    Copper,
    Aluminium,
    Other, // the k is given as a number
};

// The k of copper or aluminium (judgement::kFromAlpha of its coefficient); NaN for Other.
double conductorK(Conductor conductor);
// "copper", "aluminium" (or "aluminum"), any case; false for anything else.
bool parseConductor(const QString &name, Conductor &conductor);
// The ASCII name written in files: "copper", "aluminium", "k".
QString conductorName(Conductor conductor);
// A k as given: finite, from 100 K to 1000 K (a conductor's k is some hundred kelvin).
bool plausibleK(double k);

} // namespace windings
