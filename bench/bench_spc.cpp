// How early the control chart sees the simulated electrode wear, and what the chart costs.
//
//   bench_spc [parts]      (default 450)
//
// The readings: the simulated instrument's electrode-wear scenario (sim/probescenario.h:
// the example plan's parts, J1's weld creeping up 0.005 % per part under a scatter of
// ±8 μΩ), one every 500 ms, through the capture rule, the plan's part sequence and the
// results rows (tests/electrodewearrun.h). Then, paired in the same run:
//   ours    J1's I-MR chart (baseline: the first 25 results) and its run rules, Western
//           Electric and Nelson: the part whose J1 result completes the first signal
//   peer    the limits alone, as the verdict has always judged: the first FAIL-HI part
// and the figure: how many parts before the first FAIL-HI the first signal comes (goal:
// at least 10). The time of one evaluation of the whole chart, and of the peer's verdicts
// of the same values, over repetitions (min/median/max).

#include "tests/electrodewearrun.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Repetitions = 21;

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

} // namespace

int main(int argc, char *argv[])
{
    const int parts = argc > 1 ? std::atoi(argv[1]) : 450;
    if (parts < 30) {
        std::fprintf(stderr, "usage: bench_spc [parts, at least 30]\n");
        return 2;
    }
    std::printf("electrode wear, %d parts, J1 11.9m-12.4m\n", parts);
    for (spc::RuleSet set : {spc::RuleSet::WesternElectric, spc::RuleSet::Nelson}) {
        spc::Settings settings;
        settings.rules = set;
        const wearrun::Run run = wearrun::run(parts, settings);
        if (!run.error.isEmpty()) {
            std::fprintf(stderr, "bench_spc: %s\n", qPrintable(run.error));
            return 1;
        }
        if (!run.firstFailHighPart || !run.firstSignalPart) {
            std::printf("%-17s no FAIL-HI or no signal within %d parts\n", spc::ruleSetWord(set).constData(), parts);
            continue;
        }
        const spc::Signal &first = run.chart.signalList.first();
        std::printf("%-17s first signal %s at part %d; peer (limits alone): first FAIL-HI at part %d; "
                    "%d parts earlier (goal >= 10); %d signals in all\n",
                    spc::ruleSetWord(set).constData(), spc::ruleCode(first.rule).constData(), run.firstSignalPart,
                    run.firstFailHighPart, run.firstFailHighPart - run.firstSignalPart,
                    int(run.chart.signalList.size()));

        // The cost: the whole chart of J1's results, against the verdicts of the same values.
        const QVector<spc::Result> series = run.chart.results;
        const plans::LoadedPlan plan = wearrun::examplePlan();
        const judgement::Limits limits = plan.plan.points.front().limits;
        std::vector<double> ours, peer;
        long sink = 0;
        for (int r = 0; r < Repetitions; ++r) {
            QElapsedTimer clock;
            clock.start();
            const spc::Chart chart = spc::evaluate(series, settings);
            ours.push_back(double(clock.nsecsElapsed()) / 1000.0);
            sink += chart.signalList.size();
            clock.restart();
            for (const spc::Result &result : series)
                sink += int(limits.verdict(result.value));
            peer.push_back(double(clock.nsecsElapsed()) / 1000.0);
        }
        const Spread o = spreadOf(ours), p = spreadOf(peer);
        std::printf("%-17s %d results: chart and rules %.1f / %.1f / %.1f us, peer verdicts %.1f / %.1f / %.1f us "
                    "(min / median / max of %d)%s\n",
                    "", int(series.size()), o.min, o.median, o.max, p.min, p.median, p.max, Repetitions,
                    sink < 0 ? "?" : "");
    }
    return 0;
}
