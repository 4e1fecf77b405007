#include "inspection/capturerule.h"

#include "device/shownvalue.h"

#include <algorithm>
#include <cmath>

namespace inspection {

Reading Reading::value(qint64 timeMs, double ohms, int resolution)
{
    Reading r;
    // A NaN or infinite resistance is downgraded here, so it never enters the window, where it
    // would spoil the mean and spread.
    r.kind = std::isfinite(ohms) ? Kind::Value : Kind::Invalid;
    r.timeMs = timeMs;
    r.ohms = ohms;
    r.resolution = resolution;
    return r;
}

Reading Reading::overload(qint64 timeMs)
{
    Reading r;
    r.kind = Kind::Overload;
    r.timeMs = timeMs;
    return r;
}

Reading Reading::invalid(qint64 timeMs)
{
    Reading r;
    r.kind = Kind::Invalid;
    r.timeMs = timeMs;
    return r;
}

Reading Reading::fromShown(qint64 timeMs, const protocol::ShownValue &shown)
{
    if (!shown.valid)
        return invalid(timeMs);
    if (shown.overload)
        return overload(timeMs);
    return value(timeMs, protocol::ohmsValue(shown), trend::resolutionExponent(shown));
}

bool CaptureSettings::isValid() const
{
    return samples >= MinSamples && samples <= MaxSamples && spreadPercent > 0 && spreadPercent <= MaxSpreadPercent
            && timeoutSeconds > 0 && timeoutSeconds <= MaxTimeoutSeconds;
}

CaptureRule::CaptureRule(const CaptureSettings &settings)
    : config(settings)
{
}

// Held is left as it is: changing settings does not allow a second result from a contact already
// captured. Settling falls back to Lifted so that the next value restarts the contact clock.
void CaptureRule::setSettings(const CaptureSettings &settings)
{
    config = settings;
    window.clear();
    lastFigures = WindowFigures();
    if (current == State::Settling)
        current = State::Lifted;
}

void CaptureRule::rearm()
{
    window.clear();
    lastFigures = WindowFigures();
    // A lift still owed stays owed.
    if (current != State::AwaitingLift)
        current = State::Lifted;
}

void CaptureRule::arm()
{
    rearm();
    if (probes != Probes::InTheAir)
        current = State::AwaitingLift;
}

void CaptureRule::see(const Reading &reading)
{
    probes = reading.kind == Reading::Kind::Value ? Probes::Touching : Probes::InTheAir;
}

std::optional<Capture> CaptureRule::add(const Reading &reading)
{
    see(reading);
    if (current == State::AwaitingLift) {
        // Armed on a contact: only a lift (OL, or no value) lets the next one count.
        if (reading.kind != Reading::Kind::Value)
            current = State::Lifted;
        return std::nullopt;
    }
    if (reading.kind == Reading::Kind::Overload) {
        window.clear();
        lastFigures = WindowFigures();
        current = State::Lifted;
        return std::nullopt;
    }
    if (current == State::Held)
        return std::nullopt;

    if (reading.kind == Reading::Kind::Invalid) {
        // No value, but no lift either: the run of consecutive readings starts over.
        window.clear();
    } else {
        if (current == State::Lifted) {
            current = State::Settling;
            contactStart = reading.timeMs;
            lastFigures = WindowFigures();
        }
        window.push_back(reading);
        while (int(window.size()) > config.samples)
            window.pop_front();
        lastFigures = figuresOfWindow();
        if (int(window.size()) == config.samples && isStable(lastFigures))
            return take(true, reading.timeMs);
    }
    if (current != State::Settling)
        return std::nullopt;

    const qint64 timeoutMs = qint64(std::llround(config.timeoutSeconds * 1000.0));
    if (reading.timeMs - contactStart < timeoutMs)
        return std::nullopt;
    return take(false, reading.timeMs);
}

// Ends the contact's capture with the window as it stands at `timeMs`.
Capture CaptureRule::take(bool stable, qint64 timeMs)
{
    current = State::Held;
    Capture capture;
    capture.stable = stable;
    capture.figures = lastFigures;
    capture.contactMs = contactStart;
    capture.timeMs = timeMs;
    return capture;
}

WindowFigures CaptureRule::figuresOfWindow() const
{
    WindowFigures figures;
    if (window.empty())
        return figures;
    trend::RunningStats stats;
    // Times are taken relative to the first reading, which keeps the numbers small and gives the
    // slope in ohms per second.
    const qint64 origin = window.front().timeMs;
    int resolution = window.front().resolution;
    for (const Reading &r : window) {
        stats.add(double(r.timeMs - origin) / 1000.0, r.ohms);
        resolution = std::min(resolution, r.resolution);
    }
    figures.samples = int(stats.count());
    figures.mean = stats.mean();
    figures.standardDeviation = stats.standardDeviation();
    figures.slopePerSecond = stats.slope();
    figures.resolution = resolution;
    figures.spread = stats.span();
    return figures;
}

bool CaptureRule::isStable(const WindowFigures &figures) const
{
    // A spread exactly at the limit is within it: the slack (relative 1e-9) only
    // absorbs the binary rounding of values that are decimal on the display.
    const double allowed = config.spreadPercent / 100.0 * std::fabs(figures.mean);
    // With 0.1 % and a mean of 12 mΩ, a spread up to 0.012 mΩ passes. A mean of zero accepts only
    // identical readings.
    return figures.spread <= allowed * (1.0 + 1e-9);
}

QString capturedText(const Capture &capture)
{
    if (capture.figures.samples == 0)
        return QString();
    return trend::formatOhms(capture.figures.mean, capture.figures.resolution);
}

Verdict judge(const Capture &capture, const judgement::Limits &limits)
{
    if (!capture.stable)
        return Verdict::Unstable;
    if (!limits.enabled)
        return Verdict::NotJudged;
    const double recorded = protocol::ohmsValue(protocol::parseShownValue(capturedText(capture)));
    return limits.verdict(recorded);
}

Verdict judge(const Capture &capture, const judgement::Limits &limits, const judgement::Correction &correction,
              double expandedU, judgement::DecisionRule rule)
{
    if (!capture.stable)
        return Verdict::Unstable;
    if (!limits.enabled)
        return Verdict::NotJudged;
    const double recorded = protocol::ohmsValue(protocol::parseShownValue(capturedText(capture)));
    return judgement::decide(limits, correction.apply(recorded), expandedU, rule);
}

double expandedUncertainty(const Capture &capture, const judgement::Accuracy &accuracy,
                           const judgement::Correction &correction, double zeroU, double temperatureU)
{
    const protocol::ShownValue shown = protocol::parseShownValue(capturedText(capture));
    if (!shown.valid || shown.overload || !accuracy.given())
        return std::numeric_limits<double>::quiet_NaN();
    judgement::UncertaintyInputs in;
    in.readingOhms = protocol::ohmsValue(shown);
    in.digitOhms = std::pow(10.0, trend::resolutionExponent(shown));
    in.accuracy = accuracy;
    in.stdOhms = capture.figures.standardDeviation;
    in.samples = capture.figures.samples;
    in.zeroU = zeroU;
    in.temperatureU = temperatureU;
    in.correction = correction;
    return judgement::budget(in).expanded;
}

QString verdictText(Verdict verdict)
{
    if (verdict == Verdict::NotJudged)
        return QString(QChar(0x2014));
    return QString::fromLatin1(results::verdictWord(verdict));
}

} // namespace inspection
