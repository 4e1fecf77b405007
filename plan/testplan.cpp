// Reading a plan from its bytes, strictly: the document, its keys, values and limits, every
// refusal with its reason. The file on disk and the plans folder are plansfolder.cpp's.
#include "plan/testplan.h"

#include "judgement/correction.h"
#include "plan/planfiletext.h"
#include "results/resultsformat.h"
#include "typed/recordtext.h"
#include "typed/typedvalue.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace plans {
namespace {

using Code = PlanError::Code;

// --- Values and limits ----------------------------------------------------------------
// The one place a plan reads a typed value or makes a pair of limits: the rule the
// window applies to what the operator types.

struct Value {
    // Means something only when `error` is None; until a text has been accepted it stays
    // trend::NoValue, so the callers test `error` before they use it.
    double value = trend::NoValue;
    Code error = Code::None;
    QString reason;
};

// `key`'s value: text as typed ("11.9m", "2%") or a JSON number (ohms or percent), read
// by the program's one rule for typed values.
enum class Kind { Ohms, Percent };
// Numbers are turned into text first, so both JSON forms pass through the same parser and the same
// refusals. An absent key arrives as an undefined value and is refused as WrongType, like null, a
// boolean, an array or an object; callers therefore test for the presence of optional keys before
// calling.
Value typedValue(const QString &key, const QJsonValue &json, Kind kind)
{
    Value v;
    QString text;
    if (json.isString()) {
        text = json.toString();
    } else if (json.isDouble()) {
        // The shortest text that reads back as the same double.
        text = QString::number(json.toDouble(), 'g', 17);
    } else {
        v.error = Code::WrongType;
        v.reason = PlanFile::tr("“%1”必须是数值或文本（如 \"11.9m\"）").arg(key);
        return v;
    }
    const typed::Value read = kind == Kind::Ohms ? typed::parseOhms(text) : typed::parsePercent(text);
    if (!read.ok()) {
        // A negative value has its own code; every other refusal of the parser becomes BadValue,
        // and the parser's explanation goes into the reason.
        v.error = read.refusal == typed::Refusal::Negative ? Code::NegativeValue : Code::BadValue;
        v.reason = PlanFile::tr("“%1”的值“%2”：%3").arg(key, text, typed::refusalText(read.refusal));
        return v;
    }
    v.value = read.value;
    return v;
}

// Both ways of stating limits return this shape, so point() can choose between them in one
// expression and test one `error`. The limits count only when that error is None.
struct LimitsResult {
    judgement::Limits limits;
    Code error = Code::None;
    QString reason;
};

// The order is tested before the limits are built, so on refusal `limits` keeps its default and
// the pair given is not stored anywhere.
LimitsResult limitsBetween(double low, double high)
{
    LimitsResult result;
    if (!typed::limitsInOrder(low, high)) {
        result.error = Code::LowAboveHigh;
        result.reason = PlanFile::tr("下限高于上限");
        return result;
    }
    result.limits = judgement::Limits::between(low, high);
    return result;
}

// Sets no error: nominal and percent have already been accepted by typedValue(), and there is no
// low and high to compare.
LimitsResult limitsAround(double nominal, double percent)
{
    LimitsResult result;
    result.limits = judgement::Limits::nominal(nominal, percent);
    return result;
}

// --- Reading the document ---------------------------------------------------------------

// The first key that appears twice in one object of `json` (a document that has parsed
// without error), decoded; a null string when none does. A reader who sees the first
// "low" must never approve a plan whose second "low" is the one in force.
QString duplicateKey(const QByteArray &json)
{
    // One open object or array. The scan keeps a stack of these because a key is a duplicate only
    // within its own object: {"a":{"b":1},"b":2} is accepted, {"b":1,"b":2} is not.
    struct Level {
        bool object = false;
        // True right after '{' and after a comma of this object, false once the key has been read.
        // This is what tells the key "a" from the value "a" in {"a":"a"}.
        bool expectKey = false;
        QSet<QString> keys;
    };
    std::vector<Level> levels;
    // A plain byte scan is enough because the document has already parsed: brackets are balanced
    // and strings are closed. Strings are consumed whole below, so braces and commas inside them
    // do not reach the structural tests.
    for (int i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '{' || c == '[') {
            Level level;
            level.object = c == '{';
            level.expectKey = level.object;
            levels.push_back(level);
        } else if (c == '}' || c == ']') {
            if (!levels.empty())
                levels.pop_back();
        } else if (c == ',') {
            // A comma in an array separates values, so it must not announce a key; only the
            // innermost level decides.
            if (!levels.empty() && levels.back().object)
                levels.back().expectKey = true;
        } else if (c == '"') {
            const int start = i;
            for (++i; i < json.size() && json.at(i) != '"'; ++i) {
                // The byte after a backslash is skipped, so an escaped quote does not end the
                // string: "a\"b" is one key. When the loop ends, `i` is on the closing quote and
                // the outer loop goes on after it.
                if (json.at(i) == '\\')
                    ++i;
            }
            // A string that is a value or an array element is passed over; only one in key
            // position goes on to the comparison.
            if (levels.empty() || !levels.back().object || !levels.back().expectKey)
                continue;
            levels.back().expectKey = false;
            // The key as JSON decodes it ("\u0061" is "a").
            const QByteArray wrapped = '[' + json.mid(start, i - start + 1) + ']';
            // The raw text is wrapped in an array and handed to the JSON parser, so two spellings
            // of one key compare equal, as they would in the parsed object. Comparing the raw
            // bytes would miss them.
            const QString key = QJsonDocument::fromJson(wrapped).array().at(0).toString();
            if (levels.back().keys.contains(key))
                return key;
            levels.back().keys.insert(key);
        }
    }
    return QString();
}

