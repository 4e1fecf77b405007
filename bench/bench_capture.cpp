// The capture rule of inspection on sequences of live readings, one every 500 ms.
//
//   bench_capture [parts]       (default 2000)
//
// The sequences: the simulated instrument's probe cycle (five parts: open, bounce,
// settle, hold, lift), and `parts` touches made like it from a fixed seed: 0-3 bounces,
// a settling from 0.2-3 % above the part's value with a time constant of 0.5-3
// readings, noise of 0-2 counts of the last digit, one part in ten drifting by 0.3-2
// counts per reading (thermal EMF, self-heating), values from 100 μΩ to 2 Ω with five
// shown digits. Each touch is fed to the rule (N 5, spread 0.1 %, timeout 10 s) and
// checked against a reference made here from the integer counts:
//   delay      readings from the first contact reading to the result, and beyond the
//              first reading at which the last N contact readings lie within the spread
//              (the goal is 0: the result on the Nth stable reading, never later)
//   error      |captured - settled| / settled, settled being the part's value (the goal:
//              within the spread, 0.1 %, for every touch the rule did not call UNSTABLE)
//   missed     touches the reference finds stable before the timeout and the rule does
//              not, or the other way round (the goal is 0)
// and the time the rule takes per reading beside its peer, the reference above (a plain
// loop over integer counts that finds the same window), over the same touches in five
// rounds taking turns: min/median/max of both and the ratio of the medians.

#include "inspection/capturerule.h"
#include "sim/probescenario.h"
#include "bench/benchstats.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int IntervalMs = 500;
constexpr int N = 5;
constexpr double SpreadPercent = 0.1;
constexpr double TimeoutSeconds = 10;

// One reading as counts of its last digit (resolution 10^exponent ohms); -1 is OL.
struct Touch {
    std::vector<long> counts;
    int exponent = -6;
    long settled = 0; // the part's value in counts
    bool drifts = false; // no settled value: its error is reported apart
};

// The probe cycle of the simulated instrument, split at the lifts (mΩ, three decimals).
std::vector<Touch> probeTouches()
{
    std::vector<Touch> touches;
    Touch touch;
    touch.exponent = -6;
    const long settled[] = {12300, 12180, 12520, 11900, 12200};
    int part = 0;
    bool inContact = false;
    for (std::uint64_t i = 0; i < sim::ProbeCycle::length(); ++i) {
        const sim::ReadingCode code = sim::ProbeCycle::reading(i);
        const bool overload = code == sim::overloadReading();
        if (overload && inContact && touch.counts.size() > 8) {
            touch.drifts = part == 4; // the part that never settles
            touch.settled = settled[part++];
            touches.push_back(touch);
            touch.counts.clear();
        }
        inContact = !overload;
        touch.counts.push_back(overload ? -1 : long(code[0] | code[1] << 8));
    }
    // The last part's touch ends with the cycle.
    touch.drifts = part == 4;
    touch.settled = settled[part];
    touches.push_back(touch);
    return touches;
}

std::vector<Touch> madeTouches(int parts)
{
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<Touch> touches;
    for (int p = 0; p < parts; ++p) {
        Touch t;
        // Five shown digits: 10000-99999 counts; the exponent sets the decade.
        t.settled = 10000 + long(unit(random) * 89999);
        t.exponent = -8 + int(unit(random) * 4); // 100 μΩ ... 0.99999 Ω
        for (int k = 0; k < 3; ++k)
            t.counts.push_back(-1);
        const int bounces = int(unit(random) * 4);
        for (int b = 0; b < bounces; ++b) {
            t.counts.push_back(long(t.settled * (1.0 + 0.1 * unit(random))));
            t.counts.push_back(-1);
        }
        const double above = 0.002 + 0.028 * unit(random);
        const double tau = 0.5 + 2.5 * unit(random);
        const double noise = 2.0 * unit(random);
        const double drift = p % 10 == 9 ? 0.3 + 1.7 * unit(random) : 0.0;
        t.drifts = drift > 0;
        for (int k = 0; k < 40; ++k) {
            const double value = t.settled * (1.0 + above * std::exp(-k / tau)) + noise * gauss(random) + drift * k;
            t.counts.push_back(std::lround(value));
        }
        touches.push_back(t);
    }
    return touches;
}

// The reference: the first index (from the first contact reading after the last OL
// before it) at which the last N contact readings spread at most 0.1 % of their mean,
// in integers: (max - min) * N * 1000 <= sum. -1 when none within the timeout.
struct Reference {
    int contact = -1;
    int stable = -1;
};

