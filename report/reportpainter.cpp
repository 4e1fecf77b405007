// The shared drawing of the report's pages: the page helpers (fonts, texts, layout of the
// table pages, sections, the signature block), the painter's footer and lines of text, and
// the order in which draw() puts the pages.

#include "report/reportpainter.h"

#include "trend/trendstats.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace report {
namespace page {

// Takes the caption and header off the space first, then counts whole rows. On the chart page (277
// - 136) / 5 = 28.2 gives 28 rows, on a continuation page (277 - 29) / 5 = 49.6 gives 49. The
// small addend keeps a quotient that rounding left just under a whole number from losing a row.
int rowsBelow(double top)
{
    return int(std::floor((TableBottom - (top + CaptionHeight + HeaderHeight)) / RowHeight + 1e-9));
}

// Plans the table without drawing it, and draw() follows the plan, so both must use the same
// rowsBelow() values. With 100 results, 28 go on the chart page and 72 remain; these need 2 more
// pages, the last holding 23 rows, so tablePages is 4 and tableEnd is 15 + 14 + 115 = 144 mm.
Layout layoutFor(int resultCount)
{
    Layout layout;
    const int onSecond = rowsBelow(SecondTableTop);
    const int perPage = rowsBelow(Margin);
    if (resultCount <= onSecond) {
        layout.tableEnd = SecondTableTop + CaptionHeight + HeaderHeight + resultCount * RowHeight;
    } else {
        const int rest = resultCount - onSecond;
        // Integer division rounded up: 49 remaining rows give 1 page, 50 give 2. The rest is at
        // least 1 in this branch, so the last page has at least one row.
        const int more = (rest + perPage - 1) / perPage;
        layout.tablePages = 2 + more;
        layout.tableEnd = Margin + CaptionHeight + HeaderHeight + (rest - (more - 1) * perPage) * RowHeight;
    }
    // With 20 results the table ends at 236 mm and the block reaches 276, which fits above 277.
    // With 21 it would reach 281, so the block moves to its own page.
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

// NaN and infinity both come out as a dash, so callers can pass a figure that could not be
// computed without testing it first.
QString fixed(double value, int decimals)
{
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("—");
}

// The style hint lets Qt fall back on another fixed-width font where no family of this name is
// installed.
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

// For derived figures such as the mean, whose last digit is chosen from the value and the
// resolution together. Readings such as the minimum and maximum are shown at the resolution
// itself.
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
    // The callers and most text helpers set no colour of their own, so grey left here would carry
    // over to the next page.
    p.setPen(Qt::black);
}

// The label takes one line, while the value wraps in its own column. Qt reports the used rectangle
// in device units, hence the division: a height of 84 units advances y by 8.4 + 0.8 = 9.2 mm. The
// minimum of 5 mm keeps the label clear when the value is short or empty.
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
