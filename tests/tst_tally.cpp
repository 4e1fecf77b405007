// The one tally rule (results/tally.h): points and parts apart, a line per verdict, the
// lines adding up, the yield PASS over the judged, named for what it counts.

#include "results/tally.h"

#include <QtTest>

#include <cmath>

using results::Tally;
using results::TallyOf;
using results::Verdict;

class TestTally : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void text();
};

void TestTally::lines_data()
{
    QTest::addColumn<int>("of"); // 0 points, 1 parts
    QTest::addColumn<QList<int>>("verdicts");
    QTest::addColumn<QStringList>("expected"); // "WORD count" per line, then total, judged, yield
    const auto v = [](std::initializer_list<Verdict> list) {
        QList<int> out;
        for (Verdict x : list)
            out << int(x);
        return out;
    };
    // 2 PASS of 2 + 1 + 1 judged (FAIL-LO and FAIL-HI in one FAIL line; UNSTABLE judged,
    // not passed); NONE counted, not judged: 2 / 4 = 50.0 %.
    QTest::newRow("points: every line")
            << 0
            << v({Verdict::Pass, Verdict::FailLow, Verdict::Pass, Verdict::FailHigh, Verdict::Unstable, Verdict::NotJudged})
            << QStringList{"PASS 2", "CONDITIONAL-PASS 0", "CONDITIONAL-FAIL 0", "FAIL 2", "UNSTABLE 1", "NONE 1",
                           "total 6", "judged 5", "40.0 %"};
    // Non-binary statements: a conditional pass is passed (its value is inside), a
    // conditional fail (-LO and -HI in one line) is judged and not passed: 2 / 5 = 40.0 %.
    QTest::newRow("points: the conditional lines")
            << 0
            << v({Verdict::Pass, Verdict::ConditionalPass, Verdict::ConditionalFailHigh, Verdict::ConditionalFailLow,
                  Verdict::FailLow})
            << QStringList{"PASS 1", "CONDITIONAL-PASS 1", "CONDITIONAL-FAIL 2", "FAIL 1", "UNSTABLE 0", "NONE 0",
                           "total 5", "judged 5", "40.0 %"};
    // The reported fault: nine parts of ten in the lines and INCOMPLETE counted as judged.
    // 1 PASS, 2 FAIL, 7 INCOMPLETE: 10 in the lines, 1 / 3 judged = 33.3 %.
    QTest::newRow("parts: INCOMPLETE has its line, not judged")
            << 1
            << v({Verdict::Pass, Verdict::Fail, Verdict::Fail, Verdict::Incomplete, Verdict::Incomplete,
                  Verdict::Incomplete, Verdict::Incomplete, Verdict::Incomplete, Verdict::Incomplete, Verdict::Incomplete})
            << QStringList{"PASS 1", "FAIL 2", "INCOMPLETE 7", "total 10", "judged 3", "33.3 %"};
    // A part's verdict is no point's, and the other way round: refused, not counted.
    QTest::newRow("points refuse parts' verdicts") << 0 << v({Verdict::Pass, Verdict::Fail, Verdict::Incomplete})
                                                   << QStringList{"PASS 1", "CONDITIONAL-PASS 0", "CONDITIONAL-FAIL 0",
                                                                  "FAIL 0", "UNSTABLE 0", "NONE 0", "total 1",
                                                                  "judged 1", "100.0 %"};
    QTest::newRow("parts refuse points' verdicts")
            << 1 << v({Verdict::FailLow, Verdict::Unstable, Verdict::NotJudged, Verdict::Fail})
            << QStringList{"PASS 0", "FAIL 1", "INCOMPLETE 0", "total 1", "judged 1", "0.0 %"};
    QTest::newRow("nothing judged: no yield") << 1 << v({Verdict::Incomplete})
                                              << QStringList{"PASS 0", "FAIL 0", "INCOMPLETE 1", "total 1", "judged 0", "—"};
}

void TestTally::lines()
{
    QFETCH(int, of);
    QFETCH(QList<int>, verdicts);
    QFETCH(QStringList, expected);
    Tally tally(of == 0 ? TallyOf::Points : TallyOf::Parts);
    for (int verdict : verdicts)
        tally.add(Verdict(verdict));
    QStringList got;
    std::int64_t sum = 0;
    for (const results::TallyLineRule &rule : results::lineTable(tally.of())) {
        got << QStringLiteral("%1 %2").arg(QString::fromLatin1(rule.word)).arg(tally.line(rule.word));
        sum += tally.line(rule.word);
    }
    got << QStringLiteral("total %1").arg(tally.total()) << QStringLiteral("judged %1").arg(tally.judged())
        << results::yieldText(tally);
    QCOMPARE(got, expected);
    QCOMPARE(sum, tally.total()); // the lines add up
}

void TestTally::text()
{
    Tally points(TallyOf::Points);
    for (Verdict v : {Verdict::Pass, Verdict::Pass, Verdict::FailHigh})
        points.add(v);
    QCOMPARE(points.count(Verdict::FailHigh), std::int64_t(1));
    QCOMPARE(points.count(Verdict::FailLow), std::int64_t(0));
    // Chinese, the source language: 2 of 3 judged.
    QCOMPARE(results::tallyText(points),
             QStringLiteral("测试点 3：PASS 2，FAIL 1，UNSTABLE 0，未判定 0；测试点合格率 66.7 %"));
    Tally parts(TallyOf::Parts);
    parts.add(Verdict::Incomplete);
    QCOMPARE(results::tallyText(parts), QStringLiteral("零件 1：PASS 0，FAIL 0，INCOMPLETE 1；零件合格率 —"));
    // The conditional lines are named once they count something: 3 of 4 passed.
    points.add(Verdict::ConditionalPass);
    QCOMPARE(results::tallyText(points),
             QStringLiteral("测试点 4：PASS 2，CONDITIONAL-PASS 1，FAIL 1，UNSTABLE 0，未判定 0；测试点合格率 75.0 %"));
}

QTEST_GUILESS_MAIN(TestTally)
#include "tst_tally.moc"
