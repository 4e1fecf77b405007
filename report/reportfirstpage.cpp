// The first page of the report: the header lines (dates, programs, instrument, file, its
// SHA-256 and chain head), the limits and rules, and the summary with its histogram, or
// for a file of a test plan the tallies, a row of figures per point and a histogram each.

#include "report/reportpainter.h"

#include "trend/trendstats.h"
#include "base/programinfo.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace report {

using namespace page;

// Names the rules that at least one point row was judged under, in a fixed order, and ends with
// the sentence that holds for all of them. A file without point rows gets that sentence alone.
QString ReportPainter::decisionRuleText() const
{
    const QString always = tx(QT_TRANSLATE_NOOP("Report", "落在限值上的值为合格（PASS）；OL 为 FAIL-HI；UNSTABLE 从不合格。"));
    // Files written before the decision rules knew only simple acceptance, stated so.
    if (file.format < 3)
        return always;
    QStringList rules;
    for (judgement::DecisionRule rule :
         {judgement::DecisionRule::Simple, judgement::DecisionRule::Guarded, judgement::DecisionRule::NonBinary}) {
        // Part rows are passed over, so a rule found only on them is not listed.
        const bool used = std::any_of(file.results.cbegin(), file.results.cend(), [rule](const Result &r) {
            return r.kind == results::Kind::Point && r.decisionRule == rule;
        });
        if (!used)
            continue;
        // Example with a high limit of 12.4, U of 0.2 and a value of 12.3: simple passes it,
        // guarded fails it because it lies above 12.2, and non-binary calls it CONDITIONAL-PASS
        // because 12.1 to 12.5 straddles the limit.
        switch (rule) {
        case judgement::DecisionRule::Simple:
            rules << tx(QT_TRANSLATE_NOOP("Report", "simple（简单接受）：只比较测量值与限值，U 只作说明"));
            break;
        case judgement::DecisionRule::Guarded:
            rules << tx(QT_TRANSLATE_NOOP("Report", "guarded（保护带接受）：只有在限值各向内收窄 U 的范围内为 PASS，"
                                                    "其余为 FAIL-LO 或 FAIL-HI"));
            break;
        case judgement::DecisionRule::NonBinary:
            rules << tx(QT_TRANSLATE_NOOP("Report", "non-binary（非二元）：R ± U 全在限值内为 PASS、全在限值外为 FAIL-LO "
                                                    "或 FAIL-HI，跨过限值为 CONDITIONAL-PASS、CONDITIONAL-FAIL-LO 或 "
                                                    "CONDITIONAL-FAIL-HI"));
            break;
        }
    }
    rules << always;
    return rules.join(QStringLiteral("; "));
}

// Gives one of three texts: no limits, the single pair, or the list of the pairs used when they
// changed during the run.
QString ReportPainter::limitsText() const
{
    const auto pair = [this](double low, double high) { return limitsPairText(low, high, summary.resolution); };
    if (!summary.limitsChanged) {
        // Both must be missing for this text; a single limit is still a limit and goes to the pair
        // text.
        if (std::isnan(summary.lowOhms) && std::isnan(summary.highOhms))
            return tx(QT_TRANSLATE_NOOP("Report", "无（不判定）"));
        return pair(summary.lowOhms, summary.highOhms);
    }
    // The pairs are compared as text, so two that print alike at the file's resolution show once.
    // A row without limits yields an empty text, which is not meant to appear in the list.
    const QStringList all = distinct(file.results, [&](const Result &r) {
        return std::isnan(r.lowOhms) && std::isnan(r.highOhms) ? QString() : pair(r.lowOhms, r.highOhms);
    });
    return tx(QT_TRANSLATE_NOOP("Report", "运行中更改过：%1（Cp、Cpk、Pp 和 Ppk 不计算）")).arg(all.join(QStringLiteral("; ")));
}

