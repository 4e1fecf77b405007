// The results table: a row per result on the page with the chart and the pages after it,
// its columns sized once by their content.

#include "report/reportpainter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace report {

using namespace page;

std::array<QString, ReportPainter::TableColumns> ReportPainter::tableHeaders() const
{
    return {tx(QT_TRANSLATE_NOOP("Report", "编号")), tx(QT_TRANSLATE_NOOP("Report", "时间")),
            tx(QT_TRANSLATE_NOOP("Report", "零件")), tx(QT_TRANSLATE_NOOP("Report", "测点")),
            tx(QT_TRANSLATE_NOOP("Report", "读数")), QStringLiteral("U (k=2)"),
            tx(QT_TRANSLATE_NOOP("Report", "判定")), tx(QT_TRANSLATE_NOOP("Report", "限值"))};
}

std::array<QString, ReportPainter::TableColumns> ReportPainter::tableCells(const Result &r, bool withU,
                                                                         bool withLimits) const
{
    // A part row in the point's place: its worst balance group's imbalance, when it has one.
    const QString point = r.kind == results::Kind::Part && !r.balancePoints.isEmpty()
                                  ? tx(QT_TRANSLATE_NOOP("Report", "不平衡 %1 %（允许 %2 %）"))
                                            .arg(QString::number(r.imbalancePercent, 'f', 2))
                                            .arg(QString::number(r.maxImbalancePercent, 'g', 6))
                                  : r.point;
    return {QString::number(r.number), compactTime(r.time), r.dut, point, r.reading,
            withU ? results::uncertaintyText(r.reading, r.uOhms) : QString(), outcomeWord(r.verdict),
            withLimits ? limitsPairText(r.lowOhms, r.highOhms, summary.resolution) : QString()};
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
    constexpr int columns = TableColumns;
    constexpr int VerdictColumn = 6;
    const auto headers = tableHeaders();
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
        const auto cells = tableCells(r, withU, withLimits);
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

// The columns of the results table as wide as their widest text (header or cell) and a
// millimetre each side: the number, time, reading, verdict and limits are never cut. What
// is left goes to the part and point (free texts, elided if they must be), half each.
void ReportPainter::sizeColumns(bool withLimits, bool withU)
{
    constexpr int columns = TableColumns;
    const auto headers = tableHeaders();
    const bool shown[] = {true, true, true, true, true, withU, true, withLimits};
    const QFontMetricsF bold(font(8, true), p.device());
    const QFontMetricsF plain(font(8), p.device());
    std::vector<double> needed(std::size_t(columns), 0);
    for (int c = 0; c < columns; ++c)
        needed[std::size_t(c)] = shown[c] ? bold.horizontalAdvance(headers[c]) / Mm + 2.5 : 0;
    for (const Result &r : file.results) {
        const auto cells = tableCells(r, withU, withLimits);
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

} // namespace report
