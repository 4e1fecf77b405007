#include "report/reportpainter.h"

#include "trend/trendstats.h"
#include "base/programinfo.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace report {
namespace page {

int rowsBelow(double top)
{
    return int(std::floor((TableBottom - (top + CaptionHeight + HeaderHeight)) / RowHeight + 1e-9));
}

Layout layoutFor(int resultCount)
{
    Layout layout;
    const int onSecond = rowsBelow(SecondTableTop);
    const int perPage = rowsBelow(Margin);
    if (resultCount <= onSecond) {
        layout.tableEnd = SecondTableTop + CaptionHeight + HeaderHeight + resultCount * RowHeight;
    } else {
        const int rest = resultCount - onSecond;
        const int more = (rest + perPage - 1) / perPage;
        layout.tablePages = 2 + more;
        layout.tableEnd = Margin + CaptionHeight + HeaderHeight + (rest - (more - 1) * perPage) * RowHeight;
    }
    layout.signatureOnOwnPage = layout.tableEnd + SignatureHeight > TableBottom;
    layout.pages = layout.tablePages + (layout.signatureOnOwnPage ? 1 : 0);
    return layout;
}

QFont font(double points, bool bold)
{
    QFont f(QStringLiteral("sans-serif"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A row's time as the table prints it: "2026-12-16 10:15:02" from the file's
// "2026-12-16T10:15:02.123+08:00" (the milliseconds and the offset stay in the file); a
// time of another shape as it is.
QString compactTime(const QString &time)
{
    if (time.size() < 19 || time.at(10) != QLatin1Char('T'))
        return time;
    return time.left(10) + QLatin1Char(' ') + time.mid(11, 8);
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

QString fixed(double value, int decimals)
{
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("—");
}

QFont fixedWidthFont(double points)
{
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(points);
    return f;
}

double drawSection(QPainter &p, double y, const QString &caption)
{
    y += 2;
    p.setFont(font(11, true));
    p.drawText(mmRect(Margin, y, ContentWidth, 6), Qt::AlignLeft | Qt::AlignVCenter, caption);
    p.setPen(Qt::darkGray);
    p.drawLine(QPointF(Margin * Mm, (y + 6.5) * Mm), QPointF((PageWidth - Margin) * Mm, (y + 6.5) * Mm));
    p.setPen(Qt::black);
    return y + 8;
}

// Two people sign the report, each with the date: who prepared it and who approved it.
void drawSignatures(QPainter &p, const Texts &tx, double top, const QString (&signers)[2])
{
    double y = drawSection(p, top, tx(QT_TRANSLATE_NOOP("Report", "签字")));
    const QString who[] = {tx(QT_TRANSLATE_NOOP("Report", "编制人")), tx(QT_TRANSLATE_NOOP("Report", "批准人"))};
    const double half = ContentWidth / 2;
    for (int column = 0; column < 2; ++column) {
        const double x = Margin + column * half;
        for (int k = 0; k < 2; ++k) {
            const double lineY = y + 10 + k * 12;
            p.setFont(font(9, true));
            p.drawText(mmRect(x, lineY - 5, 28, 5), Qt::AlignLeft | Qt::AlignBottom,
                       k == 0 ? who[column] : tx(QT_TRANSLATE_NOOP("Report", "日期")));
            p.setPen(QPen(Qt::black, 0.2 * Mm));
            p.drawLine(QPointF((x + 28) * Mm, lineY * Mm), QPointF((x + half - 8) * Mm, lineY * Mm));
            // The name and role given, printed below the line they sign.
            if (k == 0 && !signers[column].isEmpty()) {
                p.setFont(font(8));
                const QFontMetricsF metrics(p.font(), p.device());
                p.drawText(mmRect(x + 28, lineY + 0.5, half - 36, 4.5), Qt::AlignLeft | Qt::AlignTop,
                           metrics.elidedText(signers[column], Qt::ElideRight, (half - 36) * Mm));
            }
        }
    }
}

} // namespace page

using namespace page;

ReportPainter::ReportPainter(QPainter &painter, const ResultsFile &file, const ReportOptions &options)
    : p(painter), file(file), tx(options.language), summary(summarize(file.results)), parts(partFigures(file.results, file.format))
{
    title = options.title.isEmpty() ? tx(QT_TRANSLATE_NOOP("Report", "检验报告")) : options.title;
    signers[0] = options.preparedBy;
    signers[1] = options.approvedBy;
    // A file without parts has no parts pages: the same report as before parts existed.
    if (parts.parts > 0) {
        partBlocks = partsBlocks();
        partPages = paginate(partBlocks);
    }
    charts = pointCharts(file.results, file.records);
    pages = reportPageCount(file.results.size()) + int(partPages.size()) + int(charts.size());
}

QString ReportPainter::figure(double value) const
{
    return ohms(value, trend::figureLastDigit(value, summary.resolution));
}

void ReportPainter::footer(int page)
{
    // A file with a row of the simulated instrument holds no measurement: every page
    // says so at its top.
    if (summary.simulated) {
        p.setFont(font(11, true));
        p.setPen(FailColour);
        p.drawText(mmRect(Margin, 4, ContentWidth, 8), Qt::AlignCenter,
                   tx(QT_TRANSLATE_NOOP("Report", "模拟仪器 — 不是测量结果")));
    }
    p.setFont(font(8));
    p.setPen(Qt::darkGray);
    p.drawLine(QPointF(Margin * Mm, FooterTop * Mm), QPointF((PageWidth - Margin) * Mm, FooterTop * Mm));
    p.drawText(mmRect(Margin, FooterTop + 1, ContentWidth / 2, 6), Qt::AlignLeft | Qt::AlignVCenter,
               QFileInfo(file.path).fileName());
    p.drawText(mmRect(PageWidth / 2, FooterTop + 1, ContentWidth / 2, 6), Qt::AlignRight | Qt::AlignVCenter,
               tx(QT_TRANSLATE_NOOP("Report", "第 %1 页，共 %2 页")).arg(page).arg(pages));
    p.setPen(Qt::black);
}

double ReportPainter::line(double y, const QString &label, const QString &value)
{
    p.setFont(font(9, true));
    p.drawText(mmRect(Margin, y, LabelWidth, 5), Qt::AlignLeft | Qt::AlignVCenter, label);
    p.setFont(font(9));
    QRectF used;
    p.drawText(mmRect(Margin + LabelWidth, y + 0.6, ContentWidth - LabelWidth, 40),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               value, &used);
    return y + std::max(5.0, used.height() / Mm + 0.8);
}

double ReportPainter::paragraph(double y, const QString &text, double points)
{
    p.setFont(font(points));
    QRectF used;
    p.drawText(mmRect(Margin, y + 0.6, ContentWidth, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text,
               &used);
    return y + used.height() / Mm + 1.5;
}

double ReportPainter::section(double y, const QString &caption)
{
    return drawSection(p, y, caption);
}

QString ReportPainter::decisionRuleText() const
{
    const QString always = tx(QT_TRANSLATE_NOOP("Report", "落在限值上的值为合格（PASS）；OL 为 FAIL-HI；UNSTABLE 从不合格。"));
    // Files written before the decision rules knew only simple acceptance, stated so.
    if (file.format < 3)
        return always;
    QStringList rules;
    for (judgement::DecisionRule rule :
         {judgement::DecisionRule::Simple, judgement::DecisionRule::Guarded, judgement::DecisionRule::NonBinary}) {
        const bool used = std::any_of(file.results.cbegin(), file.results.cend(), [rule](const Result &r) {
            return r.kind == results::Kind::Point && r.decisionRule == rule;
        });
        if (!used)
            continue;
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

QString ReportPainter::limitsText() const
{
    const auto pair = [this](double low, double high) { return limitsPairText(low, high, summary.resolution); };
    if (!summary.limitsChanged) {
        if (std::isnan(summary.lowOhms) && std::isnan(summary.highOhms))
            return tx(QT_TRANSLATE_NOOP("Report", "无（不判定）"));
        return pair(summary.lowOhms, summary.highOhms);
    }
    const QStringList all = distinct(file.results, [&](const Result &r) {
        return std::isnan(r.lowOhms) && std::isnan(r.highOhms) ? QString() : pair(r.lowOhms, r.highOhms);
    });
    return tx(QT_TRANSLATE_NOOP("Report", "运行中更改过：%1（Cp、Cpk、Pp 和 Ppk 不计算）")).arg(all.join(QStringLiteral("; ")));
}

void ReportPainter::firstPage()
{
    const QVector<Result> &results = file.results;
    p.setFont(font(18, true));
    p.drawText(mmRect(Margin, Margin, ContentWidth, 10), Qt::AlignLeft | Qt::AlignVCenter, title);
    double y = Margin + 12;

    const auto shownTime = [](const QString &time) { return QString(time).replace(QLatin1Char('T'), QLatin1Char(' ')); };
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
    const QString sum = QString::fromLatin1(file.sha256) + QStringLiteral("  ") + name;
    // A long file name makes the font smaller rather than cutting the line.
    const double room = (ContentWidth - LabelWidth) * Mm;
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
    if (file.format == 1) {
        p.setFont(font(9));
        p.drawText(mmRect(Margin + LabelWidth, y, ContentWidth - LabelWidth, 5), Qt::AlignLeft | Qt::AlignVCenter,
                   tx(QT_TRANSLATE_NOOP("Report", "格式 1：行未链接，无法验证")));
    } else {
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
    const QStringList counts = distinct(results, [](const Result &r) {
        return r.samples > 0 ? QString::number(r.samples) : QString();
    });
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "采集设置")),
             tx(QT_TRANSLATE_NOOP("Report", "N = %1（范围百分比和超时不记录在结果文件中）"))
                     .arg(orDash(counts.join(QStringLiteral(", ")))));
    const QStringList zeros = distinct(results, [this](const Result &r) {
        return std::isnan(r.zeroOhms) || r.zeroOhms == 0 ? QString() : ohms(r.zeroOhms, trend::figureLastDigit(r.zeroOhms, summary.resolution));
    });
    // Under a plan each point has its own zero, in the points' table below.
    if (!zeros.isEmpty() && parts.points.isEmpty())
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "引线归零")), zeros.join(QStringLiteral(", ")));
    const QStringList temperatures = distinct(results, [this](const Result &r) {
        if (std::isnan(r.alphaPerC) || std::isnan(r.temperatureC) || std::isnan(r.referenceC))
            return QString();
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
    if (approximated)
        y = paragraph(y,
                      tx(QT_TRANSLATE_NOOP("Report", "注意：此文件（格式 2）有结果按旧的近似式 R / (1 + α (T - T参考)) "
                                                     "折算到 20 °C 以外的参考温度，α 为 20 °C 时的系数；这只在参考温度为 20 °C "
                                                     "时准确（铜从 25 °C 折算到 75 °C 约高 4.3 %）。判定按写入时的规则复核，"
                                                     "未重新折算。")),
                      8);

    if (!parts.points.isEmpty()) {
        planSummary(y); // points of different limits are never pooled
        return;
    }
    y = section(y, tx(QT_TRANSLATE_NOOP("Report", "汇总")));
    y += summaryGrid(y) * 5 + 1;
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
    histogram(mmRect(Margin, y, ContentWidth, std::max(40.0, TableBottom - y)));
}

int ReportPainter::summaryGrid(double top)
{
    const QString dash = QStringLiteral("—");
    const auto count = [](std::int64_t n) { return QString::number(n); };
    QVector<QPair<QString, QString>> left{
        {tx(QT_TRANSLATE_NOOP("Report", "结果数")), count(summary.count)},
        {QStringLiteral("PASS"), count(summary.pass)},
        {QStringLiteral("FAIL-LO"), count(summary.failLow)},
        {QStringLiteral("FAIL-HI"), count(summary.failHigh)},
        {QStringLiteral("UNSTABLE"), count(summary.unstable)},
        {tx(QT_TRANSLATE_NOOP("Report", "未判定")), count(summary.notJudged)},
        {tx(QT_TRANSLATE_NOOP("Report", "合格率")),
         std::isfinite(summary.yieldPercent) ? fixed(summary.yieldPercent, 1) + QStringLiteral(" %") : dash}};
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

void ReportPainter::table(double top, int first, int count)
{
    // The limits beside each result when they changed during the run.
    const bool withLimits = summary.limitsChanged;
    // U beside each reading when the file states uncertainties (format 3). Columns:
    // number, time, part, point, reading, U, verdict, limits; U and the limits have no
    // width when not shown.
    const bool withU = std::any_of(file.results.cbegin(), file.results.cend(),
                                   [](const Result &r) { return std::isfinite(r.uOhms); });
    if (columnWidths.empty())
        sizeColumns(withLimits, withU);
    const double *widths = columnWidths.data();
    constexpr int columns = 8;
    constexpr int VerdictColumn = 6;
    const QString headers[] = {tx(QT_TRANSLATE_NOOP("Report", "编号")), tx(QT_TRANSLATE_NOOP("Report", "时间")),
                               tx(QT_TRANSLATE_NOOP("Report", "零件")), tx(QT_TRANSLATE_NOOP("Report", "测点")),
                               tx(QT_TRANSLATE_NOOP("Report", "读数")), QStringLiteral("U (k=2)"),
                               tx(QT_TRANSLATE_NOOP("Report", "判定")), tx(QT_TRANSLATE_NOOP("Report", "限值"))};
    p.setFont(font(11, true));
    p.drawText(mmRect(Margin, top, ContentWidth, CaptionHeight), Qt::AlignLeft | Qt::AlignVCenter,
               tx(QT_TRANSLATE_NOOP("Report", "全部结果")));
    double y = top + CaptionHeight;
    p.setFont(font(8, true));
    p.fillRect(mmRect(Margin, y, ContentWidth, HeaderHeight), HeaderFill);
    double x = Margin;
    for (int c = 0; c < columns; ++c) {
        if (widths[c] > 0)
            p.drawText(mmRect(x + 1, y, widths[c] - 2, HeaderHeight), Qt::AlignLeft | Qt::AlignVCenter, headers[c]);
        x += widths[c];
    }
    y += HeaderHeight;
    QFont cellFont = font(8);
    p.setFont(cellFont);
    // Drawn at a baseline, not in a rectangle with alignment: a table of thousands of
    // cells costs the text's shaping and little else. Only the free texts (part, point)
    // can be too wide for their column and are elided; the limits never are.
    const QFontMetricsF metrics(cellFont, p.device());
    const double baseline = (RowHeight * Mm + metrics.ascent() - metrics.descent()) / 2;
    for (int i = first; i < first + count; ++i) {
        const Result &r = file.results[i];
        if ((i - first) % 2 == 1)
            p.fillRect(mmRect(Margin, y, ContentWidth, RowHeight), StripeFill);
        // A part row in the point's place: its worst balance group's imbalance, when it has one.
        const QString point = r.kind == results::Kind::Part && !r.balancePoints.isEmpty()
                                      ? tx(QT_TRANSLATE_NOOP("Report", "不平衡 %1 %（允许 %2 %）"))
                                                .arg(QString::number(r.imbalancePercent, 'f', 2))
                                                .arg(QString::number(r.maxImbalancePercent, 'g', 6))
                                      : r.point;
        const QString cells[] = {QString::number(r.number), compactTime(r.time), r.dut, point, r.reading,
                                 withU ? results::uncertaintyText(r.reading, r.uOhms) : QString(),
                                 outcomeWord(r.verdict),
                                 withLimits ? limitsPairText(r.lowOhms, r.highOhms, summary.resolution) : QString()};
        x = Margin;
        for (int c = 0; c < columns; ++c) {
            if (widths[c] == 0)
                continue;
            const bool failed = r.verdict == Outcome::FailLow || r.verdict == Outcome::FailHigh
                                || r.verdict == Outcome::Fail;
            const bool verdictCell = c == VerdictColumn;
            const QColor colour = verdictCell && failed                                ? FailColour
                                  : verdictCell && judgement::isConditional(r.verdict) ? ConditionalColour
                                  : verdictCell && r.verdict == Outcome::Unstable       ? UnstableColour
                                                                                         : QColor(Qt::black);
            if (p.pen().color() != colour)
                p.setPen(colour);
            const QString &cell = cells[c];
            if (!cell.isEmpty())
                p.drawText(QPointF((x + 1) * Mm, y * Mm + baseline),
                           c == 2 || c == 3 ? metrics.elidedText(cell, Qt::ElideRight, (widths[c] - 2) * Mm)
                                                      : cell);
            x += widths[c];
        }
        y += RowHeight;
    }
    p.setPen(Qt::black);
}

void ReportPainter::planSummary(double y)
{
    // The one tally rule: points and parts apart, a line per verdict.
    results::Tally points(results::TallyOf::Points);
    results::Tally partTally(results::TallyOf::Parts);
    for (const Result &r : file.results)
        (r.kind == results::Kind::Part ? partTally : points).add(r.verdict);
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
    const QString headers[] = {tx(QT_TRANSLATE_NOOP("Report", "测点")), tx(QT_TRANSLATE_NOOP("Report", "限值")),
                               tx(QT_TRANSLATE_NOOP("Report", "引线归零")), QStringLiteral("n"),
                               tx(QT_TRANSLATE_NOOP("Report", "平均值")), QStringLiteral("σ"), QStringLiteral("Cp"),
                               QStringLiteral("Cpk"), QStringLiteral("Pp"), QStringLiteral("Ppk"),
                               tx(QT_TRANSLATE_NOOP("Report", "测试点合格率"))};
    const double widths[] = {15, 43, 16, 7, 19, 16, 10, 10, 10, 10, 18};
    const int columns = 11;
    const auto row = [&](double top, const QString *cells, bool header) {
        if (header)
            p.fillRect(mmRect(Margin, top, ContentWidth, RowHeight), HeaderFill);
        p.setFont(font(header ? 7 : 8, header)); // eleven headers in the width of the page
        const QFontMetricsF metrics(p.font(), p.device());
        double x = Margin;
        for (int c = 0; c < columns; ++c) {
            p.drawText(mmRect(x + 1, top, widths[c] - 2, RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       c == 0 ? metrics.elidedText(cells[c], Qt::ElideRight, (widths[c] - 2) * Mm) : cells[c]);
            x += widths[c];
        }
    };
    row(y, headers, true);
    y += RowHeight;
    const bool manyPlans = parts.plans.size() > 1;
    // As many rows as leave room for the note and a row of histograms; the parts pages
    // list every point.
    const int fit = std::max(1, int((TableBottom - y - 12 - 30) / RowHeight));
    const int listed = parts.points.size() <= fit ? parts.points.size() : fit - 1;
    for (const PointFigures &point : parts.points.mid(0, listed)) {
        const int digit = trend::figureLastDigit(point.mean, point.resolution);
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
    const int across = count > 1 ? 2 : 1;
    const double room = TableBottom - y;
    constexpr double Smallest = 30; // mm: a histogram still readable
    const int rowsThatFit = std::max(0, int(room / Smallest));
    const int rows = std::min(rowsThatFit, (count + across - 1) / across);
    if (rows == 0)
        return;
    const double height = std::min(room / rows, 70.0);
    const double width = ContentWidth / across;
    for (int i = 0; i < std::min(count, rows * across); ++i) {
        const PointFigures &point = parts.points[i];
        const QRectF area = mmRect(Margin + (i % across) * width, y + (i / across) * height, width, height);
        histogramOf(area, point.values, point.limitsChanged ? trend::NoValue : point.lowOhms,
                    point.limitsChanged ? trend::NoValue : point.highOhms, point.resolution,
                    manyPlans ? point.plan + QStringLiteral(" · ") + point.point : point.point);
    }
    if (rows * across < count)
        paragraph(TableBottom - 5, tx(QT_TRANSLATE_NOOP("Report", "其余 %1 个测试点的直方图未画出。"))
                                           .arg(count - rows * across), 8);
}

// The columns of the results table as wide as their widest text (header or cell) and a
// millimetre each side: the number, time, reading, verdict and limits are never cut. What
// is left goes to the part and point (free texts, elided if they must be), half each.
void ReportPainter::sizeColumns(bool withLimits, bool withU)
{
    constexpr int columns = 8;
    const QString headers[] = {tx(QT_TRANSLATE_NOOP("Report", "编号")), tx(QT_TRANSLATE_NOOP("Report", "时间")),
                               tx(QT_TRANSLATE_NOOP("Report", "零件")), tx(QT_TRANSLATE_NOOP("Report", "测点")),
                               tx(QT_TRANSLATE_NOOP("Report", "读数")), QStringLiteral("U (k=2)"),
                               tx(QT_TRANSLATE_NOOP("Report", "判定")), tx(QT_TRANSLATE_NOOP("Report", "限值"))};
    const bool shown[] = {true, true, true, true, true, withU, true, withLimits};
    const QFontMetricsF bold(font(8, true), p.device());
    const QFontMetricsF plain(font(8), p.device());
    std::vector<double> needed(std::size_t(columns), 0);
    for (int c = 0; c < columns; ++c)
        needed[std::size_t(c)] = shown[c] ? bold.horizontalAdvance(headers[c]) / Mm + 2.5 : 0;
    for (const Result &r : file.results) {
        // A part row in the point's place: its worst balance group's imbalance, when it has one.
        const QString point = r.kind == results::Kind::Part && !r.balancePoints.isEmpty()
                                      ? tx(QT_TRANSLATE_NOOP("Report", "不平衡 %1 %（允许 %2 %）"))
                                                .arg(QString::number(r.imbalancePercent, 'f', 2))
                                                .arg(QString::number(r.maxImbalancePercent, 'g', 6))
                                      : r.point;
        const QString cells[] = {QString::number(r.number), compactTime(r.time), r.dut, point, r.reading,
                                 withU ? results::uncertaintyText(r.reading, r.uOhms) : QString(),
                                 outcomeWord(r.verdict),
                                 withLimits ? limitsPairText(r.lowOhms, r.highOhms, summary.resolution) : QString()};
        for (int c = 0; c < columns; ++c)
            if (shown[c])
                needed[std::size_t(c)] = std::max(needed[std::size_t(c)], plain.horizontalAdvance(cells[c]) / Mm + 2.5);
    }
    double fixedWidth = 0;
    for (int c = 0; c < columns; ++c)
        fixedWidth += c == 2 || c == 3 ? 0 : needed[std::size_t(c)];
    const double free = std::max(20.0, ContentWidth - fixedWidth);
    // The part and point get what they need when it fits, else the room left in turn.
    const double part = needed[2], point = needed[3];
    if (part + point <= free) {
        needed[2] += (free - part - point) / 2;
        needed[3] += (free - part - point) / 2;
    } else {
        needed[3] = std::min(point, free / 2);
        needed[2] = free - needed[3];
    }
    columnWidths = needed;
}

void ReportPainter::signatures(double top)
{
    drawSignatures(p, tx, top, signers);
}

bool ReportPainter::draw(QPdfWriter &writer)
{
    const Layout layout = layoutFor(file.results.size());
    firstPage();
    footer(1);
    // The parts pages, when the file has parts, right after the summary.
    int shift = int(partPages.size());
    for (int k = 0; k < shift; ++k) {
        if (!writer.newPage())
            return false;
        partsPage(partBlocks, partPages[std::size_t(k)]);
        footer(2 + k);
    }

    // The control chart of every plan point, after the parts.
    for (const PointChart &chart : charts) {
        if (!writer.newPage())
            return false;
        controlChartPage(chart);
        footer(2 + shift);
        ++shift;
    }

    if (!writer.newPage())
        return false;
    numberChart(mmRect(Margin, NumberChartTop, ContentWidth, NumberChartHeight));
    const int total = file.results.size();
    int next = std::min(total, rowsBelow(SecondTableTop));
    table(SecondTableTop, 0, next);
    int page = 2 + shift;
    for (; page < layout.tablePages + shift; ) {
        footer(page);
        if (!writer.newPage())
            return false;
        ++page;
        const int count = std::min(total - next, rowsBelow(Margin));
        table(Margin, next, count);
        next += count;
    }
    if (layout.signatureOnOwnPage) {
        footer(page);
        if (!writer.newPage())
            return false;
        ++page;
        signatures(Margin);
    } else {
        signatures(layout.tableEnd);
    }
    footer(page);
    return true;
}

} // namespace report