// `y` is the cursor down the page in millimetres. Each helper draws at it and returns the position
// below, so the order of the calls is the order on the page, and a line that is skipped leaves no
// gap. Whatever space is left at the end goes to the histograms.
void ReportPainter::firstPage()
{
    const QVector<Result> &results = file.results;
    p.setFont(font(18, true));
    p.drawText(mmRect(Margin, Margin, ContentWidth, 10), Qt::AlignLeft | Qt::AlignVCenter, title);
    double y = Margin + 12;

    // The time stays the text that was recorded; only the T between date and time is replaced, and
    // no time zone is converted.
    const auto shownTime = [](const QString &time) { return QString(time).replace(QLatin1Char('T'), QLatin1Char(' ')); };
    // The first and last rows in file order, without sorting by time.
    const QString dates = results.isEmpty() ? QStringLiteral("—")
                                            : shownTime(results.first().time) + QStringLiteral(" – ")
                                                      + shownTime(results.last().time);
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "日期")), dates);
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "报告程序")), program::nameAndVersion());
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "记录程序")),
             orDash(distinct(results, [](const Result &r) { return r.program; }).join(QStringLiteral(", "))));
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "操作员")),
             orDash(distinct(results, [](const Result &r) { return r.operatorName; }).join(QStringLiteral(", "))));
    // The lots or work orders recorded at capture time, when any was.
    const QStringList lots = distinct(results, [](const Result &r) { return r.lot; });
    if (!lots.isEmpty())
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "批号/工单")), lots.join(QStringLiteral(", ")));
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "仪器")),
             orDash(distinct(results, [](const Result &r) { return r.instrument; }).join(QStringLiteral(", "))));
    const QString name = QFileInfo(file.path).fileName();
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "结果文件")), name);
    // As sha256sum prints it, so that `sha256sum -c` can check it: on one line, in a
    // fixed-width font small enough for the 64 digits and the name.
    p.setFont(font(9, true));
    p.drawText(mmRect(Margin, y, LabelWidth, 5), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SHA-256"));
    QFont fixedWidth = fixedWidthFont(6.5);
    p.setFont(fixedWidth);
    // Two spaces separate digest and name, as the checking tool expects. The name comes without
    // its folder, so the check is run from where the file lies.
    const QString sum = QString::fromLatin1(file.sha256) + QStringLiteral("  ") + name;
    // A long file name makes the font smaller rather than cutting the line.
    const double room = (ContentWidth - LabelWidth) * Mm;
    // Both widths are in painter units, hence the factor Mm in `room`; measuring on the painter's
    // device keeps them comparable.
    const double wide = QFontMetricsF(fixedWidth, p.device()).horizontalAdvance(sum);
    if (wide > room) {
        fixedWidth.setPointSizeF(std::max(3.0, 6.5 * room / wide * 0.98));
        p.setFont(fixedWidth);
    }
    p.drawText(mmRect(Margin + LabelWidth, y, ContentWidth - LabelWidth, 5), Qt::AlignLeft | Qt::AlignVCenter, sum);
    y += 5.8;
    // The chain head: the last row's chain, which pins down every row of the file (see
    // results/resultsformat.h); in full, in the same fixed-width font.
    p.setFont(font(9, true));
    p.drawText(mmRect(Margin, y, LabelWidth, 5), Qt::AlignLeft | Qt::AlignVCenter,
               tx(QT_TRANSLATE_NOOP("Report", "链头")));
    // Format 1 has no chain to show, so the line says so and is not left blank.
    if (file.format == 1) {
        p.setFont(font(9));
        p.drawText(mmRect(Margin + LabelWidth, y, ContentWidth - LabelWidth, 5), Qt::AlignLeft | Qt::AlignVCenter,
                   tx(QT_TRANSLATE_NOOP("Report", "格式 1：行未链接，无法验证")));
    } else {
        // Set back to full size, since a long file name may have shrunk this font above and the
        // chain head does not depend on the name.
        fixedWidth.setPointSizeF(6.5);
        p.setFont(fixedWidth);
        p.drawText(mmRect(Margin + LabelWidth, y, ContentWidth - LabelWidth, 5), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(file.chainHead));
    }
    y += 5.8;

    y = section(y, tx(QT_TRANSLATE_NOOP("Report", "限值与规则")));
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "限值")), limitsText());
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "判定规则")), decisionRuleText());
    // The accuracy the uncertainties rest on, and how U is made (format 3).
    const QStringList accuracies = distinct(results, [](const Result &r) { return r.accuracy.text(); });
    // Files whose rows give no accuracy get no line. As an example of the rule in the text, an
    // accuracy of ±0.03 mΩ taken alone gives 0.03 / √3 = 0.0173 mΩ, and doubled for k=2 a U of
    // 0.035 mΩ.
    if (!accuracies.isEmpty())
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "准确度")),
                 tx(QT_TRANSLATE_NOOP("Report", "±(%1)（读数的百分比 + 末位字数）；每个结果的扩展不确定度 U（k=2）按 GUM："
                                                "准确度作矩形分布 /√3，采集窗口的标准差 /√N，引线归零与温度计的不确定度"
                                                "经换算传递，方和根")).arg(accuracies.join(QStringLiteral(", "))));
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "采集规则")),
             tx(QT_TRANSLATE_NOOP("Report",
                                  "读数有效且不是 OL（探针接触）；最近 N 个读数都在其平均值的给定百分比范围内时，"
                                  "取这 N 个读数的平均值；每次接触只采集一次（OL 表示探针抬起）；"
                                  "接触超时仍不稳定时记为 UNSTABLE。")));
    // A count of 0 is taken as not recorded and gives an empty text. If no row has a count, the
    // line shows a dash, so unlike the optional lines it is printed in every case.
    const QStringList counts = distinct(results, [](const Result &r) {
        return r.samples > 0 ? QString::number(r.samples) : QString();
    });
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "采集设置")),
             tx(QT_TRANSLATE_NOOP("Report", "N = %1（范围百分比和超时不记录在结果文件中）"))
                     .arg(orDash(counts.join(QStringLiteral(", ")))));
    // A zero of exactly 0 changes nothing and is treated like a missing one.
    const QStringList zeros = distinct(results, [this](const Result &r) {
        return std::isnan(r.zeroOhms) || r.zeroOhms == 0 ? QString() : ohms(r.zeroOhms, trend::figureLastDigit(r.zeroOhms, summary.resolution));
    });
    // Under a plan each point has its own zero, in the points' table below.
    if (!zeros.isEmpty() && parts.points.isEmpty())
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "引线归零")), zeros.join(QStringLiteral(", ")));
    // A correction is shown only when coefficient, temperature and reference are all there; the
    // form with k needs the coefficient as well. Rows with the same printed setting share one
    // entry.
    const QStringList temperatures = distinct(results, [this](const Result &r) {
        if (std::isnan(r.alphaPerC) || std::isnan(r.temperatureC) || std::isnan(r.referenceC))
            return QString();
        // The k form goes first when k is recorded. With k = 234.5, a reading at 25 °C referred to
        // 20 °C is multiplied by 254.5 / 259.5 = 0.981.
        if (!std::isnan(r.referralK))
            return tx(QT_TRANSLATE_NOOP("Report", "k = %1 °C，%2 °C 折算到 %3 °C：R × (k + %3) / (k + %2)"))
                    .arg(QString::number(r.referralK, 'f', 1), QString::number(r.temperatureC, 'f', 1),
                         QString::number(r.referenceC, 'f', 1));
        return tx(QT_TRANSLATE_NOOP("Report", "α = %1 /°C，%2 °C 折算到 %3 °C"))
                .arg(QString::number(r.alphaPerC, 'g', 6), QString::number(r.temperatureC, 'f', 1),
                     QString::number(r.referenceC, 'f', 1));
    });
    if (!temperatures.isEmpty())
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "温度修正")), temperatures.join(QStringLiteral("; ")));
    // Format 2 referred by 1 / (1 + α₂₀ (T - T_ref)): exact only for a 20 °C reference.
    const bool approximated = std::any_of(results.cbegin(), results.cend(), [this](const Result &r) {
        return results::referredByOldApproximation(r, file.format);
    });
    // The figure in the note, for copper with α = 0.00393 from 25 to 75 °C: the old form divides
    // by 1 - 0.1965 and gives a factor of 1.245, the exact one is 309.5 / 259.5 = 1.193, and the
    // ratio is 1.043.
    if (approximated)
        y = paragraph(y,
                      tx(QT_TRANSLATE_NOOP("Report", "注意：此文件（格式 2）有结果按旧的近似式 R / (1 + α (T - T参考)) "
                                                     "折算到 20 °C 以外的参考温度，α 为 20 °C 时的系数；这只在参考温度为 20 °C "
                                                     "时准确（铜从 25 °C 折算到 75 °C 约高 4.3 %）。判定按写入时的规则复核，"
                                                     "未重新折算。")),
                      8);

    // A single point row with a plan is enough to take this branch, and the rest of the page then
    // belongs to planSummary.
    if (!parts.points.isEmpty()) {
        planSummary(y); // points of different limits are never pooled
        return;
    }
    y = section(y, tx(QT_TRANSLATE_NOOP("Report", "汇总")));
    // The grid reports its number of rows, 5 mm each. Eight rows move the cursor by 41 mm; with
    // the three conditional lines there are ten, and it moves by 51 mm.
    y += summaryGrid(y) * 5 + 1;
    // Left out when the summary counts no parts, so that a file of single results does not show a
    // line of zeros.
    if (summary.parts > 0)
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "零件数")),
                 tx(QT_TRANSLATE_NOOP("Report", "%1 个：PASS %2，FAIL %3，INCOMPLETE %4"))
                         .arg(summary.parts)
                         .arg(summary.partPass)
                         .arg(summary.partFail)
                         .arg(summary.partIncomplete));
    y = paragraph(y,
                  tx(QT_TRANSLATE_NOOP("Report", "结果数 = PASS + FAIL-LO + FAIL-HI + UNSTABLE + 未判定（NONE，无限值）。"
                                                 "合格率 = PASS / 已判定的结果（不含未判定）。统计值取自按规则采集到的 %1 个值"
                                                 "（OL 没有值；UNSTABLE 不是采集到的值）。"))
                          .arg(summary.values),
                  8);
    if (summary.conditionalPass + summary.conditionalFailLow + summary.conditionalFailHigh > 0)
        y = paragraph(y,
                      tx(QT_TRANSLATE_NOOP("Report", "有条件的判定也计入结果数；CONDITIONAL-PASS 的测量值在限值内，计入合格率，"
                                                     "CONDITIONAL-FAIL-LO/-HI 不计入。")),
                      8);

    y = section(y, tx(QT_TRANSLATE_NOOP("Report", "直方图")));
    // The histogram takes what is left down to TableBottom, but not less than 40 mm, below which
    // its labels would crowd the bars.
    histogram(mmRect(Margin, y, ContentWidth, std::max(40.0, TableBottom - y)));
}

