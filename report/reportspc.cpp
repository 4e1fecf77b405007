// The control chart pages of a report: for every point of a test plan in the file with at
// least five results (spc::MinBaseline), its
// individuals and moving-range chart (spcchart/ paints it as the windows do), the figures
// of its limits and baseline, the capability within (Cp, Cpk: sigma from the moving
// range) beside the overall one (Pp, Ppk: the sample standard deviation), and its signals.

#include "report/reportpainter.h"

#include "judgement/capability.h"

#include "spcchart/controlchartpainter.h"
#include "trend/trendstats.h"

#include <QPainter>

#include <cmath>

namespace report {

using namespace page;

std::vector<ReportPainter::PointChart> ReportPainter::pointCharts(const QVector<Result> &results,
                                                                   const QVector<Result> &records)
{
    std::vector<PointChart> charts;
    for (const spc::SeriesKey &key : spc::seriesKeys(results)) {
        if (key.plan.isEmpty())
            continue; // a chart per plan point; single results have a page of their own already
        PointChart chart;
        chart.key = key;
        QVector<spc::Result> series;
        bool first = true, same = true;
        // The baseline rows of the chart, by number: the series starts again after each.
        QVector<qint64> baselines;
        for (const Result &record : records)
            if (spc::startsBaseline(record, key))
                baselines << record.number;
        int nextBaseline = 0;
        for (int i = 0; i < results.size(); ++i) {
            const Result &row = results[i];
            bool restarted = false;
            while (nextBaseline < baselines.size() && baselines[nextBaseline] < row.number) {
                ++nextBaseline;
                restarted = true;
            }
            if (restarted) {
                series.clear();
                chart.rows.clear();
                first = true;
                same = true;
            }
            if (!spc::entersSeries(row, key))
                continue;
            series << spc::Result{row.number, row.dut, results::judgedOhms(row)};
            chart.rows << i;
            if (first) {
                chart.low = row.lowOhms;
                chart.high = row.highOhms;
                first = false;
            } else if (!(row.lowOhms == chart.low && row.highOhms == chart.high)) {
                same = false;
            }
        }
        if (!same)
            chart.low = chart.high = NAN;
        // A chart needs a run of results: a point with fewer than the smallest baseline
        // (a few parts) has no page, so a short file's report stays as it was.
        if (series.size() < spc::MinBaseline)
            continue;
        // The plan's own settings are not in the file: the default baseline and rules.
        chart.chart = spc::evaluate(series, spc::Settings());
        charts.push_back(chart);
    }
    return charts;
}

void ReportPainter::controlChartPage(const PointChart &point)
{
    const spc::Chart &chart = point.chart;
    const spc::Limits &l = chart.limits;
    double y = section(Margin, tx(QT_TRANSLATE_NOOP("Report", "控制图：%1（%2）")).arg(point.key.point, point.key.plan));
    const auto value = [&](double ohms) { return std::isfinite(ohms) ? figure(ohms) : QStringLiteral("—"); };
    const auto index = [](double x) { return std::isfinite(x) ? fixed(x, 2) : QStringLiteral("—"); };

    // Capability over every result of the point, by the judgement library: Cp/Cpk from
    // the within sigma (the moving range), Pp/Ppk from the overall one.
    std::vector<double> values;
    for (const spc::Result &r : chart.results)
        values.push_back(r.value);
    const judgement::Capability capability = judgement::capabilityOf(values, point.low, point.high);
    const int n = int(values.size());

    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "结果")), QString::number(n));
    switch (chart.state) {
    case spc::Chart::State::Collecting:
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "基线")),
                 tx(QT_TRANSLATE_NOOP("Report", "收集中：%1 个结果，需要 %2 个")).arg(n).arg(chart.settings.baseline.count));
        break;
    case spc::Chart::State::NoSpread:
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "基线")),
                 tx(QT_TRANSLATE_NOOP("Report", "前 %1 个结果全都相同：没有 σ，不判定")).arg(l.baselineCount));
        break;
    case spc::Chart::State::Ready: {
        const Result &firstRow = file.results[point.rows.first()];
        const Result &lastRow = file.results[point.rows.at(l.baselineCount - 1)];
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "基线")),
                 tx(QT_TRANSLATE_NOOP("Report", "前 %1 个结果（第 %2 行到第 %3 行），之后不再改变"))
                         .arg(l.baselineCount)
                         .arg(firstRow.number)
                         .arg(lastRow.number));
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "控制限")),
                 tx(QT_TRANSLATE_NOOP("Report", "中心线 %1，UCL %2，LCL %3；σ = MR̄/1.128 = %4"))
                         .arg(value(l.centre), value(l.ucl), value(l.lcl), value(l.sigma)));
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "移动极差")),
                 tx(QT_TRANSLATE_NOOP("Report", "MR̄ %1，UCL %2")).arg(value(l.movingRangeMean), value(l.movingRangeUcl)));
        break;
    }
    }
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "能力")),
             tx(QT_TRANSLATE_NOOP("Report", "Cp %1，Cpk %2（组内 σ %3）；Pp %4，Ppk %5（整体 σ %6）"))
                     .arg(index(capability.cp.value), index(capability.cpk.value), value(capability.sigmaWithin),
                          index(capability.pp.value), index(capability.ppk.value), value(capability.sigmaOverall)));
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "规则")),
             chart.settings.rules == spc::RuleSet::Nelson ? tx(QT_TRANSLATE_NOOP("Report", "Nelson 1-8 和 MR"))
                                                          : tx(QT_TRANSLATE_NOOP("Report", "Western Electric 1-4 和 MR")));

    // The chart.
    const double chartTop = y + 2, chartHeight = 110;
    spcchart::Texts texts;
    texts.baseline = tx(QT_TRANSLATE_NOOP("Report", "基线"));
    texts.collecting = tx(QT_TRANSLATE_NOOP("Report", "基线收集中：%1/%2"));
    texts.noSpread = tx(QT_TRANSLATE_NOOP("Report", "基线的结果全都相同：没有 σ"));
    texts.movingRange = QStringLiteral("MR");
    p.setFont(font(7));
    spcchart::paint(p, mmRect(Margin, chartTop, ContentWidth, chartHeight), chart, texts, 2.6 * Mm);
    y = chartTop + chartHeight + 3;

    // The signals, as many as the page holds.
    y = section(y, tx(QT_TRANSLATE_NOOP("Report", "信号（%1 个）")).arg(chart.signalList.size()));
    if (chart.signalList.isEmpty()) {
        paragraph(y, tx(QT_TRANSLATE_NOOP("Report", "没有规则发出信号。")));
        return;
    }
    p.setFont(font(8));
    const int room = int((TableBottom - y) / 4.2);
    const int shown = chart.signalList.size() > room ? room - 1 : chart.signalList.size();
    for (int i = 0; i < shown; ++i) {
        const spc::Signal &signal = chart.signalList[i];
        QStringList parts = signal.parts;
        parts.removeDuplicates();
        const QString partText = parts.size() > 2 ? parts.first() + QStringLiteral(" … ") + parts.last()
                                                  : parts.join(QStringLiteral(", "));
        p.drawText(mmRect(Margin, y, 14, 4.2), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(spc::ruleCode(signal.rule)));
        p.drawText(mmRect(Margin + 14, y, 22, 4.2), Qt::AlignLeft | Qt::AlignVCenter,
                   tx(QT_TRANSLATE_NOOP("Report", "第 %1 行")).arg(signal.number()));
        p.drawText(mmRect(Margin + 36, y, 44, 4.2), Qt::AlignLeft | Qt::AlignVCenter, partText);
        p.drawText(mmRect(Margin + 80, y, ContentWidth - 80, 4.2), Qt::AlignLeft | Qt::AlignVCenter,
                   tx("SpcRule", spc::ruleSource(signal.rule)));
        y += 4.2;
    }
    if (shown < chart.signalList.size())
        p.drawText(mmRect(Margin, y, ContentWidth, 4.2), Qt::AlignLeft | Qt::AlignVCenter,
                   tx(QT_TRANSLATE_NOOP("Report", "……以及另外 %1 个信号（micro-ohm-meter-cli spc 列出全部）"))
                           .arg(chart.signalList.size() - shown));
}

} // namespace report
