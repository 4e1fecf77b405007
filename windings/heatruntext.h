#pragma once
// The heat run's figures and sentences as every output shows them: the logger's summary,
// the Temperature rise window and its PDF page say the same thing in the same words.
// Numbers with '.' as the point whatever the locale; texts in the interface's language.

#include "windings/conductor.h"
#include "windings/heatrun.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The translation context of the heat run's texts.
class HeatRunText
{
    Q_DECLARE_TR_FUNCTIONS(HeatRunText)
};

namespace windings {

// A resistance under the prefix that puts one to three digits before the point, with
// `significant` digits: "15.6306 mΩ", "213 nΩ". "—" for NaN.
QString ohmsText(double ohms, int significant = 6);
// "75.00 K", "300.0 s", "22.0 °C".
QString kelvinText(double kelvin);
QString secondsText(double seconds);
QString celsiusText(double celsius);
// "copper (k = 234.5)", "k = 235".
QString conductorText(Conductor conductor, double k);
// Why no result: one sentence.
QString refusalText(HeatRunRefusal refusal);
// The delay check as a sentence: "First reading 30.0 s after switch-off: within the
// 90 s limit for 55 kW." Beyond the limit it says so in words that cannot be missed.
QString delayText(const DelayCheck &delay, double ratedKw);
// The method and the standard, for the report.
QString methodText();
// The result as lines: R∞, R2 and how it was found, Δθ with θ2, τ, the residual, the
// parabola beside, the delay check. On a refusal: the reason, R∞ when known, the delay.
QStringList resultLines(const HeatRunInput &input, const HeatRunResult &result);

// The result as the logger's --json prints it: r2_ohms, rise_k, tau_s, r_inf_ohms,
// points_used, delay_ok (null where there is no figure: no fit, no rated power, or a
// delay by agreement).
QJsonObject resultJson(const HeatRunResult &result);

} // namespace windings
