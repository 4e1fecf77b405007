#include "sim/probescenario.h"

#include <atomic>
#include <cmath>

namespace sim {
namespace {

struct Part {
    int microohms; // the value it settles at
    int drift;     // μΩ added per held reading (0: steady)
};

constexpr Part Parts[] = {{12300, 0}, {12180, 0}, {12520, 0}, {11900, 0}, {12200, 8}};
constexpr int PartCount = int(sizeof(Parts) / sizeof(Parts[0]));
constexpr int OpenReadings = 4;
constexpr int BounceReadings = 4;
constexpr int SettleReadings = 5;
constexpr int HoldReadings = 14;
// The operator of the part that never settles holds the probes on it until the program
// gives up, as one who waits for the verdict does: longer than the 10 s capture timeout
// (the example plan's and the default) even at the fastest sampling, a reading every
// 100 ms, so 5 settling and 110 drifting readings are 11.5 s of contact there and 57.5 s
// at 500 ms. The operator is scripted by readings, not seconds: a hold of 24 readings
// (12 s at 500 ms) was 2.9 s of contact at 100 ms, and the operator went on to the next
// point while the program still waited on this one, which then took that point's value.
constexpr int DriftHoldReadings = 110;
// Within ±2 μΩ, so five held readings always lie within 0.1 % of ~12 mΩ.
constexpr int Noise[] = {0, 1, 2, 1, 0, -1, -2, -1};

int holdReadings(const Part &part)
{
    return part.drift ? DriftHoldReadings : HoldReadings;
}

int partLength(const Part &part)
{
    return OpenReadings + BounceReadings + SettleReadings + holdReadings(part);
}

ReadingCode milliohms(long microohms)
{
    return SimInstrument::encodeReading(std::uint32_t(microohms), 4, 3, 1); // /1000, 3 decimals, mΩ
}

} // namespace

ReadingCode overloadReading()
{
    return SimInstrument::encodeReading(11000, 1, 3, 1);
}

std::uint64_t ProbeCycle::length()
{
    std::uint64_t n = 0;
    for (const Part &part : Parts)
        n += std::uint64_t(partLength(part));
    return n;
}

namespace {

// The k-th reading of a touch of `part` after the probes came down: bounce, settle, hold.
ReadingCode touchReading(const Part &part, int k)
{
    if (k < BounceReadings) {
        if (k % 2 == 1)
            return overloadReading();
        return milliohms(part.microohms + (k == 0 ? part.microohms / 20 : part.microohms / 50));
    }
    k -= BounceReadings;
    if (k < SettleReadings) {
        // 0.5 %, 0.25 %, ... above the value.
        const double above = 0.005 / double(1 << k);
        return milliohms(std::lround(part.microohms * (1.0 + above)));
    }
    k -= SettleReadings;
    if (part.drift)
        return milliohms(part.microohms + part.drift * k);
    return milliohms(part.microohms + Noise[k % int(sizeof(Noise) / sizeof(Noise[0]))]);
}

} // namespace

ReadingCode ProbeCycle::reading(std::uint64_t index)
{
    int k = int(index % length());
    int p = 0;
    while (k >= partLength(Parts[p])) {
        k -= partLength(Parts[p]);
        ++p;
    }
    if (k < OpenReadings)
        return overloadReading();
    return touchReading(Parts[p], k - OpenReadings);
}

namespace {

// The parts of the multi-point mode, each touched at J1, J2, J3 and J4 in turn.
constexpr int PlanPoints = 4;
constexpr Part PlanParts[][PlanPoints] = {
    {{12150, 0}, {12100, 0}, {25000, 0}, {8215, 0}},
    {{12150, 0}, {12100, 0}, {25900, 0}, {8215, 0}},
    {{12150, 0}, {12100, 8}, {25000, 0}, {8215, 0}},
    {{11700, 0}, {12100, 0}, {25000, 0}, {8215, 0}},
};
// Probes in the air while the next part is fetched and its id scanned.
constexpr int BetweenPartsReadings = 10;

int touchLength(const Part &part)
{
    return BounceReadings + SettleReadings + holdReadings(part);
}

int planPartLength(const Part (&points)[PlanPoints])
{
    int n = BetweenPartsReadings - OpenReadings;
    for (const Part &point : points)
        n += OpenReadings + touchLength(point);
    return n;
}

// Reading `k` of a part under the plan, counted from its first reading: the probes in
// the air between parts, then each point's touch after a spell in the air.
ReadingCode planPartReading(const Part (&points)[PlanPoints], int k)
{
    k -= BetweenPartsReadings - OpenReadings;
    if (k < 0)
        return overloadReading();
    for (const Part &point : points) {
        if (k < OpenReadings)
            return overloadReading();
        k -= OpenReadings;
        if (k < touchLength(point))
            return touchReading(point, k);
        k -= touchLength(point);
    }
    return overloadReading(); // not reached: k lies within the part
}

} // namespace

std::uint64_t PlanProbeCycle::length()
{
    std::uint64_t n = 0;
    for (const auto &points : PlanParts)
        n += std::uint64_t(planPartLength(points));
    return n;
}

int PlanProbeCycle::partCount()
{
    return int(sizeof(PlanParts) / sizeof(PlanParts[0]));
}

std::uint64_t PlanProbeCycle::partStart(int part)
{
    std::uint64_t n = 0;
    for (int p = 0; p < part % partCount(); ++p)
        n += std::uint64_t(planPartLength(PlanParts[p]));
    return n;
}

ReadingCode PlanProbeCycle::reading(std::uint64_t index)
{
    int k = int(index % length());
    int p = 0;
    while (k >= planPartLength(PlanParts[p])) {
        k -= planPartLength(PlanParts[p]);
        ++p;
    }
    return planPartReading(PlanParts[p], k);
}

namespace {

constexpr int WearScatter[16] = {3, -5, 7, 0, -8, 4, -2, 6, -6, 1, 8, -3, -7, 2, 5, -4};

} // namespace

long ElectrodeWear::j1Microohms(std::uint64_t part)
{
    return std::lround(12150.0 * (1.0 + 0.00005 * double(part))) + WearScatter[part % 16];
}

std::uint64_t ElectrodeWear::partLength()
{
    const Part steady[PlanPoints] = {{12150, 0}, {12100, 0}, {25000, 0}, {8215, 0}};
    return std::uint64_t(planPartLength(steady));
}

ReadingCode ElectrodeWear::reading(std::uint64_t index)
{
    const std::uint64_t part = index / partLength();
    // J2-J4 scatter as J1 does, each from another place in the table, without creeping.
    const Part points[PlanPoints] = {{int(j1Microohms(part)), 0},
                                     {12100 + WearScatter[(part + 5) % 16], 0},
                                     {25000 + WearScatter[(part + 9) % 16], 0},
                                     {8215 + WearScatter[(part + 13) % 16], 0}};
    return planPartReading(points, int(index % partLength()));
}

ReadingCode nextElectrodeWearReading()
{
    static std::atomic<std::uint64_t> next{0};
    return ElectrodeWear::reading(next++);
}

ReadingCode nextPlanProbeReading()
{
    static std::atomic<std::uint64_t> next{0};
    return PlanProbeCycle::reading(next++);
}

ReadingCode nextProbeReading()
{
    static std::atomic<std::uint64_t> next{0};
    return ProbeCycle::reading(next++);
}

} // namespace sim
