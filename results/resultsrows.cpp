// The checks of one row of a results file beyond its fields one by one: what the fields
// of format 3 must agree on, what an ack or baseline row must be, a part row against its
// points and its balance group, a point row's verdict against its figures.

#include "results/resultsfields.h"

#include "windings/phasebalance.h"

#include <cmath>
#include <limits>

namespace results {
namespace reader {

// What the fields format 3 added must agree on: U not negative, a decision rule that
// needs U only with one, a referral constant exactly when there is a temperature (and a
// reference), one that can refer it, alpha_per_c its 1 / (k + 20); a part row has none.
QString format3Problem(const Row &r, const Translate &tx)
{
    if (!std::isnan(r.uOhms) && r.uOhms < 0)
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "扩展不确定度“%1”不是非负数值")).arg(plainNumberText(r.uOhms));
    // The balance group: on part rows only, its three fields together, figures that can be.
    const bool balance = !r.balancePoints.isEmpty();
    if (balance != !std::isnan(r.imbalancePercent) || balance != !std::isnan(r.maxImbalancePercent)
        || (balance && r.kind != Kind::Part))
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "不平衡度、允许的不平衡度与平衡组的测点不配套"));
    if (balance && (!std::isfinite(r.imbalancePercent) || r.imbalancePercent < 0
                    || !std::isfinite(r.maxImbalancePercent) || !(r.maxImbalancePercent > 0)))
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "不平衡度 %1 % 或允许的 %2 % 不可能"))
                .arg(plainNumberText(r.imbalancePercent), plainNumberText(r.maxImbalancePercent));
    if (r.kind == Kind::Part) {
        if (!std::isnan(r.uOhms) || !std::isnan(r.referralK) || r.accuracy.given())
            return tx(QT_TRANSLATE_NOOP("ResultsReader", "零件结果不应有判定规则、不确定度或换算常数"));
        return QString();
    }
    // U rests on a stated accuracy: one with the other wherever the row has a value.
    const bool value = !r.reading.isEmpty() && r.reading != QLatin1String("OL");
    if (!std::isnan(r.uOhms) ? !r.accuracy.given() : value && r.accuracy.given())
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "扩展不确定度与准确度不配套"));
    if (judgement::needsUncertainty(r.decisionRule) && std::isnan(r.uOhms) && value)
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "判定规则 %1 需要扩展不确定度"))
                .arg(QString::fromLatin1(judgement::decisionRuleWord(r.decisionRule)));
    const bool referred = !std::isnan(r.temperatureC);
    if (referred != !std::isnan(r.referralK) || referred != !std::isnan(r.referenceC))
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "温度、参考温度与换算常数 k 不配套"));
    if (referred) {
        // No writer takes a temperature outside these: a row with one was not written by us.
        for (const double t : {r.temperatureC, r.referenceC}) {
            if (!(t >= judgement::LowestCelsius && t <= judgement::HighestCelsius))
                return tx(QT_TRANSLATE_NOOP("ResultsReader", "温度 %1 °C 不在 %2 到 %3 °C 之间"))
                        .arg(plainNumberText(t), plainNumberText(judgement::LowestCelsius),
                             plainNumberText(judgement::HighestCelsius));
        }
        if (!std::isfinite(judgement::referralFactor(r.referralK, r.temperatureC, r.referenceC)))
            return tx(QT_TRANSLATE_NOOP("ResultsReader", "换算常数 k“%1”不能换算此温度")).arg(plainNumberText(r.referralK));
        if (std::isnan(r.alphaPerC) || std::fabs(r.alphaPerC - judgement::alphaFromK(r.referralK)) > 1e-12)
            return tx(QT_TRANSLATE_NOOP("ResultsReader", "温度系数 α 与换算常数 k 不符"));
    }
    return QString();
}

