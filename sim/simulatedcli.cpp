// micro-ohm-meter-cli built against the simulated instrument: for trying the logger
// without the hardware, and for testing it through the real executable. The instrument
// starts as the simulated window's does; OHM_SIM_SCENARIO changes it, a list of items
// separated by ';':
//
//   nodes=K,K,...        the 1a86:e429 nodes in enumeration order, at /dev/hidraw60,
//                        /dev/hidraw61, ...; each K is instrument (the one that answers),
//                        silent (opens, never answers), refuses (permission denied, as
//                        on Linux) or denied (access denied, as hidapi says it on Windows)
//   no-device            the instrument is not plugged in (other nodes stay)
//   silent               the instrument never answers
//   stop-after=N         it stops answering after N live samples (reads time out)
//   unplug-after=N       its cable is pulled after N live samples: reads fail with
//                        "device disconnected" and its node leaves the enumeration
//   replug-after=MS      with unplug-after: the cable is plugged in again MS
//                        milliseconds after it was pulled (once)
//   read-errors-after=N  after N live samples every measurement read fails (-1) while
//                        the node stays (a wedged instrument)
//   mode-range-silent    every mode/range read gets nothing (times out)
//   bad-unit-every=K     every K-th live reading carries unit code 3 (no unit)
//   bad-header-every=K   every K-th measurement reply carries the wrong tag
//   readings=HHHHHHHH,…  the live readings, as ReadingCode hex, used in turn
//   mode=F  range=C      the mode flag and range code of the mode/range reply
//   records=HHHHHHHH,…   the stored records (records= for none)
//   record-count=N       the status reply reports N records whatever is stored
//   reply-delay=MS       every measurement reply comes MS milliseconds late
//   upload-fails         the first read of the stored-record upload fails (-1)
//   cut-short=C:N[:R]    every reply to C (measurement, mode-range, status or upload)
//                        delivers only N bytes of its report R (default 0): a reply cut
//                        short on the way
//   time-scale=X         multiplies every wait (read timeouts), e.g. 0.05 for quick tests
//   announce-requests    every measurement request is said on standard error
//                        ("simulated measurement request N"), for a test to wait on
//   serial=TEXT          the instrument's USB serial number (serial= for none)
//   probe                the live readings of an operator testing parts one after the
//                        other: open, bounce, settle, hold, lift (sim/probescenario.h)
//   probe-points[=K]     the same, four points per part for the example plan; from
//                        its K-th part (1 to 4: PASS, FAIL, INCOMPLETE, FAIL) when given
//   cooling[=TAU]        a winding cooling after its heat run, from its switch-off at the
//                        first measurement request, time constant TAU seconds (default
//                        300): sim/coolingscenario.h
//   electrode-wear[=K]   the example plan's parts with J1's weld creeping up part by part
//                        (sim/probescenario.h); from its K-th part (1 for the first)
//
// The program code is the same as in the real build; only hidapi is replaced.

#include "cli/cli.h"
#include "sim/coolingscenario.h"
#include "sim/demoseed.h"
#include "sim/probescenario.h"
#include "sim/siminstrument.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Scenario {
    std::vector<sim::ReadingCode> readings; // empty: the drifting demo reading
    long stopAfter = -1;
    long unplugAfter = -1;
    long replugAfterMs = -1;
    std::atomic<bool> pulled{false};
    long readErrorsAfter = -1;
    long badUnitEvery = 0;
    long badHeaderEvery = 0;
    bool announce = false; // say every measurement request on stderr
    bool probe = false; // the probe cycle instead of the drifting demo reading
    bool probePoints = false; // the multi-point probe cycle
    std::uint64_t probePointsStart = 0; // its reading to begin with
    bool cooling = false; // the cooling winding
    bool electrodeWear = false;         // the electrode-wear sequence
    std::uint64_t electrodeWearStart = 0;
};

bool parseCode(const QByteArray &hex, sim::ReadingCode &code)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    if (hex.size() != 8 || bytes.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        code[std::size_t(i)] = static_cast<unsigned char>(bytes[i]);
    return true;
}

