#pragma once
// The run rules of a control chart (Western Electric and Nelson), each by its code, the
// number a register carries and its words: one table for the charts that signal them
// (spc/), the results file whose ack rows name them (results/) and everything that shows
// them. The codes are ASCII and the same in every language, like the verdict words.
// QtCore only.

#include <QByteArray>
#include <QString>

#include <optional>

namespace judgement {

enum class RunRule {
    WE1, // one point beyond 3 sigma
    WE2, // 2 of 3 consecutive points beyond 2 sigma on one side
    WE3, // 4 of 5 consecutive points beyond 1 sigma on one side
    WE4, // 8 points in a row on one side of the centre line
    N1,  // one point beyond 3 sigma
    N2,  // 9 points in a row on one side of the centre line
    N3,  // 6 points in a row steadily increasing or decreasing
    N4,  // 14 points in a row alternating up and down
    N5,  // 2 of 3 consecutive points beyond 2 sigma on one side
    N6,  // 4 of 5 consecutive points beyond 1 sigma on one side
    N7,  // 15 points in a row within 1 sigma, either side
    N8,  // 8 points in a row none within 1 sigma, on both sides
    MR,  // a moving range beyond the MR chart's UCL
};

// "WE1" ... "WE4", "N1" ... "N8", "MR": the same in every language.
QByteArray ruleCode(RunRule rule);
// The rule of exactly that code (case and all); none for any other bytes.
std::optional<RunRule> ruleFromCode(const QByteArray &code);
// A small number for a register: WE1-WE4 = 1-4, N1-N8 = 11-18, MR = 20.
int ruleNumber(RunRule rule);
// The rule in words, in the interface language ("8 points in a row on one side of the
// centre line").
QString ruleText(RunRule rule);
// Its source text (context "SpcRule"), for a translator of its own (the report's).
const char *ruleSource(RunRule rule);

} // namespace judgement
