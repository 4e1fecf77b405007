#pragma once
// The balance of a winding's phases: the resistances of a group of points (the three
// phases U1-U2, V1-V2, W1-W2 of a motor, or the legs of a transformer winding) after
// their corrections, judged by their spread
//   imbalance = (max − min) / mean · 100 %
// against a largest imbalance in percent; the group passes at that imbalance exactly
// (within 1e-9 percentage points, the binary rounding of decimal readings).
// Pure, QtCore only: the test plans judge a part by it, the windows and the report show it.

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

#include <limits>

// The translation context of the balance's texts.
class PhaseBalanceText
{
    Q_DECLARE_TR_FUNCTIONS(PhaseBalanceText)
};

namespace windings {

struct BalanceCheck {
    bool judged = false; // every resistance given, finite and above 0
    double imbalancePercent = std::numeric_limits<double>::quiet_NaN();
    double maxPercent = std::numeric_limits<double>::quiet_NaN();
    bool passed = false; // judged and imbalancePercent <= maxPercent
};

// The rule itself: an imbalance within its largest allowed (the limit exactly passes).
bool withinBalance(double imbalancePercent, double maxPercent);

// Not judged with fewer than two resistances or one that is not finite or not above 0.
BalanceCheck checkBalance(const QVector<double> &ohms, double maxPercent);

// The group and its figure as a sentence: "U1-U2, V1-V2, W1-W2: imbalance 2.61 %, above
// the 2 % allowed", "... imbalance 1.20 % (2 % allowed)", or "... not judged (a point
// without a reading)".
QString balanceText(const QStringList &points, const BalanceCheck &check);

} // namespace windings