bool parseNodes(const QByteArray &list, std::vector<sim::SimNode> &nodes)
{
    nodes.clear();
    for (const QByteArray &item : list.split(',')) {
        sim::SimNode node;
        node.path = "/dev/hidraw" + std::to_string(60 + nodes.size());
        const QByteArray kind = item.trimmed();
        if (kind == "instrument")
            node.kind = sim::SimNode::Kind::Instrument;
        else if (kind == "silent")
            node.kind = sim::SimNode::Kind::Silent;
        else if (kind == "refuses")
            node.kind = sim::SimNode::Kind::Refuses;
        else if (kind == "denied")
            node.kind = sim::SimNode::Kind::Denied;
        else
            return false;
        nodes.push_back(node);
    }
    const auto instruments = std::count_if(nodes.begin(), nodes.end(), [](const sim::SimNode &n) {
        return n.kind == sim::SimNode::Kind::Instrument;
    });
    return instruments <= 1; // the simulator has one instrument
}

bool parseCodes(const QByteArray &list, std::vector<sim::ReadingCode> &codes)
{
    codes.clear();
    for (const QByteArray &item : list.split(',')) {
        if (item.isEmpty())
            continue;
        sim::ReadingCode code{};
        if (!parseCode(item.trimmed(), code))
            return false;
        codes.push_back(code);
    }
    return true;
}

void silenceEverything(sim::SimInstrument &instrument)
{
    for (sim::Command command : {sim::Command::ReadMeasurement, sim::Command::ReadModeRange,
                                 sim::Command::ReadStatus, sim::Command::ReadStoredRecords})
        instrument.setPersistentFault(command, sim::Fault::silent());
}

