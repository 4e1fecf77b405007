#include "windings/phasebalance.h"

#include <algorithm>
#include <cmath>

namespace windings {

BalanceCheck checkBalance(const QVector<double> &ohms, double maxPercent)
{
    BalanceCheck check;
    check.maxPercent = maxPercent;
    if (ohms.size() < 2)
        return check;
    double low = ohms.first(), high = ohms.first(), sum = 0.0;
    for (double r : ohms) {
        if (!std::isfinite(r) || !(r > 0.0))
            return check;
        low = std::min(low, r);
        high = std::max(high, r);
        sum += r;
    }
    const double mean = sum / ohms.size();
    check.judged = true;
    check.imbalancePercent = (high - low) / mean * 100.0;
    // Readings are decimals: a group whose imbalance is the limit exactly in decimal
    // (11.979, 12.100, 12.221 mΩ: 0.242 / 12.1 = 2 %) comes out a few units in the last
    // place above it in binary. A billionth of a percentage point is far below anything
    // the readings resolve.
    check.passed = withinBalance(check.imbalancePercent, maxPercent);
    return check;
}

bool withinBalance(double imbalancePercent, double maxPercent)
{
    return imbalancePercent <= maxPercent + 1e-9;
}

QString balanceText(const QStringList &points, const BalanceCheck &check)
{
    const QString group = points.join(PhaseBalanceText::tr("、"));
    const QString allowed = QString::number(check.maxPercent, 'g', 6);
    if (!check.judged)
        return PhaseBalanceText::tr("%1：未判定不平衡（有测试点没有读数）").arg(group);
    const QString imbalance = QString::number(check.imbalancePercent, 'f', 2);
    if (!check.passed)
        return PhaseBalanceText::tr("%1：不平衡 %2 %，超过允许的 %3 %").arg(group, imbalance, allowed);
    return PhaseBalanceText::tr("%1：不平衡 %2 %（允许 %3 %）").arg(group, imbalance, allowed);
}

} // namespace windings
