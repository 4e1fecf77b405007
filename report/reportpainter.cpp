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

} // namespace page

using namespace page;

ReportPainter::ReportPainter(QPainter &painter, const ResultsFile &file, const ReportOptions &options)
    : p(painter), file(file), tx(options.language), summary(summarize(file.results)), parts(partFigures(file.results))
{
    title = options.title.isEmpty() ? tx(QT_TRANSLATE_NOOP("Report", "检验报告")) : options.title;
    // A file without parts has no parts pages: the same report as before parts existed.
    if (parts.parts > 0) {
        partBlocks = partsBlocks();
        partPages = paginate(partBlocks);
    }
    charts = pointCharts(file.results);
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
    y += 2;
    p.setFont(font(11, true));
    p.drawText(mmRect(Margin, y, ContentWidth, 6), Qt::AlignLeft | Qt::AlignVCenter, caption);
    p.setPen(Qt::darkGray);
    p.drawLine(QPointF(Margin * Mm, (y + 6.5) * Mm), QPointF((PageWidth - Margin) * Mm, (y + 6.5) * Mm));
    p.setPen(Qt::black);
    return y + 8;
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
    return tx(QT_TRANSLATE_NOOP("Report", "运行中更改过：%1（Cp 和 Cpk 不计算）")).arg(all.join(QStringLiteral("; ")));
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
    y = line(y, tx(QT_TRANSLATE_NOOP("Report", "判定规则")),
             tx(QT_TRANSLATE_NOOP("Report", "落在限值上的值为合格（PASS）；OL 为 FAIL-HI；UNSTABLE 从不合格。")));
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
    if (!zeros.isEmpty())
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "引线归零")), zeros.join(QStringLiteral(", ")));
    const QStringList temperatures = distinct(results, [this](const Result &r) {
        if (std::isnan(r.alphaPerC) || std::isnan(r.temperatureC) || std::isnan(r.referenceC))
            return QString();
        return tx(QT_TRANSLATE_NOOP("Report", "α = %1 /°C，%2 °C 折算到 %3 °C"))
                .arg(QString::number(r.alphaPerC, 'g', 6), QString::number(r.temperatureC, 'f', 1),
                     QString::number(r.referenceC, 'f', 1));
    });
    if (!temperatures.isEmpty())
        y = line(y, tx(QT_TRANSLATE_NOOP("Report", "温度修正")), temperatures.join(QStringLiteral("; ")));

    y = section(y, tx(QT_TRANSLATE_NOOP("Report", "汇总")));
    summaryGrid(y);
    y += SummaryRows * 5 + 1;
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

    y = section(y, tx(QT_TRANSLATE_NOOP("Report", "直方图")));
    histogram(mmRect(Margin, y, ContentWidth, std::max(40.0, TableBottom - y)));
}

void ReportPainter::summaryGrid(double top)
{
    const QString dash = QStringLiteral("—");
    const auto count = [](std::int64_t n) { return QString::number(n); };
    const QVector<QPair<QString, QString>> left{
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
        {QStringLiteral("Cp"), fixed(summary.cp, 2)},
        {QStringLiteral("Cpk"), fixed(summary.cpk, 2)}};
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
}

void ReportPainter::table(double top, int first, int count)
{
    // The limits beside each result when they changed during the run.
    const bool withLimits = summary.limitsChanged;
    static const double plainWidths[] = {16, 52, 44, 22, 26, 20};
    static const double limitWidths[] = {14, 50, 26, 14, 22, 18, 36};
    const double *widths = withLimits ? limitWidths : plainWidths;
    const int columns = withLimits ? 7 : 6;
    const QString headers[] = {tx(QT_TRANSLATE_NOOP("Report", "编号")), tx(QT_TRANSLATE_NOOP("Report", "时间")),
                               tx(QT_TRANSLATE_NOOP("Report", "零件")), tx(QT_TRANSLATE_NOOP("Report", "测点")),
                               tx(QT_TRANSLATE_NOOP("Report", "读数")), tx(QT_TRANSLATE_NOOP("Report", "判定")),
                               tx(QT_TRANSLATE_NOOP("Report", "限值"))};
    p.setFont(font(11, true));
    p.drawText(mmRect(Margin, top, ContentWidth, CaptionHeight), Qt::AlignLeft | Qt::AlignVCenter,
               tx(QT_TRANSLATE_NOOP("Report", "全部结果")));
    double y = top + CaptionHeight;
    p.setFont(font(8, true));
    p.fillRect(mmRect(Margin, y, ContentWidth, HeaderHeight), HeaderFill);
    double x = Margin;
    for (int c = 0; c < columns; ++c) {
        p.drawText(mmRect(x + 1, y, widths[c] - 2, HeaderHeight), Qt::AlignLeft | Qt::AlignVCenter, headers[c]);
        x += widths[c];
    }
    y += HeaderHeight;
    QFont cellFont = font(8);
    p.setFont(cellFont);
    // Drawn at a baseline, not in a rectangle with alignment: a table of thousands of
    // cells costs the text's shaping and little else. Only the free texts (part, point)
    // and the limits can be too wide for their column and are elided.
    const QFontMetricsF metrics(cellFont, p.device());
    const double baseline = (RowHeight * Mm + metrics.ascent() - metrics.descent()) / 2;
    for (int i = first; i < first + count; ++i) {
        const Result &r = file.results[i];
        if ((i - first) % 2 == 1)
            p.fillRect(mmRect(Margin, y, ContentWidth, RowHeight), StripeFill);
        const QString cells[] = {QString::number(r.number), r.time, r.dut, r.point, r.reading,
                                 outcomeWord(r.verdict), withLimits ? limitsPairText(r.lowOhms, r.highOhms, summary.resolution) : QString()};
        x = Margin;
        for (int c = 0; c < columns; ++c) {
            const bool failed = r.verdict == Outcome::FailLow || r.verdict == Outcome::FailHigh
                                || r.verdict == Outcome::Fail;
            const QColor colour = c == 5 && failed                                ? FailColour
                                  : c == 5 && r.verdict == Outcome::Unstable ? UnstableColour
                                                                             : QColor(Qt::black);
            if (p.pen().color() != colour)
                p.setPen(colour);
            const QString &cell = cells[c];
            if (!cell.isEmpty())
                p.drawText(QPointF((x + 1) * Mm, y * Mm + baseline),
                           c == 2 || c == 3 || c == 6 ? metrics.elidedText(cell, Qt::ElideRight, (widths[c] - 2) * Mm)
                                                      : cell);
            x += widths[c];
        }
        y += RowHeight;
    }
    p.setPen(Qt::black);
}

// Two people sign the report, each with the date: who prepared it and who approved it.
void ReportPainter::signatures(double top)
{
    double y = section(top, tx(QT_TRANSLATE_NOOP("Report", "签字")));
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
        }
    }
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
