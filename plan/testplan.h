#pragma once
// Test plans: what a production line measures on one type of part, the same every
// shift. A plan is a JSON file in the plans folder ($XDG_CONFIG_HOME/micro-ohm-meter/
// plans/*.json) or at any path given to the logger:
//
//   {
//     "name": "A7 module busbar welds",
//     "id_pattern": "^A7-[0-9]{6}$",
//     "capture": {"samples": 5, "spread_percent": 0.1, "timeout_s": 10},
//     "temperature": {"material": "copper", "reference_c": 20},
//     "accuracy": {"percent": 0.1, "counts": 3},
//     "decision_rule": "non-binary",
//     "spc": {"baseline": 30, "rules": "nelson"},
//     "points": [
//       {"name": "J1", "low": "11.9m", "high": "12.4m"},
//       {"name": "J2", "nominal": "12.1m", "percent": 2, "zero": "0.015m",
//        "spc": {"centre": "12.08m", "sigma": "0.02m"}}
//     ],
//     "balance": [{"points": ["J1", "J2"], "max_percent": 2}]
//   }
//
// - name        shown to the operator; 1 to 200 characters
// - id_pattern  a regular expression (PCRE) that a part's whole id must match; a scanned
//               id that matches exactly one plan selects that plan
// - capture     optional: the capture rule's N (3-50), spread in percent (above 0, at
//               most 100) and timeout in seconds (above 0, at most 86400); each key is
//               optional, a missing one keeps the setting in use
// - temperature optional: the conductor, by exactly one of "material" ("copper" α₂₀
//               0.00393 /°C, k 234.5; "aluminium" 0.00403 /°C, k 228.1), "alpha" (per °C,
//               -0.01 to 0.05, not 0) with the temperature it is stated at "alpha_at_c"
//               (default 20, -60 to 300), or "k" directly (°C, 10 to 100000; IEC 60034-1
//               uses 235 for copper, 225 for aluminium); "reference_c" (default 20, -60 to
//               300); "u_c" the thermometer's standard uncertainty in °C (0 to 50,
//               default 0). With it every capture is referred to the reference temperature
//               from the temperature the operator types:
//               R_ref = (R - zero) (k + reference_c) / (k + T), k = 1/α - alpha_at_c.
// - accuracy    optional: the instrument's stated accuracy ± ("percent" % of reading +
//               "counts" of the last shown digit); percent 0 to 10, counts a whole number
//               0 to 1000, not both 0. With it every result carries its expanded
//               uncertainty U (k = 2).
// - decision_rule optional: "simple" (default), "guarded" or "non-binary"; the last
//               two need "accuracy".
// - spc         optional: the control charts of the plan's points: "baseline", the number
//               of first results the limits come from (5 to 1000, default 25), and
//               "rules", "western-electric" (the default) or "nelson"
// - points      1 to 1000 test points in the order they are touched; each has a unique
//               "name" (1 to 64 characters) and either "low" and "high" or "nominal" and
//               "percent", an optional lead "zero" subtracted before judging and its
//               standard uncertainty "zero_u"
//               (ohm values as the window takes them typed: "11.9m", "45u", "1.2k", or a
//               JSON number in ohms; none negative; low not above high), and an
//               optional "spc" with "centre" and "sigma" (ohms, sigma above zero) from
//               an earlier study: the point's chart then has these limits from its first
//               result (a "baseline" there counts for that point alone)
// - balance     optional: groups of points judged together, the phases of a winding:
//               each names 2 or more of the plan's points ("points", each once) and the
//               largest imbalance (max − min) / mean · 100 of their judged values allowed
//               ("max_percent", above 0, at most 100); a part whose group is above it is
//               FAIL (windings/phasebalance.h)
//
// Loading is strict: unknown keys, a value of the wrong type, a value the typed-value rule
// refuses, a pair of limits with low above high, a duplicate point name or a pattern that
// does not compile refuse the whole plan with the file, the point and the reason; a plan
// is never partly used. Its SHA-256 (of the file's bytes) identifies it in every row made
// under it. Pure, QtCore only.

#include "inspection/capturerule.h"
#include "judgement/correction.h"
#include "judgement/limits.h"
#include "judgement/uncertainty.h"
#include "spc/controlchart.h"
#include "trend/trendstats.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace plans {

// The bounds of a plan file.
constexpr qint64 MaxPlanBytes = 1024 * 1024;
constexpr int MaxPoints = 1000;
constexpr int MaxPlanNameLength = 200;
constexpr int MaxPointNameLength = 64;
constexpr int MaxPatternLength = 1000;

struct PlanPoint {
    QString name;
    judgement::Limits limits; // always enabled
    double zeroOhms = 0;  // the lead zero; 0 without one
    double zeroU = 0;     // its standard uncertainty in ohms; 0 without one
    spc::Settings spc;    // its control chart: the plan's settings, and the point's own
};

