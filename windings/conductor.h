#pragma once
// The conductor of a winding and its constant k = 1/α₂₀ − 20 (in K), the temperature
// below 0 °C at which its resistance would vanish: copper 234.5 (α₂₀ = 0.003 93 /K),
// aluminium 228.1 (α₂₀ = 0.004 03 /K), or the k a standard names (235 and 225 in
// IEC 60034-1). The one place in the program that maps a material to its k.

#include <QString>

namespace windings {

enum class Conductor {
    Copper,
    Aluminium,
    Other, // the k is given as a number
};

constexpr double CopperK = 234.5;
constexpr double AluminiumK = 228.1;

// The k of copper or aluminium; NaN for Other.
double conductorK(Conductor conductor);
// "copper", "aluminium" (or "aluminum"), any case; false for anything else.
bool parseConductor(const QString &name, Conductor &conductor);
// The ASCII name written in files: "copper", "aluminium", "k".
QString conductorName(Conductor conductor);
// A k as given: finite, from 100 K to 1000 K (a conductor's k is some hundred kelvin).
bool plausibleK(double k);

} // namespace windings
