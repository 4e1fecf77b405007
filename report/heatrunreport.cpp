/*
 * Draws a one-page A4 PDF report of a heat run: the input data, a chart of the cooling curve, the
 * results, the method and the signature lines. writeHeatRunReport() opens the target file,
 * writeHeatRunPdf() sets up the PDF and its painter, and HeatRunPainter::draw() fills the page
 * from top to bottom. The text position is handed on as y in millimetres, each helper returning
 * where the next item starts, while the chart works in device units (millimetres times Mm). The
 * fit is not computed here: its values come ready in page.result.
 */
#include "report/heatrunreport.h"

#include "base/programinfo.h"
#include "report/reportpainter.h"
#include "windings/heatruntext.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace report {
namespace {

// The heat-run page's own texts, in the report's context HeatRunReport (the windings'
// texts it shows come from windings/ in theirs).
QString pageText(const char *source)
{
    // The source arrives as a variable, which the translation tools cannot extract, so callers
    // wrap each literal in QT_TRANSLATE_NOOP with this same context. A text without a translation
    // comes back unchanged.
    return QCoreApplication::translate("HeatRunReport", source);
}

using namespace page;

// Readings the fit uses are drawn filled in the first colour, those left out at the start as
// hollow circles in the second.
const QColor ReadingColour(0x1f, 0x5f, 0xbf);
const QColor DroppedColour(0x99, 0x99, 0x99);

// Round steps for an axis spanning `span`: 1, 2 or 5 times a power of ten, about
// `count` of them.
double niceStep(double span, int count)
{
    // Written as a negation so that NaN is caught as well as zero and negative spans, for which
    // the logarithm below has no usable value.
    if (!(span > 0.0))
        return 1.0;
    // The raw step is rounded up to the next round one. A span of 300 with count 8 gives raw 37.5
    // and power 10; 10 and 20 are too small, so the step is 50. A span of 480 gives raw 60, which
    // exceeds 50, so the last line returns 100.
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw)
            return m * power;
    return 10.0 * power;
}

// Draws one report on a painter that has already begun. It keeps references to the painter and the
// report, so both must outlive it. Helpers set the font they need themselves; code that changes
// the pen to a warning colour puts it back to black, because the text helpers draw with whatever
// pen is current.
class HeatRunPainter
{
public:
    HeatRunPainter(QPainter &painter, const HeatRunReport &page, Language language)
        : p(painter)
        , page(page)
        , tx(language)
    {
    }

