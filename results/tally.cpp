/*
 * Counts the verdicts of points or of parts and words the outcome. add() keeps one number per
 * verdict; the lines, total, judged, passed and yield are summed from those numbers through
 * lineTable() at each call, so they cannot drift apart. The text functions at the end read a Tally
 * through the same table.
 */
#include "results/tally.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace results {

// Both tables are built once and live until the program ends, so callers may keep the reference. A
// verdict belongs in one row of a table at most: total() would count it once for each row that
// lists it.
const std::vector<TallyLineRule> &lineTable(TallyOf of)
{
    static const std::vector<TallyLineRule> points{
            {"PASS", {Verdict::Pass}, true, true},
            // Non-binary statements: a conditional pass has its value inside the limits
            // and counts as passed; a conditional fail does not.
            {"CONDITIONAL-PASS", {Verdict::ConditionalPass}, true, true, false},
            {"CONDITIONAL-FAIL", {Verdict::ConditionalFailLow, Verdict::ConditionalFailHigh}, true, false, false},
            {"FAIL", {Verdict::FailLow, Verdict::FailHigh}, true, false},
            {"UNSTABLE", {Verdict::Unstable}, true, false},
            {"NONE", {Verdict::NotJudged}, false, false},
    };
    static const std::vector<TallyLineRule> parts{
            {"PASS", {Verdict::Pass}, true, true},
            {"FAIL", {Verdict::Fail}, true, false},
            {"INCOMPLETE", {Verdict::Incomplete}, false, false},
    };
    return of == TallyOf::Points ? points : parts;
}

Tally::Tally(TallyOf of)
    : kind(of)
{
}

bool Tally::add(Verdict verdict)
{
    for (const TallyLineRule &rule : lineTable(kind)) {
        if (std::find(rule.verdicts.begin(), rule.verdicts.end(), verdict) != rule.verdicts.end()) {
            // The enum's value is the slot, so a verdict listed in a table needs a value from 0 to
            // 15.
            ++verdicts[std::size_t(verdict)];
            return true;
        }
    }
    return false;
}

std::int64_t Tally::count(Verdict verdict) const
{
    return verdicts[std::size_t(verdict)];
}

// With FailLow counted twice and FailHigh once, the line FAIL gives 3.
std::int64_t Tally::line(const QByteArray &word) const
{
    for (const TallyLineRule &rule : lineTable(kind)) {
        if (rule.word != word)
            continue;
        std::int64_t n = 0;
        for (Verdict v : rule.verdicts)
            n += count(v);
        return n;
    }
    return 0;
}

std::int64_t Tally::total() const
{
    std::int64_t n = 0;
    for (const TallyLineRule &rule : lineTable(kind))
        n += line(rule.word);
    return n;
}

// Points with PASS 2, FAIL 1, UNSTABLE 1 and NONE 3 have a total of 7 but 4 judged; 2 passed, so
// the yield is 50 %.
std::int64_t Tally::judged() const
{
    std::int64_t n = 0;
    for (const TallyLineRule &rule : lineTable(kind))
        n += rule.judged ? line(rule.word) : 0;
    return n;
}

std::int64_t Tally::passed() const
{
    std::int64_t n = 0;
    for (const TallyLineRule &rule : lineTable(kind))
        n += rule.passed ? line(rule.word) : 0;
    return n;
}

double Tally::yieldPercent() const
{
    const std::int64_t of = judged();
    // NaN rather than 0, since a yield of 0 % would say that everything judged had failed;
    // yieldText() turns it into a dash.
    return of > 0 ? 100.0 * double(passed()) / double(of) : std::numeric_limits<double>::quiet_NaN();
}

QString yieldName(TallyOf of)
{
    return of == TallyOf::Points ? QCoreApplication::translate("Tally", "测试点合格率")
                                 : QCoreApplication::translate("Tally", "零件合格率");
}

QString yieldText(const Tally &tally)
{
    const double percent = tally.yieldPercent();
    return std::isfinite(percent) ? QString::number(percent, 'f', 1) + QStringLiteral(" %") : QString(QChar(0x2014));
}

QString lineCaption(const TallyLineRule &line)
{
    return line.word == "NONE" ? QCoreApplication::translate("Tally", "未判定") : QString::fromLatin1(line.word);
}

bool lineShown(const TallyLineRule &line, const Tally &tally)
{
    return line.shownWhenEmpty || tally.line(line.word) > 0;
}

QString tallyText(const Tally &tally)
{
    QStringList lines;
    for (const TallyLineRule &rule : lineTable(tally.of()))
        if (lineShown(rule, tally))
            lines << QStringLiteral("%1 %2").arg(lineCaption(rule)).arg(tally.line(rule.word));
    const QString counted = tally.of() == TallyOf::Points ? QCoreApplication::translate("Tally", "测试点 %1")
                                                          : QCoreApplication::translate("Tally", "零件 %1");
    // One arg() call fills all four markers in a single pass, so a percent sign inside an inserted
    // text, such as the yield's, is not taken for a marker.
    return QCoreApplication::translate("Tally", "%1：%2；%3 %4")
            .arg(counted.arg(tally.total()), lines.join(QCoreApplication::translate("Tally", "，")),
                 yieldName(tally.of()), yieldText(tally));
}

} // namespace results