// The capture settings a plan sets; a setting it leaves out keeps the one in use.
struct PlanCapture {
    std::optional<int> samples;
    std::optional<double> spreadPercent;
    std::optional<double> timeoutSeconds;

    inspection::CaptureSettings over(inspection::CaptureSettings inUse) const;
};

struct PlanTemperature {
    QString material; // "copper", "aluminium", or empty when alpha or k was given
    double alpha = judgement::CopperAlpha; // as given (NaN when k was given)
    double alphaAtC = 20;
    // The conductor's constant, as a results row writes it (12 decimals), so that the
    // verdict judged and the one recomputed from the row are the same.
    double k = 0;
    double referenceC = 20;
    double uC = 0; // the thermometer's standard uncertainty, °C
};

// A group of points judged by their balance.
struct PlanBalance {
    std::vector<int> points; // indices into TestPlan::points, in the order given
    QStringList names;
    double maxPercent = 0;
};

struct TestPlan {
    QString path; // the file it was read from
    QString name;
    QString idPattern;
    QRegularExpression idExpression; // the pattern anchored at both ends
    PlanCapture capture;
    std::optional<PlanTemperature> temperature;
    judgement::Accuracy accuracy; // not given(): no uncertainty is stated
    judgement::DecisionRule decisionRule = judgement::DecisionRule::Simple;
    spc::Settings spc; // the plan's "spc" (each point's chart: PlanPoint::spc)
    std::vector<PlanPoint> points;
    std::vector<PlanBalance> balance;
    QString sha256; // of the file's bytes, 64 lower-case hex digits

    // True when the whole id matches id_pattern.
    bool matchesId(const QString &id) const;
};

struct PlanError {
    enum class Code {
        None,
        Unreadable,     // the file cannot be read
        TooLarge,       // above MaxPlanBytes
        NotJson,        // not a JSON document
        NotAnObject,    // the document, "capture", "temperature" or a point is not an object
        UnknownKey,     // a key the format does not have
        MissingKey,     // name, id_pattern, points, a point's name, a limit
        WrongType,      // a string where a number is needed, and the like
        BadText,        // a name or pattern empty, too long or with blanks around it
        BadPattern,     // id_pattern does not compile
        NoPoints,       // "points" is empty
        TooManyPoints,  // above MaxPoints
        DuplicatePoint, // two points of the same name
        BadValue,       // refused by the typed-value rule
        NegativeValue,  // a limit, nominal or zero below zero
        LowAboveHigh,   // low above high (never swapped)
        MixedLimits,    // low/high and nominal/percent together, or half of a pair
        BadCapture,     // a capture setting out of its range
        BadTemperature, // an unknown material, not one of material, alpha and k, a value out of range
        BadAccuracy,    // an accuracy out of its range
        BadRule,        // an unknown decision rule, or one that needs an accuracy without it
        BadSpc,         // a baseline out of range, an unknown rule set, half of centre/sigma
        DuplicateKey,   // a key twice in one object (JSON would keep the last one silently)
        NotAFile,       // a FIFO, device, socket or folder: never waited on
        BadBalance,     // a balance group: not an array of objects, fewer than two points,
                        // a point not in the plan or named twice, max_percent out of range
        SameName,       // in a folder: another file's plan has the same name
    };
    Code code = Code::None;
    QString file;
    QString point;  // the point's name, or "#3" for the third when it has none; empty for the plan
    QString reason; // in the interface language

    // "FILE: point J2: reason", or "FILE: reason" for the plan as a whole.
    QString message() const;
};

struct LoadedPlan {
    TestPlan plan; // complete only when ok()
    PlanError error;
    bool ok() const { return error.code == PlanError::Code::None; }
};

// Reads a plan from the bytes of the file `file`.
LoadedPlan readPlan(const QByteArray &bytes, const QString &file);
// Reads the plan file at `path`.
LoadedPlan loadPlan(const QString &path);
// Every *.json file of `folder` in name order, good and bad. Plans of one name (a copy
// of a plan edited beside it) are all refused (SameName): the operator chooses a plan by
// its name, and the results, the charts and the report know it by its name.
std::vector<LoadedPlan> loadPlansFolder(const QString &folder);

// The one plan among `plans` whose pattern matches `id`; nullptr when none or several do.
const TestPlan *planForId(const std::vector<TestPlan> &plans, const QString &id);

// $XDG_CONFIG_HOME/micro-ohm-meter/plans (~/.config/... without it).
QString defaultPlansFolder();

// The example plans installed with the program (micro-ohm-meter/plans/*.json under the
// data folders, /usr/share among them); the copy compiled into the program
// (":/plans/example.json") when none is installed, as in a build tree.
QStringList examplePlanFiles();

// On the first start: when `folder` holds no *.json file (or does not exist), it is
// created and the `examples` are copied into it. False, with `why`, when that failed.
bool seedPlansFolder(const QString &folder, const QStringList &examples, QString *why = nullptr);

} // namespace plans