Reference reference(const Touch &t)
{
    Reference r;
    const int timeoutReadings = int(TimeoutSeconds * 1000 / IntervalMs);
    for (int i = 0; i < int(t.counts.size()); ++i) {
        if (t.counts[i] < 0) {
            r.contact = -1;
            continue;
        }
        if (r.contact < 0)
            r.contact = i;
        if (i - r.contact > timeoutReadings)
            break;
        if (i - r.contact + 1 >= N) {
            long lo = t.counts[i], hi = t.counts[i], sum = 0;
            for (int k = i - N + 1; k <= i; ++k) {
                lo = std::min(lo, t.counts[k]);
                hi = std::max(hi, t.counts[k]);
                sum += t.counts[k];
            }
            if ((hi - lo) * N * 1000 <= sum) {
                r.stable = i;
                return r;
            }
            if (i - r.contact == timeoutReadings)
                break;
        }
    }
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    const int parts = argc > 1 ? std::atoi(argv[1]) : 2000;
    std::vector<Touch> touches = probeTouches();
    const std::size_t probeCount = touches.size();
    const std::vector<Touch> made = madeTouches(parts);
    touches.insert(touches.end(), made.begin(), made.end());

    inspection::CaptureSettings settings;
    settings.samples = N;
    settings.spreadPercent = SpreadPercent;
    settings.timeoutSeconds = TimeoutSeconds;

    std::vector<double> toResult, beyond, errors, driftErrors;
    int unstable = 0, missed = 0, late = 0, early = 0, outside = 0;
    long readings = 0;
    for (std::size_t k = 0; k < touches.size(); ++k) {
        const Touch &t = touches[k];
        const double scale = std::pow(10.0, -t.exponent); // counts per ohm, exact
        inspection::CaptureRule rule(settings);
        int at = -1;
        inspection::Capture capture;
        for (int i = 0; i < int(t.counts.size()) && at < 0; ++i) {
            const qint64 time = qint64(i) * IntervalMs;
            const auto result = t.counts[i] < 0 ? rule.add(inspection::Reading::overload(time))
                                                : rule.add(inspection::Reading::value(time, double(t.counts[i]) / scale,
                                                                                      t.exponent));
            ++readings;
            if (result) {
                at = i;
                capture = *result;
            }
        }
        const Reference ref = reference(t);
        if (at < 0 || !capture.stable) {
            ++unstable;
            if (ref.stable >= 0)
                ++missed;
            continue;
        }
        if (ref.stable < 0) {
            ++missed;
            continue;
        }
        if (at > ref.stable)
            ++late;
        if (at < ref.stable)
            ++early;
        toResult.push_back((at - ref.contact + 1) * double(IntervalMs));
        beyond.push_back((at - ref.stable) * double(IntervalMs));
        const double error = std::fabs(capture.figures.mean * scale - double(t.settled)) / double(t.settled) * 100.0;
        if (t.drifts) {
            driftErrors.push_back(error);
            continue;
        }
        errors.push_back(error);
        if (error > SpreadPercent) {
            ++outside;
            std::printf("beyond the spread: settled %ld counts, captured %.1f, readings", t.settled,
                        capture.figures.mean * scale);
            for (int i = ref.contact; i <= at; ++i)
                std::printf(" %ld", t.counts[i]);
            std::printf("\n");
        }
    }

    std::printf("touches: %zu (%zu of the probe cycle, %d made), readings fed: %ld\n", touches.size(), probeCount,
                parts, readings);
    std::printf("rule: N %d, spread %.1f %%, timeout %.0f s, a reading every %d ms\n", N, SpreadPercent,
                TimeoutSeconds, IntervalMs);
    std::printf("results: %zu captured, %d UNSTABLE; rule vs reference: %d missed, %d late, %d early\n",
                toResult.size(), unstable, missed, late, early);
    benchstats::printSpread("first contact to result", toResult, "ms", "%.0f", "touches");
    std::printf("  (at least %d ms: N readings)\n", N * IntervalMs);
    benchstats::printSpread("beyond the Nth stable reading", beyond, "ms", "%.0f", "touches");
    std::printf("error against the settled value, beyond the spread: %d of %zu touches without drift\n", outside,
                errors.size());
    benchstats::printSpread("error against the settled value", errors, "%", "%.4f", "touches without drift");
    benchstats::printSpread("drifting touches, mean against the value before the drift", driftErrors, "%", "%.4f",
                            "touches");

    // The time per reading: the rule and the reference over every touch, taking turns.
    std::vector<double> ruleNs, referenceNs;
    long sink = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        for (const Touch &t : touches) {
            const double scale = std::pow(10.0, -t.exponent);
            inspection::CaptureRule rule(settings);
            for (int i = 0; i < int(t.counts.size()); ++i) {
                const qint64 time = qint64(i) * IntervalMs;
                const auto result = t.counts[i] < 0
                        ? rule.add(inspection::Reading::overload(time))
                        : rule.add(inspection::Reading::value(time, double(t.counts[i]) / scale, t.exponent));
                if (result) {
                    sink += result->stable ? 1 : 0;
                    break;
                }
            }
        }
        ruleNs.push_back(double(clock.nsecsElapsed()) / double(readings));
        clock.start();
        for (const Touch &t : touches)
            sink += reference(t).stable;
        referenceNs.push_back(double(clock.nsecsElapsed()) / double(readings));
    }
    benchstats::printSpread("rule time per reading     ", ruleNs, "ns", "%.1f", "rounds");
    benchstats::printSpread("reference time per reading", referenceNs, "ns", "%.1f", "rounds");
    std::printf("rule / reference (medians): %.2f%s\n",
                benchstats::spreadOf(ruleNs).median / benchstats::spreadOf(referenceNs).median, sink == 42 ? " " : "");
    return missed || late || early ? 1 : 0;
}
