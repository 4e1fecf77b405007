#pragma once
// The capture rule of an inspection: when the reading of a part held between the
// probes is taken as its value, and how it is judged. One implementation for the
// inspection window and the logger's `capture` command. Pure, QtCore only: readings in,
// results out, no clock of its own (every reading carries its time).
//
// The rule, as the operator is told it:
// - Contact: a valid reading that is not OL. The first one starts the contact clock.
// - Stable: the last N readings of the contact (N = samples, 3 to 50) lie within a
//   spread: their largest minus their smallest is at most spreadPercent of their mean.
//   The capture is the mean of those N readings, taken on the reading that makes the
//   window stable, never later.
// - One result per contact: after a result nothing more is taken until the probes are
//   lifted (an OL reading).
// - A fresh contact for every part: a part armed (arm()) while the probes still touch
//   something (the last reading was a value, or nothing is known yet) waits for the
//   probes to lift (OL, or a reading that is no value) before its contact counts, so one
//   uninterrupted contact is never captured for two parts. A part armed while the
//   probes are in the air counts from the next contact.
// - An OL reading breaks contact and empties the window, so a bounce is never captured.
//   A reading the instrument did not deliver as a value (invalid unit, failed read)
//   empties the window too, since the N readings must follow each other, but it does
//   not end the contact: the contact clock keeps running.
// - Timeout: when timeoutSeconds have passed since the first contact reading without a
//   stable window, the result is UNSTABLE with the figures of the last window seen. A
//   part that could not be measured is never passed.
// Every result carries N, the mean, the standard deviation and the least-squares slope
// of its window, so drift (thermal EMF, self-heating) shows in the record.

#include "judgement/correction.h"
#include "judgement/limits.h"
#include "judgement/uncertainty.h"
#include "results/resultsformat.h"
#include "trend/trendstats.h"

#include <QString>
#include <QtGlobal>

#include <deque>
#include <limits>
#include <optional>

namespace protocol {
struct ShownValue;
}

namespace inspection {

// One live reading as the rule sees it.
struct Reading {
    enum class Kind {
        Value,    // a valid reading with a unit: contact
        Overload, // "OL": the probes are open
        Invalid,  // no value: a reply without a unit, a failed read
    };
    Kind kind = Kind::Invalid;
    qint64 timeMs = 0; // when it was taken, in milliseconds (any fixed origin)
    double ohms = std::numeric_limits<double>::quiet_NaN();
    int resolution = 0; // power of ten of its last shown digit ("12.345mΩ": -6)

    static Reading value(qint64 timeMs, double ohms, int resolution);
    static Reading overload(qint64 timeMs);
    static Reading invalid(qint64 timeMs);
    // From a reading as the tables show it: OL, a value, or invalid.
    static Reading fromShown(qint64 timeMs, const protocol::ShownValue &shown);
};

struct CaptureSettings {
    static constexpr int MinSamples = 3;
    static constexpr int MaxSamples = 50;
    static constexpr double MaxSpreadPercent = 100.0;
    // At most a day: beyond it the milliseconds of the contact clock stop being sane.
    static constexpr double MaxTimeoutSeconds = 86400.0;

    int samples = 5;            // N
    double spreadPercent = 0.1; // of the window's mean
    double timeoutSeconds = 10; // from the first contact reading

    // N within MinSamples-MaxSamples, spread above 0 and at most MaxSpreadPercent,
    // timeout above 0 and at most MaxTimeoutSeconds.
    bool isValid() const;
};

// The figures of a window of readings.
struct WindowFigures {
    int samples = 0;
    double mean = trend::NoValue;
    double standardDeviation = trend::NoValue; // sample (N - 1); NaN below two readings
    double slopePerSecond = trend::NoValue;    // ohms per second; NaN below two readings
    int resolution = 0;                        // the finest of its readings
    double spread = trend::NoValue;            // largest minus smallest
};

struct Capture {
    bool stable = false; // false: UNSTABLE, the timeout came first
    WindowFigures figures;
    qint64 contactMs = 0; // time of the first contact reading
    qint64 timeMs = 0;    // time of the reading that ended it
};

class CaptureRule
{
public:
    enum class State {
        Lifted,   // no contact yet, or OL since the last one
        Settling, // contact, no result yet
        Held,     // a result was taken; waiting for OL
        AwaitingLift, // armed while the probes touched: waiting for them to lift
    };

    explicit CaptureRule(const CaptureSettings &settings = CaptureSettings());

    // New settings empty the window; a contact in progress starts over.
    void setSettings(const CaptureSettings &settings);
    const CaptureSettings &settings() const { return config; }

    // Feeds the next reading; a result when this reading ends the contact's capture.
    std::optional<Capture> add(const Reading &reading);

    // A new part: the window is emptied and a result may be taken again, from a fresh
    // contact: when the probes touch (or it is not known that they are in the air) the
    // rule first waits for them to lift (AwaitingLift).
    void arm();
    // The same contact again (the readings started over, the settings or the limits
    // changed, the last point is redone): the window is emptied and a contact in
    // progress starts over with its next valid reading; no lift is needed.
    void rearm();
    // A reading seen while nothing is armed: only what it says of the probes is kept
    // (touching or in the air), for the next arm().
    void see(const Reading &reading);
    // The readings stop following on (sampling stopped, the table emptied): whether the
    // probes touch is no longer known.
    void forgetProbes() { probes = Probes::Unknown; }

    State state() const { return current; }
    int windowSize() const { return int(window.size()); }

private:
    WindowFigures figuresOfWindow() const;
    bool isStable(const WindowFigures &figures) const;
    Capture take(bool stable, qint64 timeMs);

    enum class Probes { Unknown, Touching, InTheAir };

    CaptureSettings config;
    Probes probes = Probes::Unknown;
    std::deque<Reading> window;
    State current = State::Lifted;
    qint64 contactStart = 0;
    WindowFigures lastFigures;
};

// The verdict of a result: Pass, FailLow, FailHigh, Unstable (no stable window before
// the timeout) or NotJudged (stable, but no limits are set); the results file's words.
using Verdict = results::Verdict;

// The value a result records: the window's mean at the resolution of its readings, as
// the tables show a reading ("12.345mΩ"); empty for a window without readings.
QString capturedText(const Capture &capture);

// A stable result is judged by the value it records (capturedText), so that the reading
// and the verdict written together agree; a value on a limit passes. Without limits
// (Limits::enabled false) a stable result is NotJudged. An unstable one is Unstable.
Verdict judge(const Capture &capture, const judgement::Limits &limits);

// Under a decision rule with the result's expanded uncertainty U (NaN: none stated):
// judgement::decide on the recorded value after `correction`.
Verdict judge(const Capture &capture, const judgement::Limits &limits, const judgement::Correction &correction,
              double expandedU, judgement::DecisionRule rule);

// The expanded uncertainty (k = 2) of the value a stable capture records, after
// `correction`: the stated accuracy at the recorded value and its last shown digit, the
// window's spread (standard deviation / √N), the lead zero's and the thermometer's
// standard uncertainty (judgement::budget). NaN when no accuracy is given or nothing was
// recorded.
double expandedUncertainty(const Capture &capture, const judgement::Accuracy &accuracy,
                           const judgement::Correction &correction = {}, double zeroU = 0,
                           double temperatureU = 0);

// The verdict as the screen shows it: the results file's word (the same in every
// language, like "OL"), but "—" (U+2014) when not judged.
QString verdictText(Verdict verdict);

} // namespace inspection