// Draws two columns side by side and returns the length of the longer one, which the caller needs
// to place what follows.
int ReportPainter::summaryGrid(double top)
{
    const QString dash = QStringLiteral("—");
    const auto count = [](std::int64_t n) { return QString::number(n); };
    // The first two entries must stay the total and PASS: the conditional lines are inserted right
    // after the second, ahead of the fails.
    QVector<QPair<QString, QString>> left{
        {tx(QT_TRANSLATE_NOOP("Report", "结果数")), count(summary.count)},
        {QStringLiteral("PASS"), count(summary.pass)},
        {QStringLiteral("FAIL-LO"), count(summary.failLow)},
        {QStringLiteral("FAIL-HI"), count(summary.failHigh)},
        {QStringLiteral("UNSTABLE"), count(summary.unstable)},
        {tx(QT_TRANSLATE_NOOP("Report", "未判定")), count(summary.notJudged)},
        {tx(QT_TRANSLATE_NOOP("Report", "合格率")),
         std::isfinite(summary.yieldPercent) ? fixed(summary.yieldPercent, 1) + QStringLiteral(" %") : dash}};
    // The n beside the indices is the number of captured values, which can be smaller than the
    // number of results in the left column.
    const QVector<QPair<QString, QString>> right{
        {tx(QT_TRANSLATE_NOOP("Report", "平均值")), figure(summary.mean)},
        {tx(QT_TRANSLATE_NOOP("Report", "标准差 (n-1)")), figure(summary.standardDeviation)},
        {tx(QT_TRANSLATE_NOOP("Report", "最小值")), ohms(summary.minimum, summary.resolution)},
        {tx(QT_TRANSLATE_NOOP("Report", "最大值")), ohms(summary.maximum, summary.resolution)},
        {QStringLiteral("Cp (n=%1)").arg(summary.values), fixed(summary.cp, 2)},
        {QStringLiteral("Cpk (n=%1)").arg(summary.values), fixed(summary.cpk, 2)},
        {QStringLiteral("Pp (n=%1)").arg(summary.values), fixed(summary.pp, 2)},
        {QStringLiteral("Ppk (n=%1)").arg(summary.values), fixed(summary.ppk, 2)}};
    // The conditional statements of a non-binary rule, counted on their own where there are any.
    if (summary.conditionalPass + summary.conditionalFailLow + summary.conditionalFailHigh > 0)
        left = left.mid(0, 2)
               + QVector<QPair<QString, QString>>{{QStringLiteral("CONDITIONAL-PASS"), count(summary.conditionalPass)},
                                                  {QStringLiteral("CONDITIONAL-FAIL-LO"), count(summary.conditionalFailLow)},
                                                  {QStringLiteral("CONDITIONAL-FAIL-HI"), count(summary.conditionalFailHigh)}}
               + left.mid(2);
    // The second column starts at half the width. A label takes 36 mm and its value the rest less
    // 4 mm, which keeps the columns apart.
    for (int column = 0; column < 2; ++column) {
        const auto &rows = column == 0 ? left : right;
        const double x = Margin + column * ContentWidth / 2;
        for (int i = 0; i < rows.size(); ++i) {
            const double y = top + i * 5;
            p.setFont(font(9, true));
            p.drawText(mmRect(x, y, 36, 5), Qt::AlignLeft | Qt::AlignVCenter, rows[i].first);
            p.setFont(font(9));
            p.drawText(mmRect(x + 36, y, ContentWidth / 2 - 40, 5), Qt::AlignLeft | Qt::AlignVCenter, rows[i].second);
        }
    }
    return int(std::max(left.size(), right.size()));
}