    void draw()
    {
        // The warning has a fixed place near the top edge, so it does not shift anything below it.
        if (page.simulated) {
            p.setFont(font(11, true));
            p.setPen(FailColour);
            p.drawText(mmRect(Margin, 4, ContentWidth, 8), Qt::AlignCenter,
                       tx(QT_TRANSLATE_NOOP("Report", "模拟仪器 — 不是测量结果")));
            p.setPen(Qt::black);
        }
        p.setFont(font(16, true));
        p.drawText(mmRect(Margin, Margin, ContentWidth, 10), Qt::AlignLeft | Qt::AlignVCenter,
                   pageText(QT_TRANSLATE_NOOP("HeatRunReport", "温升试验报告（电阻法）")));
        double y = Margin + 12;
        const windings::HeatRunInput &in = page.input;
        y = line(y, pageText(QT_TRANSLATE_NOOP("HeatRunReport", "冷态电阻 R1")), windings::ohmsText(in.coldOhms) + pageText(QT_TRANSLATE_NOOP("HeatRunReport", "，θ1 = %1"))
                                                                                      .arg(windings::celsiusText(in.coldCelsius)));
        y = line(y, pageText(QT_TRANSLATE_NOOP("HeatRunReport", "环境温度 θa")), windings::celsiusText(in.ambientCelsius));
        y = line(y, pageText(QT_TRANSLATE_NOOP("HeatRunReport", "导体")), windings::conductorText(page.conductor, in.k));
        // A rated power that is not finite (NaN or infinite) counts as not given.
        y = line(y, pageText(QT_TRANSLATE_NOOP("HeatRunReport", "额定功率")), std::isfinite(in.ratedKw) ? QString::number(in.ratedKw, 'f', 1) + QStringLiteral(" kW")
                                                                            : pageText(QT_TRANSLATE_NOOP("HeatRunReport", "未给出")));
        y = line(y, pageText(QT_TRANSLATE_NOOP("HeatRunReport", "断电时刻")), page.switchOff.isValid()
                                                  ? page.switchOff.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                  : QStringLiteral("—"));
        y = line(y, pageText(QT_TRANSLATE_NOOP("HeatRunReport", "读数")), pageText(QT_TRANSLATE_NOOP("HeatRunReport", "%1 个，去掉开头 %2 个")).arg(in.readings.size()).arg(in.dropFirst));
        // Without an instrument the row is left out and y stays put, so no gap appears.
        if (!page.instrument.isEmpty())
            y = line(y, pageText(QT_TRANSLATE_NOOP("HeatRunReport", "仪器")), page.instrument);

        y = drawSection(p, y + 1, pageText(QT_TRANSLATE_NOOP("HeatRunReport", "冷却曲线")));
        // The chart is 82 mm high and y moves on by 86, leaving 4 mm before the next section;
        // change the two together.
        chart(mmRect(Margin, y, ContentWidth, 82));
        y += 86;

        y = drawSection(p, y, pageText(QT_TRANSLATE_NOOP("HeatRunReport", "结果")));
        const QStringList lines = windings::resultLines(in, page.result);
        for (int i = 0; i < lines.size(); ++i) {
            // The styling depends on the order in which windings::resultLines() returns its lines:
            // the last is taken as the delay check, the first three are set larger, and the third
            // is bold when the fit succeeded. A line added or moved there needs a matching change
            // here.
            const bool delayLine = i == lines.size() - 1;
            const bool late = delayLine && page.result.delay.state == windings::DelayCheck::State::Beyond;
            if (late)
                p.setPen(FailColour);
            y = paragraph(y, lines[i], late || i < 3 ? 9.5 : 9, late || (page.result.ok() && i == 2));
            p.setPen(Qt::black);
        }
        y = drawSection(p, y + 1, pageText(QT_TRANSLATE_NOOP("HeatRunReport", "方法")));
        y = paragraph(y, windings::methodText(), 8.5, false);

        const QString noNames[2]; // the lines are signed by hand
        // The signatures follow the text but start no lower than TableBottom - SignatureHeight,
        // however long the method text is.
        drawSignatures(p, tx, std::min(y + 2, TableBottom - SignatureHeight), noNames);
        p.setFont(font(8));
        p.setPen(Qt::darkGray);
        p.drawLine(QPointF(Margin * Mm, FooterTop * Mm), QPointF((PageWidth - Margin) * Mm, FooterTop * Mm));
        p.drawText(mmRect(Margin, FooterTop + 1, ContentWidth, 6), Qt::AlignLeft | Qt::AlignVCenter,
                   program::nameAndVersion());
        p.setPen(Qt::black);
    }

private:
    // One row of bold label and plain value. The row is a fixed 5 mm high and the value is not
    // wrapped, so longer texts belong in paragraph().
    double line(double y, const QString &label, const QString &value)
    {
        p.setFont(font(9, true));
        p.drawText(mmRect(Margin, y, LabelWidth, 5), Qt::AlignLeft | Qt::AlignVCenter, label);
        p.setFont(font(9));
        p.drawText(mmRect(Margin + LabelWidth, y, ContentWidth - LabelWidth, 5), Qt::AlignLeft | Qt::AlignVCenter,
                   value);
        return y + 5;
    }

