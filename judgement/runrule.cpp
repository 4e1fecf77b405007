/*
 * Looks up a run rule's code, register number and wording in one constant table. Lookups by rule
 * go through rowOf, while ruleFromCode searches the same rows by code, so a code and its rule
 * convert back and forth without a second list.
 */
#include "judgement/runrule.h"

#include <QCoreApplication>

namespace judgement {
namespace {

struct RuleRow {
    RunRule rule;
    const char *code;
    int number;
    const char *text;
};

// Each RunRule needs a row here, with its own code and number. The macro leaves the text as it is
// and only marks it for translation, so its context must stay the one ruleText passes.
const RuleRow Rules[] = {
    {RunRule::WE1, "WE1", 1, QT_TRANSLATE_NOOP("SpcRule", "1 个点超出 3σ")},
    {RunRule::WE2, "WE2", 2, QT_TRANSLATE_NOOP("SpcRule", "连续 3 个点中有 2 个在同一侧超出 2σ")},
    {RunRule::WE3, "WE3", 3, QT_TRANSLATE_NOOP("SpcRule", "连续 5 个点中有 4 个在同一侧超出 1σ")},
    {RunRule::WE4, "WE4", 4, QT_TRANSLATE_NOOP("SpcRule", "连续 8 个点在中心线同一侧")},
    {RunRule::N1, "N1", 11, QT_TRANSLATE_NOOP("SpcRule", "1 个点超出 3σ")},
    {RunRule::N2, "N2", 12, QT_TRANSLATE_NOOP("SpcRule", "连续 9 个点在中心线同一侧")},
    {RunRule::N3, "N3", 13, QT_TRANSLATE_NOOP("SpcRule", "连续 6 个点持续上升或下降")},
    {RunRule::N4, "N4", 14, QT_TRANSLATE_NOOP("SpcRule", "连续 14 个点交替上下")},
    {RunRule::N5, "N5", 15, QT_TRANSLATE_NOOP("SpcRule", "连续 3 个点中有 2 个在同一侧超出 2σ")},
    {RunRule::N6, "N6", 16, QT_TRANSLATE_NOOP("SpcRule", "连续 5 个点中有 4 个在同一侧超出 1σ")},
    {RunRule::N7, "N7", 17, QT_TRANSLATE_NOOP("SpcRule", "连续 15 个点都在 1σ 以内")},
    {RunRule::N8, "N8", 18, QT_TRANSLATE_NOOP("SpcRule", "连续 8 个点都在 1σ 以外，且两侧都有")},
    {RunRule::MR, "MR", 20, QT_TRANSLATE_NOOP("SpcRule", "移动极差超出其上控制限")},
};

const RuleRow &rowOf(RunRule rule)
{
    for (const RuleRow &row : Rules)
        if (row.rule == rule)
            return row;
    // Reached only by a rule without a row, which would then be shown as WE1.
    return Rules[0];
}

} // namespace

QByteArray ruleCode(RunRule rule)
{
    return QByteArray(rowOf(rule).code);
}

std::optional<RunRule> ruleFromCode(const QByteArray &code)
{
    for (const RuleRow &row : Rules)
        if (code == QByteArray(row.code))
            return row.rule;
    return std::nullopt;
}

int ruleNumber(RunRule rule)
{
    return rowOf(rule).number;
}

QString ruleText(RunRule rule)
{
    // Qt returns the source text itself when no installed translator has an entry for it.
    return QCoreApplication::translate("SpcRule", rowOf(rule).text);
}

const char *ruleSource(RunRule rule)
{
    return rowOf(rule).text;
}

} // namespace judgement
