#include "spc/controlchart.h"

#include <cmath>
#include <limits>

namespace spc {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// +1 above, -1 below the line k sigma from the centre (strictly beyond it), 0 inside.
int beyond(const Limits &limits, double x, int k)
{
    if (x > limits.line(k))
        return 1;
    if (x < limits.line(-k))
        return -1;
    return 0;
}

int sideOf(const Limits &limits, double x)
{
    return x > limits.centre ? 1 : x < limits.centre ? -1 : 0;
}

int signOf(double d)
{
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

// The rule checks: each looks at the results [from, i] (`from` is where the rule's count
// starts: after the baseline, or after its last signal) and says whether result i
// completes a signal, with the results that make it.
class Checker
{
public:
    Checker(const Chart &chart) : chart(chart), limits(chart.limits) {}

    bool check(Rule rule, int from, int i, QVector<int> &made) const
    {
        switch (rule) {
        case Rule::WE1:
        case Rule::N1:
            return kOf(1, 1, 3, from, i, made);
        case Rule::WE2:
        case Rule::N5:
            return kOf(2, 3, 2, from, i, made);
        case Rule::WE3:
        case Rule::N6:
            return kOf(4, 5, 1, from, i, made);
        case Rule::WE4:
            return oneSide(8, from, i, made);
        case Rule::N2:
            return oneSide(9, from, i, made);
        case Rule::N3:
            return steady(6, from, i, made);
        case Rule::N4:
            return alternating(14, from, i, made);
        case Rule::N7:
            return zoneRun(15, true, from, i, made);
        case Rule::N8:
            return zoneRun(8, false, from, i, made);
        case Rule::MR:
            return movingRange(i, made);
        }
        return false;
    }

private:
    double x(int i) const { return chart.results[i].value; }

    static void range(int first, int last, QVector<int> &made)
    {
        made.clear();
        for (int j = first; j <= last; ++j)
            made << j;
    }

    // K of the last L results beyond k sigma on the side of result i, which is one of
    // them. Fewer than L results since `from` still count: K of them beyond make the
    // signal whatever the rest of the L turn out to be.
    bool kOf(int K, int L, int k, int from, int i, QVector<int> &made) const
    {
        const int side = beyond(limits, x(i), k);
        if (side == 0)
            return false;
        made.clear();
        for (int j = qMax(from, i - L + 1); j <= i; ++j)
            if (beyond(limits, x(j), k) == side)
                made << j;
        return made.size() >= K;
    }

    // L results in a row on one side of the centre line.
    bool oneSide(int L, int from, int i, QVector<int> &made) const
    {
        const int first = i - L + 1;
        if (first < from)
            return false;
        const int side = sideOf(limits, x(i));
        if (side == 0)
            return false;
        for (int j = first; j < i; ++j)
            if (sideOf(limits, x(j)) != side)
                return false;
        range(first, i, made);
        return true;
    }

    // L results in a row each above (or each below) the one before: L - 1 rises or falls.
    bool steady(int L, int from, int i, QVector<int> &made) const
    {
        const int first = i - L + 1;
        if (first < from)
            return false;
        const int direction = signOf(x(i) - x(i - 1));
        if (direction == 0)
            return false;
        for (int j = first + 1; j <= i; ++j)
            if (signOf(x(j) - x(j - 1)) != direction)
                return false;
        range(first, i, made);
        return true;
    }

    // L results in a row, each step the other way from the step before.
    bool alternating(int L, int from, int i, QVector<int> &made) const
    {
        const int first = i - L + 1;
        if (first < from)
            return false;
        for (int j = first + 1; j <= i; ++j) {
            const int step = signOf(x(j) - x(j - 1));
            if (step == 0)
                return false;
            if (j > first + 1 && step == signOf(x(j - 1) - x(j - 2)))
                return false;
        }
        range(first, i, made);
        return true;
    }

    // L results in a row all within 1 sigma (`within`), or all beyond it with results on
    // both sides of the centre.
    bool zoneRun(int L, bool within, int from, int i, QVector<int> &made) const
    {
        const int first = i - L + 1;
        if (first < from)
            return false;
        bool above = false, below = false;
        for (int j = first; j <= i; ++j) {
            const int b = beyond(limits, x(j), 1);
            if (within != (b == 0))
                return false;
            above = above || b > 0;
            below = below || b < 0;
        }
        if (!within && !(above && below))
            return false;
        range(first, i, made);
        return true;
    }

    bool movingRange(int i, QVector<int> &made) const
    {
        const double mr = chart.movingRanges.value(i, NaN);
        if (!(mr > limits.movingRangeUcl))
            return false;
        range(i - 1, i, made);
        return true;
    }

    const Chart &chart;
    const Limits &limits;
};

} // namespace

double sigmaFromMovingRange(double movingRangeMean)
{
    return movingRangeMean / judgement::MovingRangeD2;
}

double meanMovingRange(const QVector<double> &values)
{
    judgement::MovingRange ranges;
    for (double v : values)
        ranges.add(v);
    return ranges.mean();
}

QByteArray ruleSetWord(RuleSet set)
{
    return set == RuleSet::Nelson ? QByteArrayLiteral("nelson") : QByteArrayLiteral("western-electric");
}

std::optional<RuleSet> ruleSetFromWord(const QString &word)
{
    if (word == QLatin1String("western-electric"))
        return RuleSet::WesternElectric;
    if (word == QLatin1String("nelson"))
        return RuleSet::Nelson;
    return std::nullopt;
}

QVector<Rule> rulesOf(RuleSet set)
{
    if (set == RuleSet::Nelson)
        return {Rule::N1, Rule::N2, Rule::N3, Rule::N4, Rule::N5, Rule::N6, Rule::N7, Rule::N8, Rule::MR};
    return {Rule::WE1, Rule::WE2, Rule::WE3, Rule::WE4, Rule::MR};
}

double Limits::line(int k) const
{
    if (k >= 3)
        return ucl;
    if (k <= -3)
        return lcl;
    return centre + k * sigma;
}

Chart evaluate(const QVector<Result> &results, const Settings &settings)
{
    Chart chart;
    chart.settings = settings;
    chart.results = results;
    chart.movingRanges.fill(NaN, results.size());
    for (int i = 1; i < results.size(); ++i)
        chart.movingRanges[i] = std::fabs(results[i].value - results[i - 1].value);

    const Baseline &baseline = settings.baseline;
    Limits &limits = chart.limits;
    if (baseline.fixed()) {
        if (!std::isfinite(*baseline.centre) || !std::isfinite(*baseline.sigma) || !(*baseline.sigma > 0))
            return chart;
        limits.fixed = true;
        limits.centre = *baseline.centre;
        limits.sigma = *baseline.sigma;
        limits.movingRangeMean = D2 * limits.sigma;
        limits.ucl = limits.centre + 3 * limits.sigma;
        limits.lcl = limits.centre - 3 * limits.sigma;
        chart.monitoredFrom = 0;
    } else {
        if (baseline.count < MinBaseline || baseline.count > MaxBaseline || results.size() < baseline.count)
            return chart;
        QVector<double> values;
        double sum = 0;
        for (int i = 0; i < baseline.count; ++i) {
            values << results[i].value;
            sum += results[i].value;
        }
        limits.baselineCount = baseline.count;
        limits.centre = sum / baseline.count;
        limits.movingRangeMean = meanMovingRange(values);
        chart.monitoredFrom = baseline.count;
        if (!(limits.movingRangeMean > 0)) {
            chart.state = Chart::State::NoSpread;
            return chart;
        }
        limits.sigma = sigmaFromMovingRange(limits.movingRangeMean);
        limits.ucl = limits.centre + E2 * limits.movingRangeMean;
        limits.lcl = limits.centre - E2 * limits.movingRangeMean;
    }
    limits.movingRangeUcl = D4 * limits.movingRangeMean;
    chart.state = Chart::State::Ready;

    const QVector<Rule> rules = rulesOf(settings.rules);
    QVector<int> from(rules.size(), chart.monitoredFrom);
    const Checker checker(chart);
    QVector<int> made;
    for (int i = chart.monitoredFrom; i < results.size(); ++i) {
        for (int r = 0; r < rules.size(); ++r) {
            if (!checker.check(rules[r], from[r], i, made))
                continue;
            Signal signal;
            signal.rule = rules[r];
            for (int j : made) {
                signal.numbers << results[j].number;
                signal.parts << results[j].part;
                signal.indices << j;
            }
            chart.signalList << signal;
            from[r] = i + 1;
        }
    }
    return chart;
}

} // namespace spc