    // Draws wrapped text and returns the y below it. The painter reports the rectangle the text
    // really took, in device units, hence the division by Mm. Text 4 mm high at y = 100 starts at
    // 100.4 and returns 105.2, a gap of 0.8 mm.
    double paragraph(double y, const QString &text, double points, bool bold)
    {
        p.setFont(font(points, bold));
        QRectF used;
        p.drawText(mmRect(Margin, y + 0.4, ContentWidth, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text,
                   &used);
        return y + used.height() / Mm + 1.2;
    }

    // The readings against the seconds since switch-off, the fitted curve from t = 0 and
    // R2 marked at switch-off.
    void chart(const QRectF &area)
    {
        const windings::HeatRunInput &in = page.input;
        const windings::HeatRunResult &r = page.result;
        // The left margin holds the resistance labels, the bottom one the time labels and the axis
        // title.
        const QRectF plot = area.adjusted(16 * Mm, 2 * Mm, -2 * Mm, -10 * Mm);
        p.setPen(QPen(Qt::black, 0.2 * Mm));
        p.drawRect(plot);
        // Without readings only the frame is drawn; first() and last() below need a list that is
        // not empty.
        if (in.readings.isEmpty())
            return;
        // The cold resistance picks one unit for the whole axis: 0.0125 Ω is shown in mΩ as 12.5,
        // 0.0004 Ω in μΩ as 400.
        const double scale = in.coldOhms >= 1.0 ? 1.0 : in.coldOhms < 1e-3 ? 1e-6 : 1e-3;
        // Comparing doubles exactly works here because scale was assigned from these same
        // literals.
        const QString unit = scale == 1.0 ? QStringLiteral("Ω") : scale == 1e-6 ? QStringLiteral("μΩ") : QStringLiteral("mΩ");
        // Takes the last reading as the latest, so the readings must be in time order.
        double tMax = in.readings.last().seconds;
        double lo = in.readings.first().ohms, hi = lo;
        for (const windings::CoolingReading &c : in.readings) {
            lo = std::min(lo, c.ohms);
            hi = std::max(hi, c.ohms);
        }
        // R2 belongs to switch-off, before the winding has cooled, so it can lie above every
        // reading; the axis must reach it for its marker to show.
        if (r.ok())
            hi = std::max(hi, r.r2Ohms);
        lo /= scale;
        hi /= scale;
        // Six percent of air above and below: 10 to 12 becomes 9.88 to 12.12. The small minimum
        // keeps hi and lo apart when all values are equal, since their difference is a divisor
        // below.
        const double pad = std::max((hi - lo) * 0.06, 1e-9);
        lo -= pad;
        hi += pad;
        // A single reading at 0 s would otherwise make at() divide by zero.
        if (!(tMax > 0.0))
            tMax = 1.0;
        // Maps a time and a resistance to a point on the plot. It takes plain ohms and scales them
        // itself, since lo and hi are already in the display unit. Device y grows downwards, so
        // height is subtracted from the bottom edge.
        const auto at = [&](double t, double ohms) {
            return QPointF(plot.left() + t / tMax * plot.width(), plot.bottom() - (ohms / scale - lo) / (hi - lo) * plot.height());
        };
        // Grid and ticks.
        p.setFont(font(7));
        const double tStep = niceStep(tMax, 8);
        // The tolerance keeps the last tick when rounding in the repeated addition lands it just
        // above tMax.
        for (double t = 0.0; t <= tMax + 1e-9; t += tStep) {
            const double x = plot.left() + t / tMax * plot.width();
            p.setPen(QPen(GridColour, 0.1 * Mm));
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            p.setPen(Qt::black);
            p.drawText(QRectF(x - 8 * Mm, plot.bottom() + 0.5 * Mm, 16 * Mm, 4 * Mm), Qt::AlignCenter, QString::number(t));
        }
        const double rStep = niceStep(hi - lo, 6);
        // Starts at the first multiple of the step inside the axis. For 9.88 to 12.12 the step is
        // 0.5, so the ticks run from 10.0 to 12.0.
        for (double v = std::ceil(lo / rStep) * rStep; v <= hi; v += rStep) {
            const double yy = plot.bottom() - (v - lo) / (hi - lo) * plot.height();
            p.setPen(QPen(GridColour, 0.1 * Mm));
            p.drawLine(QPointF(plot.left(), yy), QPointF(plot.right(), yy));
            p.setPen(Qt::black);
            // As many decimals as the step needs: 0.5 gives 1, 0.05 gives 2, and 20 gives 0.
            const int decimals = std::max(0, int(-std::floor(std::log10(rStep))));
            p.drawText(QRectF(area.left(), yy - 2 * Mm, 15 * Mm, 4 * Mm), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(v, 'f', decimals));
        }
        p.setFont(font(8));
        p.drawText(QRectF(plot.left(), plot.bottom() + 4.5 * Mm, plot.width(), 5 * Mm), Qt::AlignCenter,
                   pageText(QT_TRANSLATE_NOOP("HeatRunReport", "断电后的时间 (s)")));
        p.drawText(QRectF(area.left(), area.top() - 1 * Mm, 15 * Mm, 4 * Mm), Qt::AlignLeft | Qt::AlignVCenter, unit);

        p.save();
        // Keeps the curve and markers inside the frame; the matching restore() must come before
        // the caption is drawn.
        p.setClipRect(plot);
        if (r.ok()) {
            QPainterPath curve;
            // 201 points joined by straight lines look smooth. They start at t = 0, not at the
            // first reading, to show how the fit reaches back to switch-off.
            for (int i = 0; i <= 200; ++i) {
                const double t = tMax * i / 200.0;
                const QPointF q = at(t, r.fittedOhms(t));
                if (i == 0)
                    curve.moveTo(q);
                else
                    curve.lineTo(q);
            }
            p.setPen(QPen(FailColour, 0.3 * Mm));
            p.setBrush(Qt::NoBrush);
            p.drawPath(curve);
        }
        // A successful fit says itself where it started; without one, the number the user asked to
        // drop decides the colours.
        const int firstUsed = r.ok() ? r.firstUsed : in.dropFirst;
        for (int i = 0; i < in.readings.size(); ++i) {
            const QColor colour = i >= firstUsed ? ReadingColour : DroppedColour;
            p.setPen(QPen(colour, 0.15 * Mm));
            p.setBrush(i >= firstUsed ? QBrush(colour) : QBrush(Qt::NoBrush));
            p.drawEllipse(at(in.readings[i].seconds, in.readings[i].ohms), 0.7 * Mm, 0.7 * Mm);
        }
        if (r.ok()) {
            // Drawn after the readings, so the diamond lies on top of them.
            const QPointF q = at(0.0, r.r2Ohms);
            p.setPen(QPen(FailColour, 0.3 * Mm));
            p.setBrush(FailColour);
            p.drawPolygon(QPolygonF({q + QPointF(0, -1.6 * Mm), q + QPointF(1.6 * Mm, 0), q + QPointF(0, 1.6 * Mm),
                                     q + QPointF(-1.6 * Mm, 0)}));
        }
        p.restore();
        if (r.ok()) {
            p.setFont(font(8, true));
            p.setPen(FailColour);
            p.drawText(QRectF(plot.left() + 3 * Mm, plot.top() + 1 * Mm, plot.width() - 6 * Mm, 5 * Mm),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       pageText(QT_TRANSLATE_NOOP("HeatRunReport", "R2 = %1 在 t = 0；τ = %2")).arg(windings::ohmsText(r.r2Ohms), windings::secondsText(r.tauSeconds)));
            p.setPen(Qt::black);
        }
        p.setBrush(Qt::NoBrush);
    }

    QPainter &p;
    const HeatRunReport &page;
    Texts tx;
};

} // namespace

