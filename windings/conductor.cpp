#include "windings/conductor.h"

#include "judgement/correction.h"

#include <cmath>
#include <limits>

namespace windings {

double conductorK(Conductor conductor)
{
    switch (conductor) {
    case Conductor::Copper:
        return judgement::kFromAlpha(judgement::CopperAlpha);
    case Conductor::Aluminium:
        return judgement::kFromAlpha(judgement::AluminiumAlpha);
    case Conductor::Other:
        break;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

bool parseConductor(const QString &name, Conductor &conductor)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("copper")) {
        conductor = Conductor::Copper;
        return true;
    }
    if (n == QLatin1String("aluminium") || n == QLatin1String("aluminum")) {
        conductor = Conductor::Aluminium;
        return true;
    }
    return false;
}

QString conductorName(Conductor conductor)
{
    switch (conductor) {
    case Conductor::Copper:
        return QStringLiteral("copper");
    case Conductor::Aluminium:
        return QStringLiteral("aluminium");
    case Conductor::Other:
        break;
    }
    return QStringLiteral("k");
}

bool plausibleK(double k)
{
    // Between 100 K and 1000 K: every conductor a winding is made of lies well inside
    // (copper 234.5, aluminium 228.1); a k outside is a typing slip, not a metal.
    return std::isfinite(k) && k >= 100.0 && k <= 1000.0;
}

} // namespace windings
