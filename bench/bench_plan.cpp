// What a test plan adds to the operator's time per point.
//
//   bench_plan [parts]       (default 20000)
//
// The readings: the simulated instrument's multi-point probe cycle (four points per
// part: open, bounce, settle, hold, lift; parts that pass, fail high, time out and fail
// low), one reading every 500 ms, decoded before the clock starts. They are fed twice:
//   without plan  the capture rule and the verdict of each capture against one pair of
//                 limits, as the inspection window does today
//   with plan     the same rule, each capture judged by the part sequence of the example
//                 plan (its point's limits, lead zero and correction), a new part started
//                 as the last one ends
// and the figures:
//   contact to next point   from the first contact reading of a touch to the reading
//                 whose capture names the next point, in the instrument's time; the
//                 physical floor is N readings at the interval (N 5: the fifth 2000 ms
//                 after the first)
//   time per reading, and the sequence's own time per point (with plan minus without,
//   per capture) against that floor
// Each run is repeated, the two taking turns: min/median/max of the rounds for both, and
// the plan's own time per point from the medians.

#include "device/protocol.h"
#include "device/storedrecord.h"
#include "inspection/capturerule.h"
#include "plan/partsequence.h"
#include "sim/probescenario.h"
#include "bench/benchstats.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr qint64 IntervalMs = 500;
constexpr int Rounds = 5;

struct Run {
    std::vector<double> ns; // of each round
    long captures = 0;
    std::vector<double> contactToNextMs; // of the last round
    long parts[3] = {0, 0, 0};           // PASS, FAIL, INCOMPLETE
};

} // namespace

int main(int argc, char *argv[])
{
    const long parts = argc > 1 ? std::atol(argv[1]) : 20000;
    if (parts < 4) {
        std::fprintf(stderr, "usage: bench_plan [parts, at least 4]\n");
        return 2;
    }

    QFile file(QStringLiteral(":/plans/example.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_plan: the example plan is not compiled in\n");
        return 1;
    }
    const plans::LoadedPlan loaded = plans::readPlan(file.readAll(), file.fileName());
    if (!loaded.ok()) {
        std::fprintf(stderr, "bench_plan: %s\n", qPrintable(loaded.error.message()));
        return 1;
    }
    const inspection::CaptureSettings settings = loaded.plan.capture.over(inspection::CaptureSettings());

    // Four parts per cycle.
    const std::uint64_t cycles = std::uint64_t((parts + 3) / 4);
    std::vector<inspection::Reading> readings;
    readings.reserve(std::size_t(cycles * sim::PlanProbeCycle::length()));
    for (std::uint64_t i = 0; i < cycles * sim::PlanProbeCycle::length(); ++i) {
        const sim::ReadingCode code = sim::PlanProbeCycle::reading(i % sim::PlanProbeCycle::length());
        readings.push_back(inspection::Reading::fromShown(
                qint64(i) * IntervalMs, protocol::liveShownValue(protocol::decodeReading(code.data()))));
    }

    Run without;
    Run with;
    for (int round = 0; round < Rounds; ++round) {
        // Without a plan: one pair of limits for every capture.
        {
            inspection::CaptureRule rule(settings);
            const judgement::Limits limits = loaded.plan.points.front().limits;
            long captures = 0;
            int verdicts = 0;
            QElapsedTimer clock;
            clock.start();
            for (const inspection::Reading &r : readings) {
                if (const auto capture = rule.add(r)) {
                    verdicts += int(inspection::judge(*capture, limits));
                    ++captures;
                }
            }
            without.ns.push_back(double(clock.nsecsElapsed()));
            without.captures = captures;
            if (verdicts < 0)
                std::printf("?"); // keeps the verdicts from being optimised away
        }
        // With the example plan.
        {
            inspection::CaptureRule rule(settings);
            plans::PartSequence sequence(loaded.plan);
            long partNumber = 0;
            sequence.start(QStringLiteral("EX-%1").arg(++partNumber));
            long captures = 0;
            int untouched = 0;
            Run counts;
            QElapsedTimer clock;
            clock.start();
            for (const inspection::Reading &r : readings) {
                const auto capture = rule.add(r);
                if (!capture)
                    continue;
                // The touches left of a part that ended early (an UNSTABLE point) come
                // before the next part's; its scan would come after them.
                if (untouched > 0) {
                    --untouched;
                    continue;
                }
                const auto step = sequence.capture(*capture);
                ++captures;
                counts.contactToNextMs.push_back(double(capture->timeMs - capture->contactMs));
                if (step && step->part) {
                    // The part's verdict is one of the program's verdicts, not an index.
                    const plans::PartVerdict verdict = step->part->verdict;
                    ++counts.parts[verdict == plans::PartVerdict::Pass ? 0
                                   : verdict == plans::PartVerdict::Fail ? 1
                                                                         : 2];
                    if (step->part->endedEarly)
                        untouched = step->part->points - step->point.index - 1;
                    sequence.start(QStringLiteral("EX-%1").arg(++partNumber));
                }
            }
            with.ns.push_back(double(clock.nsecsElapsed()));
            with.captures = captures;
            with.contactToNextMs = counts.contactToNextMs;
            std::copy(std::begin(counts.parts), std::end(counts.parts), std::begin(with.parts));
        }
    }

    const double n = double(readings.size());
    const double withoutNs = benchstats::spreadOf(without.ns).median;
    const double withNs = benchstats::spreadOf(with.ns).median;
    const double addedPerPointNs = (withNs - withoutNs) / double(with.captures);
    // N readings, the first at contact: N - 1 intervals after it.
    const double floorMs = double(settings.samples - 1) * double(IntervalMs);
    std::printf("readings: %zu (%llu parts of 4 points, one reading every %lld ms), %d rounds taking turns\n",
                readings.size(), static_cast<unsigned long long>(cycles * 4), static_cast<long long>(IntervalMs),
                Rounds);
    std::printf("captures: %ld without plan, %ld with plan; parts: %ld PASS, %ld FAIL, %ld INCOMPLETE\n",
                without.captures, with.captures, with.parts[0], with.parts[1], with.parts[2]);
    benchstats::printSpread("contact to next point", with.contactToNextMs, "ms", "%.0f", "touches");
    std::printf("  (floor: N %d readings at %lld ms, %.0f ms after the first; the max is the touch that times out)\n",
                settings.samples, static_cast<long long>(IntervalMs), floorMs);
    const auto perReading = [n](const std::vector<double> &ns) {
        std::vector<double> values;
        for (double v : ns)
            values.push_back(v / n);
        return values;
    };
    benchstats::printSpread("time per reading, without plan", perReading(without.ns), "ns", "%.1f", "rounds");
    benchstats::printSpread("time per reading, with plan   ", perReading(with.ns), "ns", "%.1f", "rounds");
    std::printf("with / without plan (medians): %.2f\n", withNs / withoutNs);
    std::printf("the plan's own time per point (medians): %.0f ns, %.2g of the floor\n", addedPerPointNs,
                addedPerPointNs / (floorMs * 1e6));
    return 0;
}