// Reads one plan. The methods return false at the first refusal and each caller passes that up, so
// reading stops there with the cause in `error`; the output arguments may then be partly filled,
// and readPlan() discards them.
struct Reader {
    PlanError error;

    // Returns false so that a check can refuse and leave in one statement. Only the first failure
    // is recorded, so the more specific inner reason survives if an outer step fails as well.
    bool fail(Code code, const QString &point, const QString &reason)
    {
        if (error.code == Code::None) {
            error.code = code;
            error.point = point;
            error.reason = reason;
        }
        return false;
    }

    // Every key of `object` is one of `known`.
    bool onlyKnownKeys(const QJsonObject &object, const QStringList &known, const QString &point, const QString &where)
    {
        // Refusing unknown keys turns a misspelt optional key into an error: "timeout" instead of
        // "timeout_s" would otherwise be ignored and the plan would run with another timeout.
        // `where` names the section for the message and is empty for the plan itself and for a
        // point.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!known.contains(it.key())) {
                // Cut to a bounded length so that a huge key does not fill the message.
                const QString key = it.key().left(MaxPointNameLength);
                return fail(Code::UnknownKey, point,
                            where.isEmpty() ? PlanFile::tr("未知的键“%1”").arg(key)
                                            : PlanFile::tr("“%1”中未知的键“%2”").arg(where, key));
            }
        }
        return true;
    }

    // A name: a string of 1 to `longest` characters without blanks around it, and (a
    // plan's or point's name, written into every row) printable text by the rule part ids
    // follow: no control, NUL or bidirectional characters, no leading = + - @.
    bool text(const QJsonObject &object, const QString &key, int longest, const QString &point, QString &out,
              bool recorded = true)
    {
        if (!object.contains(key))
            return fail(Code::MissingKey, point, PlanFile::tr("缺少“%1”").arg(key));
        const QJsonValue value = object.value(key);
        if (!value.isString())
            return fail(Code::WrongType, point, PlanFile::tr("“%1”必须是文本").arg(key));
        out = value.toString();
        // Surrounding blanks are refused rather than trimmed: " L1" would otherwise be stored as a
        // name differing from what the plan's author wrote, or fail to match "L1" in a balance
        // group.
        if (out.isEmpty() || out.size() > longest || out.trimmed() != out)
            return fail(Code::BadText, point,
                        PlanFile::tr("“%1”必须是 1 到 %2 个字符，前后没有空白").arg(key).arg(longest));
        // The id pattern is read with `recorded` false: it is an expression, not a name, and may
        // need characters that the rule for record text refuses.
        if (recorded) {
            const typed::TextCheck check = typed::checkRecordText(out);
            if (!check.ok())
                return fail(Code::BadText, point, PlanFile::tr("“%1”：%2").arg(key, typed::textRefusalText(check.refusal)));
        }
        return true;
    }

    // A number of `key` in [lowest, highest] (lowest itself excluded when `aboveLowest`).
    bool number(const QJsonObject &object, const QString &key, double lowest, double highest, bool aboveLowest,
                Code code, double &out)
    {
        // An absent key gives an undefined value and fails the type test, so callers check
        // contains() before asking for an optional number.
        const QJsonValue value = object.value(key);
        if (!value.isDouble())
            return fail(Code::WrongType, QString(), PlanFile::tr("“%1”必须是数值").arg(key));
        out = value.toDouble();
        // Both ends are included unless `aboveLowest` is set: for "spread_percent", with 0 to 100
        // and the flag set, 0 is refused while 0.001 and 100 pass.
        const bool inRange = std::isfinite(out) && (aboveLowest ? out > lowest : out >= lowest) && out <= highest;
        if (!inRange) {
            const QString range = aboveLowest ? PlanFile::tr("大于 %1、不超过 %2") : PlanFile::tr("%1 到 %2");
            return fail(code, QString(),
                        PlanFile::tr("“%1”必须为 %2，而不是 %3")
                                .arg(key, range.arg(lowest).arg(highest), QString::number(out, 'g', 17)));
        }
        return true;
    }

    // All three keys are optional. One that is absent leaves its member of `out` untouched, and
    // PlanCapture::over() then keeps the setting in use for it.
    bool capture(const QJsonValue &value, PlanCapture &out)
    {
        if (!value.isObject())
            return fail(Code::NotAnObject, QString(), PlanFile::tr("“capture”必须是对象"));
        const QJsonObject object = value.toObject();
        if (!onlyKnownKeys(object, {QStringLiteral("samples"), QStringLiteral("spread_percent"), QStringLiteral("timeout_s")},
                           QString(), QStringLiteral("capture")))
            return false;
        // This local hides the method of the same name, hence the this-> in the calls below.
        double number = 0;
        if (object.contains(QStringLiteral("samples"))) {
            if (!this->number(object, QStringLiteral("samples"), inspection::CaptureSettings::MinSamples,
                              inspection::CaptureSettings::MaxSamples, false, Code::BadCapture, number))
                return false;
            // JSON has no integer type, so a fraction must be refused here or the conversion would
            // silently cut it off. The range test has already run, which keeps the conversion to
            // int within bounds.
            if (number != std::floor(number))
                return fail(Code::BadCapture, QString(), PlanFile::tr("“samples”必须是整数"));
            out.samples = int(number);
        }
        if (object.contains(QStringLiteral("spread_percent"))) {
            if (!this->number(object, QStringLiteral("spread_percent"), 0, 100, true, Code::BadCapture, number))
                return false;
            out.spreadPercent = number;
        }
        if (object.contains(QStringLiteral("timeout_s"))) {
            if (!this->number(object, QStringLiteral("timeout_s"), 0, 86400, true, Code::BadCapture, number))
                return false;
            out.timeoutSeconds = number;
        }
        return true;
    }

    // Whatever way the conductor is described, the result is one `k`: given directly, or derived
    // from an alpha that is stated or belongs to a named material. The steps depend on each other:
    // k is settled and rounded before it is tested at the reference temperature.
    bool temperature(const QJsonValue &value, PlanTemperature &out)
    {
        if (!value.isObject())
            return fail(Code::NotAnObject, QString(), PlanFile::tr("“temperature”必须是对象"));
        const QJsonObject object = value.toObject();
        if (!onlyKnownKeys(object,
                           {QStringLiteral("material"), QStringLiteral("alpha"), QStringLiteral("alpha_at_c"),
                            QStringLiteral("k"), QStringLiteral("reference_c"), QStringLiteral("u_c")},
                           QString(), QStringLiteral("temperature")))
            return false;
        const bool material = object.contains(QStringLiteral("material"));
        const bool givenK = object.contains(QStringLiteral("k"));
        // Counting the keys catches both mistakes with one test: 0 means that the conductor is not
        // described, 2 or 3 that the descriptions could contradict each other.
        const int given = int(material) + int(object.contains(QStringLiteral("alpha"))) + int(givenK);
        if (given != 1)
            return fail(Code::BadTemperature, QString(),
                        PlanFile::tr("“temperature”需要“material”、“alpha”或“k”，只能有其中一个"));
        // Needed besides the count: "material" with "alpha_at_c" gives a count of 1, yet the
        // temperature would silently shift the k derived from the material's own alpha.
        if (object.contains(QStringLiteral("alpha_at_c")) && !object.contains(QStringLiteral("alpha")))
            return fail(Code::BadTemperature, QString(), PlanFile::tr("“alpha_at_c”只能与“alpha”一起给出"));
        if (material) {
            const QJsonValue name = object.value(QStringLiteral("material"));
            if (!name.isString())
                return fail(Code::WrongType, QString(), PlanFile::tr("“%1”必须是文本").arg(QStringLiteral("material")));
            out.material = name.toString();
            // The words are matched exactly, so "Copper" is refused.
            if (out.material == QLatin1String("copper"))
                out.alpha = judgement::CopperAlpha;
            else if (out.material == QLatin1String("aluminium"))
                out.alpha = judgement::AluminiumAlpha;
            else
                return fail(Code::BadTemperature, QString(),
                            PlanFile::tr("未知的材料“%1”（copper 或 aluminium；其他材料用“alpha”）")
                                    .arg(out.material.left(MaxPointNameLength)));
        } else if (givenK) {
            if (!number(object, QStringLiteral("k"), judgement::LowestK, judgement::HighestK, false, Code::BadTemperature,
                        out.k))
                return false;
            // No coefficient was stated, and NaN says so where a default could pass for a real
            // one. The derivation of k further down is skipped in this case; it would overwrite
            // the k just read.
            out.alpha = std::nan("");
        } else {
            if (!number(object, QStringLiteral("alpha"), -0.01, 0.05, false, Code::BadTemperature, out.alpha))
                return false;
            // The accepted range runs from -0.01 to 0.05 and so contains 0, which needs its own
            // refusal before k is derived from alpha.
            if (out.alpha == 0)
                return fail(Code::BadTemperature, QString(), PlanFile::tr("“alpha”不能为 0"));
            if (object.contains(QStringLiteral("alpha_at_c"))
                && !number(object, QStringLiteral("alpha_at_c"), judgement::LowestCelsius, judgement::HighestCelsius, false, Code::BadTemperature, out.alphaAtC))
                return false;
        }
        if (!givenK)
            out.k = judgement::kFromAlpha(out.alpha, out.alphaAtC);
        // As a results row writes it: the verdict judged now is the one recomputed from it.
        out.k = results::plainNumberText(out.k).toDouble();
        if (object.contains(QStringLiteral("reference_c"))
            && !number(object, QStringLiteral("reference_c"), judgement::LowestCelsius, judgement::HighestCelsius, false, Code::BadTemperature, out.referenceC))
            return false;
        // Tested with the rounded k and the final reference temperature, the figures that will be
        // in use. A plan that cannot refer a reading even from the reference temperature to itself
        // is refused now and not at the first part.
        if (!std::isfinite(judgement::referralFactor(out.k, out.referenceC, out.referenceC)))
            return fail(Code::BadTemperature, QString(), PlanFile::tr("此导体不能换算到参考温度"));
        if (object.contains(QStringLiteral("u_c"))
            && !number(object, QStringLiteral("u_c"), 0, 50, false, Code::BadTemperature, out.uC))
            return false;
        return true;
    }

    bool accuracy(const QJsonValue &value, judgement::Accuracy &out)
    {
        if (!value.isObject())
            return fail(Code::NotAnObject, QString(), PlanFile::tr("“accuracy”必须是对象"));
        const QJsonObject object = value.toObject();
        if (!onlyKnownKeys(object, {QStringLiteral("percent"), QStringLiteral("counts")}, QString(),
                           QStringLiteral("accuracy")))
            return false;
        // An absent key counts as 0, so an empty section, or one with both figures 0, reaches the
        // range test below as 0 and 0 and is refused there. Either figure alone is enough.
        double percent = 0;
        double counts = 0;
        if (object.contains(QStringLiteral("percent"))
            && !number(object, QStringLiteral("percent"), 0, judgement::MaxAccuracyPercent, false, Code::BadAccuracy,
                       percent))
            return false;
        if (object.contains(QStringLiteral("counts"))
            && !number(object, QStringLiteral("counts"), 0, judgement::MaxAccuracyCounts, false, Code::BadAccuracy,
                       counts))
            return false;
        // Must come before the conversions to int: 2.5 counts would otherwise be judged as 2.
        if (counts != std::floor(counts))
            return fail(Code::BadAccuracy, QString(), PlanFile::tr("“counts”必须是整数"));
        if (!judgement::accuracyInRange(percent, int(counts)))
            return fail(Code::BadAccuracy, QString(), PlanFile::tr("“accuracy”需要“percent”或“counts”大于 0"));
        out.percent = percent;
        out.counts = int(counts);
        return true;
    }

    // "spc": at the plan, "baseline" and "rules"; at a point, "baseline", "centre" and
    // "sigma". `out` holds what applies already (the plan's, for a point).
    bool spcSettings(const QJsonValue &value, bool atPoint, const QString &point, spc::Settings &out)
    {
        if (!value.isObject())
            return fail(Code::NotAnObject, point, PlanFile::tr("“spc”必须是对象"));
        const QJsonObject object = value.toObject();
        // The known keys carry the difference between the two places: a point cannot change the
        // rule set, and a plan cannot state a centre and sigma for all its points.
        const QStringList known = atPoint ? QStringList{QStringLiteral("baseline"), QStringLiteral("centre"),
                                                        QStringLiteral("sigma")}
                                          : QStringList{QStringLiteral("baseline"), QStringLiteral("rules")};
        if (!onlyKnownKeys(object, known, point, QStringLiteral("spc")))
            return false;
        // A key that is absent leaves the setting as it came in, so a point that gives only
        // "centre" and "sigma" keeps the plan's baseline count and rules.
        if (object.contains(QStringLiteral("baseline"))) {
            double count = 0;
            if (!number(object, QStringLiteral("baseline"), spc::MinBaseline, spc::MaxBaseline, false, Code::BadSpc,
                        count)) {
                error.point = point; // number() names no point
                return false;
            }
            if (count != std::floor(count))
                return fail(Code::BadSpc, point, PlanFile::tr("“baseline”必须是整数"));
            out.baseline.count = int(count);
        }
        if (object.contains(QStringLiteral("rules"))) {
            const QJsonValue rules = object.value(QStringLiteral("rules"));
            // A value that is not a string gives no rule set, so a wrong type and an unknown word
            // share one refusal.
            const std::optional<spc::RuleSet> set =
                    rules.isString() ? spc::ruleSetFromWord(rules.toString()) : std::nullopt;
            if (!set)
                return fail(Code::BadSpc, point, PlanFile::tr("“rules”必须是 \"western-electric\" 或 \"nelson\""));
            out.rules = *set;
        }
        const bool centre = object.contains(QStringLiteral("centre"));
        // Refuses one without the other. At the plan both were already refused as unknown keys, so
        // there the two tests are false and equal, and reading goes on.
        if (centre != object.contains(QStringLiteral("sigma")))
            return fail(Code::BadSpc, point, PlanFile::tr("“centre”和“sigma”必须一起给出"));
        if (centre) {
            const Value c = typedValue(QStringLiteral("centre"), object.value(QStringLiteral("centre")), Kind::Ohms);
            if (c.error != Code::None)
                return fail(c.error, point, c.reason);
            const Value sigma = typedValue(QStringLiteral("sigma"), object.value(QStringLiteral("sigma")), Kind::Ohms);
            if (sigma.error != Code::None)
                return fail(sigma.error, point, sigma.reason);
            // typedValue() has a refusal for negative values, so what this mainly catches is zero.
            // Written as a negation, it would refuse NaN too.
            if (!(sigma.value > 0))
                return fail(Code::BadSpc, point, PlanFile::tr("“sigma”必须大于零"));
            out.baseline.centre = c.value;
            out.baseline.sigma = sigma.value;
        }
        return true;
    }

    bool point(const QJsonValue &value, int index, const spc::Settings &planSpc, PlanPoint &out)
    {
        // Until the name has been read, the point is known by its place counted from 1: the first
        // entry is "#1".
        QString label = QStringLiteral("#%1").arg(index + 1);
        if (!value.isObject())
            return fail(Code::NotAnObject, label, PlanFile::tr("测试点必须是对象"));
        const QJsonObject object = value.toObject();
        // The name first, so that every later reason names the point.
        if (!text(object, QStringLiteral("name"), MaxPointNameLength, label, out.name))
            return false;
        label = out.name;
        if (!onlyKnownKeys(object,
                           {QStringLiteral("name"), QStringLiteral("low"), QStringLiteral("high"),
                            QStringLiteral("nominal"), QStringLiteral("percent"), QStringLiteral("zero"),
                            QStringLiteral("zero_u"), QStringLiteral("spc")},
                           label, QString()))
            return false;
        // The plan's settings are copied first and the point's section is applied on top, so the
        // plan's "spc" must have been read before any point.
        out.spc = planSpc;
        if (object.contains(QStringLiteral("spc")) && !spcSettings(object.value(QStringLiteral("spc")), true, label, out.spc))
            return false;
        // One key is enough to choose a style, so "low" with "percent" is refused as mixed and not
        // reported as two incomplete pairs.
        const bool between = object.contains(QStringLiteral("low")) || object.contains(QStringLiteral("high"));
        const bool around = object.contains(QStringLiteral("nominal")) || object.contains(QStringLiteral("percent"));
        if (between && around)
            return fail(Code::MixedLimits, label, PlanFile::tr("“low”/“high”和“nominal”/“percent”只能用一种"));
        // With no limit key at all the pair defaults to "low" and "high", and the loop below
        // reports "low" as MissingKey. With half a pair, such as "nominal" alone, the absent
        // "percent" is reported as MixedLimits.
        const QStringList pair = around ? QStringList{QStringLiteral("nominal"), QStringLiteral("percent")}
                                        : QStringList{QStringLiteral("low"), QStringLiteral("high")};
        for (const QString &key : pair) {
            if (!object.contains(key))
                return fail(between || around ? Code::MixedLimits : Code::MissingKey, label,
                            PlanFile::tr("缺少“%1”").arg(key));
        }
        Value first = typedValue(pair[0], object.value(pair[0]), Kind::Ohms);
        if (first.error != Code::None)
            return fail(first.error, label, first.reason);
        // The second value of a pair is a percentage only beside "nominal"; a "high" is read in
        // ohms like "low".
        Value second = typedValue(pair[1], object.value(pair[1]),
                                  around ? Kind::Percent : Kind::Ohms);
        if (second.error != Code::None)
            return fail(second.error, label, second.reason);
        const LimitsResult limits = around ? limitsAround(first.value, second.value)
                                           : limitsBetween(first.value, second.value);
        if (limits.error != Code::None)
            return fail(limits.error, label, limits.reason);
        out.limits = limits.limits;
        // Both lead zero keys are optional and independent of each other; when absent, the point
        // keeps its default for that figure.
        if (object.contains(QStringLiteral("zero"))) {
            const Value zero = typedValue(QStringLiteral("zero"), object.value(QStringLiteral("zero")), Kind::Ohms);
            if (zero.error != Code::None)
                return fail(zero.error, label, zero.reason);
            out.zeroOhms = zero.value;
        }
        if (object.contains(QStringLiteral("zero_u"))) {
            const Value u = typedValue(QStringLiteral("zero_u"), object.value(QStringLiteral("zero_u")), Kind::Ohms);
            if (u.error != Code::None)
                return fail(u.error, label, u.reason);
            out.zeroU = u.value;
        }
        return true;
    }

    // The balance groups, read after the points they name.
    bool balance(const QJsonValue &value, const std::vector<PlanPoint> &points, std::vector<PlanBalance> &out)
    {
        if (!value.isArray())
            return fail(Code::BadBalance, QString(), PlanFile::tr("“balance”必须是数组"));
        const QJsonArray groups = value.toArray();
        if (groups.size() > MaxPoints)
            return fail(Code::BadBalance, QString(), PlanFile::tr("“balance”的组多于 %1 个").arg(MaxPoints));
        // A failure names its group as "balance #1" and so on inside the reason, because the
        // error's point field is for a single test point and a group has several.
        for (int g = 0; g < groups.size(); ++g) {
            const QString where = QStringLiteral("balance #%1").arg(g + 1);
            if (!groups.at(g).isObject())
                return fail(Code::BadBalance, QString(), PlanFile::tr("“%1”必须是对象").arg(where));
            const QJsonObject object = groups.at(g).toObject();
            if (!onlyKnownKeys(object, {QStringLiteral("points"), QStringLiteral("max_percent")}, QString(), where))
                return false;
            // Both keys are required, so neither needs a presence test further down.
            if (!object.contains(QStringLiteral("points")) || !object.contains(QStringLiteral("max_percent")))
                return fail(Code::BadBalance, QString(), PlanFile::tr("“%1”需要“points”和“max_percent”").arg(where));
            const QJsonValue names = object.value(QStringLiteral("points"));
            if (!names.isArray() || names.toArray().size() < 2)
                return fail(Code::BadBalance, QString(),
                            PlanFile::tr("“%1”的“points”必须是至少两个测试点名称的数组").arg(where));
            PlanBalance group;
            for (const QJsonValue &name : names.toArray()) {
                const QString text = name.isString() ? name.toString() : QString();
                // Names are matched exactly against the points already read. Their uniqueness,
                // checked in plan(), is what makes the first match the only one.
                const auto found = std::find_if(points.begin(), points.end(),
                                                [&](const PlanPoint &p) { return p.name == text; });
                // The type is tested again here because a non-string was turned into an empty text
                // above; without the test the message could not tell the two cases apart.
                if (!name.isString() || found == points.end())
                    return fail(Code::BadBalance, QString(),
                                PlanFile::tr("“%1”中的“%2”不是计划的测试点")
                                        .arg(where, name.isString() ? text.left(MaxPointNameLength)
                                                                    : PlanFile::tr("（不是文本）")));
                // Only a repeat within one group is refused; the same point may belong to several
                // groups.
                if (group.names.contains(text))
                    return fail(Code::BadBalance, QString(), PlanFile::tr("“%1”中“%2”出现了两次").arg(where, text));
                group.names << text;
                // Stored as an index into the plan's points, beside the name, so the order of the
                // points must not change after this.
                group.points.push_back(int(found - points.begin()));
            }
            const QJsonValue max = object.value(QStringLiteral("max_percent"));
            // A value that is not a number reads as 0 here; the test below refuses it for its
            // type, and refuses a real 0 as well.
            group.maxPercent = max.toDouble();
            if (!max.isDouble() || !std::isfinite(group.maxPercent) || !(group.maxPercent > 0.0) || group.maxPercent > 100.0)
                return fail(Code::BadBalance, QString(),
                            PlanFile::tr("“%1”的“max_percent”必须是大于 0、不超过 100 的数值").arg(where));
            out.push_back(group);
        }
        return true;
    }

    // The order matters in several places: the duplicate scan needs a document that parsed, the
    // decision rule needs the accuracy, the points need the plan's "spc", and the balance groups
    // need the points.
    bool plan(const QByteArray &bytes, TestPlan &out)
    {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return fail(Code::NotJson, QString(),
                        PlanFile::tr("不是 JSON：%1（第 %2 个字节）").arg(parseError.errorString()).arg(parseError.offset));
        if (!document.isObject())
            return fail(Code::NotAnObject, QString(), PlanFile::tr("计划必须是 JSON 对象"));
        // The scan works on the raw bytes because the parsed object holds one value per key, so a
        // repeat can no longer be seen in it.
        if (const QString twice = duplicateKey(bytes); !twice.isNull())
            return fail(Code::DuplicateKey, QString(), PlanFile::tr("键“%1”在同一个对象中出现了两次").arg(twice));
        const QJsonObject object = document.object();
        if (!onlyKnownKeys(object,
                           {QStringLiteral("name"), QStringLiteral("id_pattern"), QStringLiteral("capture"),
                            QStringLiteral("temperature"), QStringLiteral("accuracy"), QStringLiteral("decision_rule"),
                            QStringLiteral("spc"), QStringLiteral("points"), QStringLiteral("balance")},
                           QString(), QString()))
            return false;
        if (!text(object, QStringLiteral("name"), MaxPlanNameLength, QString(), out.name)
            || !text(object, QStringLiteral("id_pattern"), MaxPatternLength, QString(), out.idPattern, false))
            return false;
        // Anchored, so the whole part id must match and not just a piece of it: the pattern "M\d+"
        // takes "M12" but not "XM12" or "M12-B".
        out.idExpression = QRegularExpression(QRegularExpression::anchoredPattern(out.idPattern));
        if (!out.idExpression.isValid())
            return fail(Code::BadPattern, QString(),
                        PlanFile::tr("“id_pattern”不是有效的正则表达式：%1（第 %2 个字符）")
                                .arg(out.idExpression.errorString())
                                .arg(out.idExpression.patternErrorOffset()));
        if (object.contains(QStringLiteral("capture")) && !capture(object.value(QStringLiteral("capture")), out.capture))
            return false;
        if (object.contains(QStringLiteral("temperature"))) {
            // Filled apart and assigned only after it has been read without error; without the
            // section the plan's temperature stays as it was.
            PlanTemperature temperature;
            if (!this->temperature(object.value(QStringLiteral("temperature")), temperature))
                return false;
            out.temperature = temperature;
        }
        if (object.contains(QStringLiteral("accuracy")) && !accuracy(object.value(QStringLiteral("accuracy")), out.accuracy))
            return false;
        if (object.contains(QStringLiteral("decision_rule"))) {
            const QJsonValue rule = object.value(QStringLiteral("decision_rule"));
            if (!rule.isString())
                return fail(Code::WrongType, QString(), PlanFile::tr("“%1”必须是文本").arg(QStringLiteral("decision_rule")));
            if (!judgement::decisionRuleFromWord(rule.toString(), out.decisionRule))
                return fail(Code::BadRule, QString(),
                            PlanFile::tr("未知的判定规则“%1”（simple、guarded 或 non-binary）")
                                    .arg(rule.toString().left(MaxPointNameLength)));
            // A rule that works with the uncertainty could not be applied without an accuracy.
            // This test relies on "accuracy" having been read just above.
            if (judgement::needsUncertainty(out.decisionRule) && !out.accuracy.given())
                return fail(Code::BadRule, QString(),
                            PlanFile::tr("判定规则“%1”需要“accuracy”").arg(rule.toString()));
        }
        if (object.contains(QStringLiteral("spc")) && !spcSettings(object.value(QStringLiteral("spc")), false, QString(), out.spc))
            return false;
        if (!object.contains(QStringLiteral("points")))
            return fail(Code::MissingKey, QString(), PlanFile::tr("缺少“%1”").arg(QStringLiteral("points")));
        if (!object.value(QStringLiteral("points")).isArray())
            return fail(Code::WrongType, QString(), PlanFile::tr("“points”必须是数组"));
        const QJsonArray points = object.value(QStringLiteral("points")).toArray();
        if (points.isEmpty())
            return fail(Code::NoPoints, QString(), PlanFile::tr("计划没有测试点"));
        if (points.size() > MaxPoints)
            return fail(Code::TooManyPoints, QString(), PlanFile::tr("测试点多于 %1 个").arg(MaxPoints));
        QSet<QString> names;
        for (int i = 0; i < points.size(); ++i) {
            PlanPoint p;
            if (!point(points.at(i), i, out.spc, p))
                return false;
            // Names must be unique because balance groups refer to points by name, and results and
            // error messages name a point the same way.
            if (names.contains(p.name))
                return fail(Code::DuplicatePoint, p.name, PlanFile::tr("测试点名称重复"));
            names.insert(p.name);
            out.points.push_back(p);
        }
        if (object.contains(QStringLiteral("balance"))
            && !balance(object.value(QStringLiteral("balance")), out.points, out.balance))
            return false;
        return true;
    }
};

} // namespace