// Fills the rest of the first page for a file with a plan: the tallies, the table of points, a
// note, then histograms. They share one fixed height, so the table is cut to leave room for a row
// of histograms, and the histograms are cut to what then remains.
void ReportPainter::planSummary(double y)
{
    // The one tally rule: points and parts apart, a line per verdict.
    results::Tally points(results::TallyOf::Points);
    results::Tally partTally(results::TallyOf::Parts);
    // Rows that are not part rows go to the points' tally, including any without a plan, so the
    // total can exceed the sum of the table's n.
    for (const Result &r : file.results)
        (r.kind == results::Kind::Part ? partTally : points).add(r.verdict);
    // The tally's own table decides which verdict lines appear and in what order, so this text
    // follows a change made there. Only NONE is put into the report's language; the other words
    // stay as the file has them.
    const auto lines = [this](const results::Tally &tally) {
        QStringList out;
        for (const results::TallyLineRule &rule : results::lineTable(tally.of()))
            if (results::lineShown(rule, tally))
                out << (rule.word == "NONE" ? tx(QT_TRANSLATE_NOOP("Report", "未判定")) : QString::fromLatin1(rule.word))
                            + QLatin1Char(' ') + QString::number(tally.line(rule.word));
        return tx(QT_TRANSLATE_NOOP("Report", "%1 个：%2")).arg(tally.total()).arg(out.join(tx(QT_TRANSLATE_NOOP("Report", "，"))));
    };
    y = section(y, tx(QT_TRANSLATE_NOOP("Report", "汇总")));
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "测试点")),
             lines(points) + tx(QT_TRANSLATE_NOOP("Report", "（FAIL-LO %1，FAIL-HI %2）"))
                                     .arg(points.count(Outcome::FailLow))
                                     .arg(points.count(Outcome::FailHigh)));
    // UNSTABLE counts as judged here: 8 PASS, 1 FAIL and 1 UNSTABLE make 8 of 10. For parts
    // further down, INCOMPLETE stays out of the judged ones.
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "测试点合格率")),
             tx(QT_TRANSLATE_NOOP("Report", "%1（PASS %2 / 已判定 %3：PASS、FAIL、UNSTABLE）"))
                     .arg(results::yieldText(points))
                     .arg(points.passed())
                     .arg(points.judged()));
    if (partTally.total() > 0) { // points without their part rows: no parts to count
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "零件数")), lines(partTally));
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "零件合格率")),
                 tx(QT_TRANSLATE_NOOP("Report", "%1（PASS %2 / 已判定 %3：PASS、FAIL；INCOMPLETE 未判定）"))
                         .arg(results::yieldText(partTally))
                         .arg(partTally.passed())
                         .arg(partTally.judged()));
    }

    // A row per point, over the values it was judged by (after its zero and correction).
    y = section(y, tx(QT_TRANSLATE_NOOP("Report", "每个测试点")));
    // The headers, the widths and the cells of each row are matched by position alone, so a column
    // added or moved must be changed in all three.
    const QString headers[] = {tx(QT_TRANSLATE_NOOP("Report", "测点")), tx(QT_TRANSLATE_NOOP("Report", "限值")),
                               tx(QT_TRANSLATE_NOOP("Report", "引线归零")), QStringLiteral("n"),
                               tx(QT_TRANSLATE_NOOP("Report", "平均值")), QStringLiteral("σ"), QStringLiteral("Cp"),
                               QStringLiteral("Cpk"), QStringLiteral("Pp"), QStringLiteral("Ppk"),
                               tx(QT_TRANSLATE_NOOP("Report", "测试点合格率"))};
    // In millimetres, 174 in all, which has to fit in ContentWidth; widening one column means
    // narrowing another.
    const double widths[] = {15, 43, 16, 7, 19, 16, 10, 10, 10, 10, 18};
    // `row` gets a bare pointer and reads this many cells from it, so each array must hold at
    // least that many or the read runs past its end.
    const int columns = 11;
    const auto row = [&](double top, const QString *cells, bool header) {
        if (header)
            p.fillRect(mmRect(Margin, top, ContentWidth, RowHeight), HeaderFill);
        p.setFont(font(header ? 7 : 8, header)); // eleven headers in the width of the page
        // Taken after the font is set, since header and body differ in size and weight and the
        // shortening depends on both.
        const QFontMetricsF metrics(p.font(), p.device());
        double x = Margin;
        // Only the name in the first column is shortened with dots, as it can be of any length and
        // a plan name may stand before it.
        for (int c = 0; c < columns; ++c) {
            p.drawText(mmRect(x + 1, top, widths[c] - 2, RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       c == 0 ? metrics.elidedText(cells[c], Qt::ElideRight, (widths[c] - 2) * Mm) : cells[c]);
            x += widths[c];
        }
    };
    row(y, headers, true);
    y += RowHeight;
    // With several plans the point name alone would be ambiguous, so the plan's name is put before
    // it in the table and the captions.
    const bool manyPlans = parts.plans.size() > 1;
    // As many rows as leave room for the note and a row of histograms; the parts pages
    // list every point.
    const int fit = std::max(1, int((TableBottom - y - 12 - 30) / RowHeight));
    // When not all points fit, one row is given up for the line that counts the rest: 20 points
    // and room for 11 list 10 and report 10 more. With room for a single row none is listed, and
    // no histogram follows.
    const int listed = parts.points.size() <= fit ? parts.points.size() : fit - 1;
    for (const PointFigures &point : parts.points.mid(0, listed)) {
        const int digit = trend::figureLastDigit(point.mean, point.resolution);
        // Same order as the headers. Changed limits are replaced by words, because the pair kept
        // in the figures is only the latest one.
        const QString cells[] = {manyPlans ? point.plan + QStringLiteral(" · ") + point.point : point.point,
                                 point.limitsChanged ? tx(QT_TRANSLATE_NOOP("Report", "运行中改变"))
                                                     : limitsPairText(point.lowOhms, point.highOhms, point.resolution),
                                 std::isfinite(point.zeroOhms) && point.zeroOhms != 0
                                         ? ohms(point.zeroOhms, trend::figureLastDigit(point.zeroOhms, point.resolution))
                                         : QStringLiteral("—"),
                                 QString::number(point.n), ohms(point.mean, digit),
                                 ohms(point.standardDeviation, trend::figureLastDigit(point.standardDeviation, point.resolution)),
                                 fixed(point.cp, 2), fixed(point.cpk, 2), fixed(point.pp, 2), fixed(point.ppk, 2),
                                 results::yieldText(point.verdicts)};
        row(y, cells, false);
        y += RowHeight;
    }
    if (listed < parts.points.size()) {
        p.setFont(font(8));
        p.drawText(mmRect(Margin + 1, y, ContentWidth - 2, RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   tx(QT_TRANSLATE_NOOP("Report", "其余 %1 个测试点的数值见零件页。")).arg(parts.points.size() - listed));
        y += RowHeight;
    }
    y = paragraph(y + 1,
                  tx(QT_TRANSLATE_NOOP("Report", "Cp、Cpk 取自组内 σ（相邻结果的移动极差），Pp、Ppk 取自每个测试点全部值的"
                                                 "标准差 (n-1)；限值不同的测试点不合并统计。")),
                  8);

    // One histogram per point, two to a row, as many as the page holds.
    const int count = listed;
    // A lone histogram gets the whole width.
    const int across = count > 1 ? 2 : 1;
    double room = TableBottom - y;
    constexpr double Smallest = 30; // mm: a histogram still readable
    constexpr double NoteRoom = 7;  // mm: the line saying how many are not drawn, below them
    // Rounded up, so that five histograms two to a row want three rows.
    const int wanted = (count + across - 1) / across;
    int rows = std::min(std::max(0, int(room / Smallest)), wanted);
    // The room for the note is taken off only if some histograms have to be left out, and the rows
    // are then counted again. Seven points and 95 mm: three rows hold six, so 88 mm remain, two
    // rows of 44 mm are drawn and three points are reported as not drawn.
    if (rows * across < count) {
        room -= NoteRoom;
        rows = std::min(std::max(0, int(room / Smallest)), wanted);
    }
    // Also keeps the division by `rows` below from meeting a zero.
    if (rows == 0)
        return;
    // Capped at 70 mm, so that a single row on an emptier page is not stretched.
    const double height = std::min(room / rows, 70.0);
    const double width = ContentWidth / across;
    for (int i = 0; i < std::min(count, rows * across); ++i) {
        const PointFigures &point = parts.points[i];
        const QRectF area = mmRect(Margin + (i % across) * width, y + (i / across) * height, width, height);
        // When the limits changed, no single pair holds for all the values, so none is passed on
        // and the chart shows no limit lines.
        histogramOf(area, point.values, point.limitsChanged ? trend::NoValue : point.lowOhms,
                    point.limitsChanged ? trend::NoValue : point.highOhms, point.resolution,
                    manyPlans ? point.plan + QStringLiteral(" · ") + point.point : point.point);
    }
    // Placed from the bottom of the page and not from the cursor; NoteRoom kept this strip free.
    if (rows * across < count)
        paragraph(TableBottom - 5, tx(QT_TRANSLATE_NOOP("Report", "其余 %1 个测试点的直方图未画出。"))
                                           .arg(count - rows * across), 8);
}

} // namespace report