bool writeHeatRunPdf(const HeatRunReport &page, QIODevice *device, Language language)
{
    QPdfWriter writer(device);
    // Although the parameter is also called page, a name before :: is looked up only among
    // namespaces and types, so this finds the namespace.
    writer.setResolution(page::Resolution);
    // No writer margins: positions count from the corner of the paper, and the layout's own Margin
    // leaves the white border.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(pageText(QT_TRANSLATE_NOOP("HeatRunReport", "温升试验报告（电阻法）")));
    writer.setCreator(program::nameAndVersion());
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    HeatRunPainter(painter, page, language).draw();
    // The document is completed only here, so a failure at this point must reach the caller too.
    return painter.end();
}

bool writeHeatRunReport(const HeatRunReport &page, const QString &pdfPath, Language language, QString &error)
{
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a failed
    // attempt leaves an earlier report at this path intact.
    QSaveFile out(pdfPath);
    if (!out.open(QIODevice::WriteOnly)) {
        error = pageText(QT_TRANSLATE_NOOP("HeatRunReport", "无法创建 %1：%2")).arg(pdfPath, out.errorString());
        return false;
    }
    // commit() is not reached when drawing failed, so a half-written page never replaces the
    // target.
    if (!writeHeatRunPdf(page, &out, language) || !out.commit()) {
        out.cancelWriting();
        error = pageText(QT_TRANSLATE_NOOP("HeatRunReport", "无法写入 %1：%2")).arg(pdfPath, out.errorString());
        return false;
    }
    return true;
}

} // namespace report
