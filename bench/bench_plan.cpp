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
// Each run is repeated and the fastest kept, so that other load on the machine counts
// as little as it can.

#include "device/protocol.h"
#include "device/storedrecord.h"
#include "inspection/capturerule.h"
#include "plan/partsequence.h"
#include "sim/probescenario.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr qint64 IntervalMs = 500;
constexpr int Rounds = 5;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Run {
    qint64 bestNs = 0;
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
            const qint64 ns = clock.nsecsElapsed();
            if (round == 0 || ns < without.bestNs)
                without.bestNs = ns;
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
            Run counts;
            QElapsedTimer clock;
            clock.start();
            for (const inspection::Reading &r : readings) {
                const auto capture = rule.add(r);
                if (!capture)
                    continue;
                const auto step = sequence.capture(*capture);
                ++captures;
                counts.contactToNextMs.push_back(double(capture->timeMs - capture->contactMs));
                if (step && step->part) {
                    ++counts.parts[int(step->part->verdict)];
                    sequence.start(QStringLiteral("EX-%1").arg(++partNumber));
                }
            }
            const qint64 ns = clock.nsecsElapsed();
            if (round == 0 || ns < with.bestNs)
                with.bestNs = ns;
            with.captures = captures;
            with.contactToNextMs = counts.contactToNextMs;
            std::copy(std::begin(counts.parts), std::end(counts.parts), std::begin(with.parts));
        }
    }

    const double n = double(readings.size());
    const double addedPerPointNs = (double(with.bestNs) - double(without.bestNs)) / double(with.captures);
    // N readings, the first at contact: N - 1 intervals after it.
    const double floorMs = double(settings.samples - 1) * double(IntervalMs);
    std::printf("readings: %zu (%llu parts of 4 points, one reading every %lld ms), fastest of %d runs\n",
                readings.size(), static_cast<unsigned long long>(cycles * 4), static_cast<long long>(IntervalMs),
                Rounds);
    std::printf("captures: %ld without plan, %ld with plan; parts: %ld PASS, %ld FAIL, %ld INCOMPLETE\n",
                without.captures, with.captures, with.parts[0], with.parts[1], with.parts[2]);
    const auto worst = with.contactToNextMs.empty()
            ? 0.0
            : *std::max_element(with.contactToNextMs.begin(), with.contactToNextMs.end());
    std::printf("contact to next point: median %.0f ms, worst %.0f ms (floor: N %d readings at %lld ms, %.0f ms after "
                "the first; the worst is the touch that times out)\n",
                median(with.contactToNextMs), worst, settings.samples, static_cast<long long>(IntervalMs), floorMs);
    std::printf("time per reading: %.0f ns without plan, %.0f ns with plan\n", double(without.bestNs) / n,
                double(with.bestNs) / n);
    std::printf("the plan's own time per point: %.0f ns, %.2g of the floor\n", addedPerPointNs,
                addedPerPointNs / (floorMs * 1e6));
    return 0;
}
