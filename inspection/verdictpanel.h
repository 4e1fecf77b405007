#pragma once
// What the inspection window shows of the part in front of the operator, read from two
// metres: the verdict panel (verdictPanel: a coloured frame, the verdict's word large in
// verdictLabel, the part and its value below in verdictDetailLabel), and beside it the
// tally of the window's run (tallyBox: results, PASS, CONDITIONAL, FAIL, UNSTABLE, not
// judged and the yield).

#include "inspection/capturerule.h"
#include "plan/partsequence.h"
#include "results/tally.h"

#include <QFrame>
#include <optional>
#include <QGroupBox>

#include <vector>

class QLabel;

class VerdictPanel : public QFrame
{
    Q_OBJECT

public:
    explicit VerdictPanel(QWidget *parent = nullptr);

    // A result: its word on its colour (green PASS, yellow-green CONDITIONAL-PASS, orange
    // CONDITIONAL-FAIL-LO/-HI, red FAIL-LO/FAIL-HI, amber UNSTABLE, grey NOT JUDGED),
    // `dut` and `value` below.
    void showVerdict(inspection::Verdict verdict, const QString &dut, const QString &value);
    // A part armed and waiting for its result: its id large on grey, `detail` below.
    void showPart(const QString &id, const QString &detail);
    // The end of a part tested under a plan: PASS, FAIL or INCOMPLETE, and how many of
    // its points passed.
    void showPartVerdict(const plans::PartResult &ended);

protected:
    void changeEvent(QEvent *event) override;

private:
    void setColours(const char *background, const char *text);

    QLabel *verdictLabel = nullptr;
    QLabel *detailLabel = nullptr;
    // The part verdict shown, worded again after a language change (the other texts
    // are the window's, which shows them again itself).
    std::optional<plans::PartResult> partShown;
};

// The tally of the window's run, by the one tally rule (results/tally.h): the points
// (every captured result, with or without a plan) and, under a plan, the parts, in two
// columns; a line per verdict, the total above, each yield named below. Its values are
// named tally<Line> for the points (tallyResults, tallyPass, tallyFail, tallyUnstable,
// tallyNotJudged, tallyYield) and tallyPart<Line> for the parts (tallyParts,
// tallyPartPass, tallyPartFail, tallyPartIncomplete, tallyPartYield).
class TallyBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit TallyBox(QWidget *parent = nullptr);

    // One point's result, counted by its verdict.
    void count(inspection::Verdict verdict);
    // One part ended under a plan.
    void countPart(plans::PartVerdict verdict);
    // The parts column, shown while a plan is chosen (and once a part was counted).
    void showParts(bool shown);

    const results::Tally &points() const { return pointTally; }
    const results::Tally &parts() const { return partTally; }

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Row {
        QByteArray word; // the line's word; empty for the total
        QLabel *caption = nullptr;
        QLabel *points = nullptr; // nullptr when the points have no such line
        QLabel *parts = nullptr;
    };

    void retranslate();
    void showCounts();

    results::Tally pointTally{results::TallyOf::Points};
    results::Tally partTally{results::TallyOf::Parts};
    bool partsShown = false;
    QLabel *pointsHeader = nullptr;
    QLabel *partsHeader = nullptr;
    std::vector<Row> rows; // the total, then the union of both tables' lines
    QLabel *pointYieldCaption = nullptr;
    QLabel *pointYield = nullptr;
    QLabel *partYieldCaption = nullptr;
    QLabel *partYield = nullptr;
};