// Works on a copy of the settings in use and replaces only what the plan states: a plan with just
// "samples" keeps the current spread and timeout.
inspection::CaptureSettings PlanCapture::over(inspection::CaptureSettings inUse) const
{
    if (samples)
        inUse.samples = *samples;
    if (spreadPercent)
        inUse.spreadPercent = *spreadPercent;
    if (timeoutSeconds)
        inUse.timeoutSeconds = *timeoutSeconds;
    return inUse;
}

bool TestPlan::matchesId(const QString &id) const
{
    // The empty pattern is excluded because a default-constructed plan has an empty expression,
    // which is valid and would match every id. For a plan that was read, the expression is
    // anchored and the whole id has to match.
    return idExpression.isValid() && !idPattern.isEmpty() && idExpression.match(id).hasMatch();
}

QString PlanError::message() const
{
    if (point.isEmpty())
        return PlanFile::tr("%1：%2").arg(file, reason);
    return PlanFile::tr("%1：测试点 %2：%3").arg(file, point, reason);
}

LoadedPlan readPlan(const QByteArray &bytes, const QString &file)
{
    LoadedPlan loaded;
    Reader reader;
    TestPlan plan;
    // Tested before any parsing. loadPlan() reads at most one byte more than the limit, so a
    // larger file arrives here with MaxPlanBytes + 1 bytes and is refused without being read
    // whole.
    if (bytes.size() > MaxPlanBytes) {
        reader.fail(Code::TooLarge, QString(), PlanFile::tr("文件大于 %1 字节").arg(MaxPlanBytes));
    } else if (reader.plan(bytes, plan)) {
        plan.path = file;
        // Taken over the bytes as given, not over the parsed content, so a change of blanks alone
        // gives another hash.
        plan.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        // Copied only after the whole plan was accepted; after a refusal the caller gets a default
        // plan and not a half-read one.
        loaded.plan = plan;
    }
    loaded.error = reader.error;
    // Set after the copy, which would otherwise overwrite it, and also on success; the error code
    // and not the file tells whether reading failed.
    loaded.error.file = file;
    return loaded;
}

} // namespace plans