// False when an item is not understood.
bool applyScenario(const QByteArray &text, Scenario &scenario)
{
    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    for (QByteArray item : text.split(';')) {
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        const int eq = item.indexOf('=');
        const QByteArray key = eq < 0 ? item : item.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
        bool ok = true;
        if (key == "nodes") {
            std::vector<sim::SimNode> nodes;
            ok = parseNodes(value, nodes);
            instrument.setNodes(nodes);
        } else if (key == "no-device") {
            instrument.unplug();
        } else if (key == "silent") {
            silenceEverything(instrument);
        } else if (key == "stop-after") {
            scenario.stopAfter = value.toLong(&ok);
        } else if (key == "unplug-after") {
            scenario.unplugAfter = value.toLong(&ok);
        } else if (key == "replug-after") {
            scenario.replugAfterMs = value.toLong(&ok);
            ok = ok && scenario.replugAfterMs >= 0;
        } else if (key == "read-errors-after") {
            scenario.readErrorsAfter = value.toLong(&ok);
        } else if (key == "mode-range-silent") {
            instrument.setPersistentFault(sim::Command::ReadModeRange, sim::Fault::silent());
        } else if (key == "bad-unit-every") {
            scenario.badUnitEvery = value.toLong(&ok);
            ok = ok && scenario.badUnitEvery > 0;
        } else if (key == "bad-header-every") {
            scenario.badHeaderEvery = value.toLong(&ok);
            ok = ok && scenario.badHeaderEvery > 0;
        } else if (key == "readings") {
            ok = parseCodes(value, scenario.readings) && !scenario.readings.empty();
        } else if (key == "mode") {
            instrument.setModeFlag(static_cast<unsigned char>(value.toUInt(&ok)));
        } else if (key == "range") {
            instrument.setRangeCode(static_cast<unsigned char>(value.toUInt(&ok)));
        } else if (key == "records") {
            std::vector<sim::ReadingCode> records;
            ok = parseCodes(value, records);
            instrument.setStoredRecords(records);
        } else if (key == "record-count") {
            instrument.setRecordCountOverride(static_cast<std::uint16_t>(value.toUInt(&ok)));
        } else if (key == "reply-delay") {
            const int ms = value.toInt(&ok);
            instrument.setPersistentFault(sim::Command::ReadMeasurement, sim::Fault::delay(ms));
        } else if (key == "upload-fails") {
            instrument.setPersistentFault(sim::Command::ReadStoredRecords, sim::Fault::error());
        } else if (key == "cut-short") {
            const QList<QByteArray> parts = value.split(':');
            const QByteArray which = parts.value(0);
            sim::Command command = sim::Command::ReadMeasurement;
            if (which == "mode-range")
                command = sim::Command::ReadModeRange;
            else if (which == "status")
                command = sim::Command::ReadStatus;
            else if (which == "upload")
                command = sim::Command::ReadStoredRecords;
            else
                ok = which == "measurement";
            bool lengthOk = false, reportOk = true;
            const uint length = parts.value(1).toUInt(&lengthOk);
            const int report = parts.size() > 2 ? parts.at(2).toInt(&reportOk) : 0;
            ok = ok && lengthOk && reportOk && parts.size() <= 3 && length <= 64 && report >= 0;
            if (ok)
                instrument.setPersistentFault(command, sim::Fault::cutShort(length, report));
        } else if (key == "probe") {
            scenario.probe = true;
        } else if (key == "probe-points") {
            scenario.probePoints = true;
            if (eq >= 0) {
                const int part = value.toInt(&ok);
                ok = ok && part >= 1 && part <= sim::PlanProbeCycle::partCount();
                if (ok)
                    scenario.probePointsStart = sim::PlanProbeCycle::partStart(part - 1);
            }
        } else if (key == "cooling") {
            scenario.cooling = true;
            double tau = sim::CoolingCurve::DefaultTauSeconds;
            if (eq >= 0)
                tau = value.toDouble(&ok);
            ok = ok && std::isfinite(tau) && tau > 0.0;
            if (ok)
                sim::startCooling(tau);
        } else if (key == "electrode-wear") {
            scenario.electrodeWear = true;
            if (eq >= 0) {
                const int part = value.toInt(&ok);
                ok = ok && part >= 1 && part <= 100000;
                if (ok)
                    scenario.electrodeWearStart = std::uint64_t(part - 1) * sim::ElectrodeWear::partLength();
            }
        } else if (key == "announce-requests") {
            scenario.announce = true;
        } else if (key == "time-scale") {
            instrument.setTimeScale(value.toDouble(&ok));
        } else if (key == "serial") {
            instrument.setSerialNumber(QString::fromUtf8(value).toStdWString());
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "micro-ohm-meter-cli: OHM_SIM_SCENARIO: cannot use \"%s\"\n", item.constData());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    std::fputs("micro-ohm-meter-cli: simulated instrument (not a measurement)\n", stderr);
    sim::seedDemoInstrument();

    auto scenario = std::make_shared<Scenario>();
    const char *text = std::getenv("OHM_SIM_SCENARIO");
    if (text && !applyScenario(QByteArray(text), *scenario))
        return 1;

    // Called once per measurement request: the live reading and the scripted faults.
    auto requests = std::make_shared<std::atomic<long>>(0);
    sim::SimInstrument::instance().setReadingGenerator([scenario, requests]() {
        sim::SimInstrument &instrument = sim::SimInstrument::instance();
        const long n = ++*requests; // 1 for the first sample
        if (scenario->announce)
            std::fprintf(stderr, "micro-ohm-meter-cli: simulated measurement request %ld\n", n);
        if (scenario->stopAfter >= 0 && n > scenario->stopAfter)
            silenceEverything(instrument);
        if (scenario->unplugAfter >= 0 && n > scenario->unplugAfter) {
            if (scenario->replugAfterMs < 0) {
                instrument.unplug();
            } else if (!scenario->pulled.exchange(true)) {
                // Pulled once, and plugged in again a little later.
                instrument.unplug();
                const long ms = scenario->replugAfterMs;
                std::thread([ms] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                    sim::SimInstrument::instance().replug();
                }).detach();
            }
        }
        if (scenario->readErrorsAfter >= 0 && n > scenario->readErrorsAfter)
            instrument.setPersistentFault(sim::Command::ReadMeasurement, sim::Fault::error());
        if (scenario->badHeaderEvery > 0 && n % scenario->badHeaderEvery == 0)
            instrument.queueFault(sim::Command::ReadMeasurement, sim::Fault::wrongTag());
        sim::ReadingCode code = !scenario->readings.empty()
                ? scenario->readings[std::size_t(n - 1) % scenario->readings.size()]
                : scenario->probe ? sim::ProbeCycle::reading(std::uint64_t(n - 1))
                : scenario->probePoints ? sim::PlanProbeCycle::reading(scenario->probePointsStart + std::uint64_t(n - 1))
                : scenario->electrodeWear ? sim::ElectrodeWear::reading(scenario->electrodeWearStart + std::uint64_t(n - 1))
                : scenario->cooling       ? sim::nextCoolingReading()
                                          : sim::nextDemoReading();
        if (scenario->badUnitEvery > 0 && n % scenario->badUnitEvery == 0)
            code[2] = static_cast<unsigned char>((code[2] & 0xF0) | 0x03);
        return code;
    });

    // The simulated nodes exist only in the simulator; every other path is judged as
    // the real build judges it.
    const hidraw::NodeCheck checkNode = [](const std::string &path) {
        for (const sim::SimNode &node : sim::SimInstrument::instance().nodes())
            if (node.path == path)
                return std::string();
        return hidraw::checkNode(path);
    };
    return cli::run(argc, argv, cli::Build::Simulated, checkNode);
}