// What an ack or baseline row must be: a chart (a point, under a plan or none) and who
// acted, by name; an ack names a signal of rows before it; nothing else is filled in but
// the program that wrote it.
QString chartRecordProblem(const Row &r, const Translate &tx)
{
    if (r.point.isEmpty())
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "控制图记录没有测点"));
    if (r.operatorName.trimmed().isEmpty())
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "控制图记录没有操作员"));
    const bool figures = !std::isnan(r.ohms) || !std::isnan(r.lowOhms) || !std::isnan(r.highOhms)
                         || r.samples != 0 || !std::isnan(r.stdOhms) || !std::isnan(r.slopeOhmsPerSecond)
                         || !std::isnan(r.zeroOhms) || !std::isnan(r.temperatureC) || !std::isnan(r.alphaPerC)
                         || !std::isnan(r.referenceC) || !std::isnan(r.referralK) || !std::isnan(r.uOhms)
                         || r.accuracy.given();
    if (figures || !r.dut.isEmpty() || !r.instrument.isEmpty() || !r.lot.isEmpty())
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "控制图记录只应有方案、测点、操作员和信号"));
    if (r.kind == Kind::Baseline)
        return r.reading.isEmpty() ? QString() : tx(QT_TRANSLATE_NOOP("ResultsReader", "控制图记录只应有方案、测点、操作员和信号"));
    AcknowledgedSignal signal;
    if (!parseAcknowledgedSignal(r.reading, signal))
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "确认的信号“%1”不是“规则 行号…”")).arg(r.reading);
    if (signal.numbers.last() >= r.number)
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "确认的信号“%1”含有不在此行之前的行")).arg(r.reading);
    return QString();
}

// What a part's points make of it, each point by its latest row (a point captured again
// keeps its earlier row, the newer one counts): FAIL with a failed point (INCOMPLETE
// allowed too: a part ended before its last point); PASS only when every point passed
// (INCOMPLETE allowed too: the plan may have points not measured); INCOMPLETE otherwise.
// A part whose recorded balance group is above its limit counts as one with a failed point.
bool partAgrees(Verdict part, const OpenPart &points, bool balanceFailed)
{
    bool failed = false;
    bool allPassed = !points.latest.isEmpty();
    for (auto it = points.latest.cbegin(); it != points.latest.cend(); ++it) {
        // A conditional fail is a fail, a conditional pass a pass (judgement::PartJudgement).
        failed = failed || judgement::isFail(it.value());
        allPassed = allPassed && judgement::isPass(it.value());
    }
    if (failed || balanceFailed)
        return part == Verdict::Fail || part == Verdict::Incomplete;
    if (allPassed)
        return part == Verdict::Pass || part == Verdict::Incomplete;
    return part == Verdict::Incomplete;
}

} // namespace reader

bool balanceFailed(const Row &part)
{
    return !part.balancePoints.isEmpty() && !windings::withinBalance(part.imbalancePercent, part.maxImbalancePercent);
}

QString balanceProblem(const Row &part, const std::function<double(const QString &point)> &judged,
                       const Translate &tx)
{
    if (part.balancePoints.isEmpty())
        return QString();
    QVector<double> ohms;
    for (const QString &point : part.balancePoints) {
        const double value = judged(point);
        if (std::isinf(value))
            return tx(QT_TRANSLATE_NOOP("ResultsReader", "平衡组的测点“%1”在此零件中没有结果")).arg(point);
        ohms << value;
    }
    const windings::BalanceCheck check = windings::checkBalance(ohms, part.maxImbalancePercent);
    // The figure as written is rounded to 1e-12; the judged values recomputed from the
    // rows' corrections may differ from the writer's in the last binary places.
    if (!check.judged || !(std::fabs(check.imbalancePercent - part.imbalancePercent) <= 1e-6))
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "不平衡度 %1 % 与测点的值不符（应为 %2 %）"))
                .arg(plainNumberText(part.imbalancePercent),
                     check.judged ? QString::number(check.imbalancePercent, 'f', 6) : QStringLiteral("—"));
    return QString();
}

QString verdictProblem(const Row &row, int format, const QString &written, const Translate &tx)
{
    const Verdict due = pointVerdict(row, format);
    if (row.verdict != Verdict::Unstable && row.verdict != due)
        return tx(QT_TRANSLATE_NOOP("ResultsReader", "判定应为 %1，而不是 %2")).arg(QString::fromLatin1(verdictWord(due)), written);
    return QString();
}

} // namespace results
