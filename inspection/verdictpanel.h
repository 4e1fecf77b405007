#pragma once
// What the inspection window shows of the part in front of the operator, read from two
// metres: the verdict panel (verdictPanel: a coloured frame, the verdict's word large in
// verdictLabel, the part and its value below in verdictDetailLabel), and beside it the
// tally of the window's run (tallyBox: results, PASS, FAIL, UNSTABLE, not judged and
// the yield).

#include "inspection/capturerule.h"
#include "plan/partsequence.h"

#include <QFrame>
#include <optional>
#include <QGroupBox>

class QLabel;

class VerdictPanel : public QFrame
{
    Q_OBJECT

public:
    explicit VerdictPanel(QWidget *parent = nullptr);

    // A result: its word on its colour (green PASS, red FAIL-LO/FAIL-HI, amber
    // UNSTABLE, grey NOT JUDGED), `dut` and `value` below.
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

class TallyBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit TallyBox(QWidget *parent = nullptr);

    // One result without a plan, counted by its verdict (under a plan the parts are
    // counted, not their points).
    void count(inspection::Verdict verdict);
    // One part ended under a plan: counted with the judged results.
    void countPart(plans::PartVerdict verdict);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showCounts();

    enum Tallied { Results, Pass, Fail, Unstable, NotJudged, Yield, TallyCount };
    QLabel *captions[TallyCount] = {};
    QLabel *values[TallyCount] = {};
    // This run of the window: results, and of them PASS, FAIL-LO or FAIL-HI, UNSTABLE,
    // not judged.
    int results = 0;
    int pass = 0;
    int fail = 0;
    int unstable = 0;
    int notJudged = 0;
    int incomplete = 0; // parts under a plan, counted with the judged results
};
