#include "report/reportwriter.h"

#include "trend/trendstats.h"
#include "base/programinfo.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace report {
namespace {

// The page is drawn in tenths of a millimetre: 254 dots per inch.
constexpr int Resolution = 254;
constexpr double Mm = 10.0;

constexpr double PageWidth = 210;
constexpr double PageHeight = 297;
constexpr double Margin = 15;
constexpr double ContentWidth = PageWidth - 2 * Margin;
constexpr double FooterTop = 282;   // "page N of M"
constexpr double TableBottom = 277; // rows end above this
constexpr double RowHeight = 5;
constexpr double CaptionHeight = 7;
constexpr double HeaderHeight = 7;
// The second page: results against number on top, the table below.
constexpr double NumberChartTop = Margin;
constexpr double NumberChartHeight = 100;
constexpr double SecondTableTop = 122;
// The captions of the first page's lines.
constexpr double LabelWidth = 46;
// The rows of each column of the summary.
constexpr int SummaryRows = 7;
// The signature block at the end: a caption and two lines to sign and date.
constexpr double SignatureHeight = 40;

int rowsBelow(double top)
{
    return int(std::floor((TableBottom - (top + CaptionHeight + HeaderHeight)) / RowHeight + 1e-9));
}

// The pages of a report: the first, the second with the start of the table, as many
// more as the table needs, and the signature block below the table's end, or on a page
// of its own when it does not fit there.
struct Layout {
    int tablePages = 2;
    double tableEnd = 0; // on the last table page
    bool signatureOnOwnPage = false;
    int pages = 2;
};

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

const QColor PassColour(0x1b, 0x7f, 0x3a);
const QColor FailColour(0xc6, 0x28, 0x28);
const QColor UnstableColour(0xe0, 0x8a, 0x00);
const QColor GridColour(0xdd, 0xdd, 0xdd);
const QColor BarColour(0x5b, 0x7d, 0xb1);

QRectF mmRect(double x, double y, double w, double h)
{
    return QRectF(x * Mm, y * Mm, w * Mm, h * Mm);
}

QFont font(double points, bool bold = false)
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

// Distinct non-empty values in the order they first appear.
template<typename Get>
QStringList distinct(const QVector<Result> &results, Get get)
{
    QStringList list;
    QSet<QString> seen;
    for (const Result &r : results) {
        const QString value = get(r);
        if (!value.isEmpty() && !seen.contains(value)) {
            seen.insert(value);
            list.append(value);
        }
    }
    return list;
}

// Ticks at 1, 2 or 5 times a power of ten, about `target` of them over [from, to].
double niceStep(double span, int target)
{
    const double raw = span / target;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    return (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * magnitude;
}

std::vector<double> ticks(double from, double to, double step)
{
    std::vector<double> list;
    if (!(step > 0) || !std::isfinite(step) || !((to - from) / step < 1000))
        return list;
    for (double k = std::ceil(from / step - 1e-9); k * step <= to + step * 1e-9; k += 1)
        list.push_back(k * step);
    return list;
}

class ReportPainter
{
public:
    ReportPainter(QPainter &painter, const ResultsFile &file, const ReportOptions &options)
        : p(painter), file(file), tx(options.language), summary(summarize(file.results))
    {
        title = options.title.isEmpty() ? tx(QT_TRANSLATE_NOOP("Report", "检验报告")) : options.title;
        pages = reportPageCount(file.results.size());
    }

    bool draw(QPdfWriter &writer);

private:
    void footer(int page);
    double line(double y, const QString &label, const QString &value);
    double paragraph(double y, const QString &text, double points = 9);
    double section(double y, const QString &caption);
    void firstPage();
    void summaryGrid(double y);
    void histogram(const QRectF &area);
    void numberChart(const QRectF &area);
    void table(double top, int first, int count);
    void signatures(double top);
    QString limitsPair(double low, double high) const;

    QString ohms(double value, int lastDigit) const
    {
        return std::isfinite(value) ? trend::formatOhms(value, lastDigit) : QStringLiteral("—");
    }
    QString figure(double value) const
    {
        return ohms(value, trend::figureLastDigit(value, summary.resolution));
    }
    QString limitsText() const;

    QPainter &p;
    const ResultsFile &file;
    Texts tx;
    Summary summary;
    QString title;
    int pages = 1;
};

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

QString ReportPainter::limitsPair(double low, double high) const
{
    const int digits = summary.resolution;
    if (std::isnan(low) && std::isnan(high))
        return QString();
    if (!std::isnan(low) && !std::isnan(high))
        return ohms(low, std::min(digits, trend::figureLastDigit(low, 0) + 1)) + QStringLiteral(" ≤ R ≤ ")
               + ohms(high, std::min(digits, trend::figureLastDigit(high, 0) + 1));
    if (!std::isnan(low))
        return QStringLiteral("R ≥ ") + ohms(low, std::min(digits, trend::figureLastDigit(low, 0) + 1));
    return QStringLiteral("R ≤ ") + ohms(high, std::min(digits, trend::figureLastDigit(high, 0) + 1));
}

QString ReportPainter::limitsText() const
{
    const auto pair = [this](double low, double high) { return limitsPair(low, high); };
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
    QFont fixedWidth(QStringLiteral("monospace"));
    fixedWidth.setStyleHint(QFont::Monospace);
    fixedWidth.setPointSizeF(6.5);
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

// The value axis of both charts: the values and the limits, a little room on both sides.
struct ValueAxis {
    double from = 0;
    double to = 1;
    double step = 0.2;
    int prefix = 0;
    int lastDigit = 0;

    ValueAxis(double lo, double hi, int target)
    {
        if (!(hi > lo)) {
            const double half = lo == 0 ? 1e-3 : std::fabs(lo) * 0.01;
            lo -= half;
            hi += half;
        }
        const double pad = (hi - lo) * 0.05;
        from = lo - pad;
        to = hi + pad;
        step = niceStep(to - from, target);
        prefix = trend::prefixExponent(std::max(std::fabs(from), std::fabs(to)));
        lastDigit = int(std::floor(std::log10(step) + 1e-9));
    }
    QString label(double v) const { return trend::formatOhmsWithPrefix(v, prefix, lastDigit); }
};

void ReportPainter::histogram(const QRectF &area)
{
    std::vector<double> values;
    for (const Result &r : file.results)
        if (r.verdict != Outcome::Unstable && !std::isnan(r.ohms))
            values.push_back(r.ohms);
    const QRectF plot = area.adjusted(14 * Mm, 8 * Mm, -4 * Mm, -10 * Mm);
    p.setFont(font(8));
    if (values.empty()) {
        p.drawText(area, Qt::AlignCenter, tx(QT_TRANSLATE_NOOP("Report", "没有值")));
        return;
    }
    const auto [minIt, maxIt] = std::minmax_element(values.begin(), values.end());
    const double vmin = *minIt;
    const double vmax = *maxIt;
    const int bins = trend::freedmanDiaconisBins(values);
    double binFrom = vmin;
    double binWidth = (vmax - vmin) / bins;
    if (!(binWidth > 0)) {
        binWidth = std::max(std::fabs(vmin) * 1e-3, 1e-9);
        binFrom = vmin - binWidth * bins / 2.0;
    }
    std::vector<int> counts(std::size_t(bins), 0);
    for (double v : values)
        ++counts[std::size_t(std::clamp((v - binFrom) / binWidth, 0.0, double(bins - 1)))];
    const int highest = *std::max_element(counts.begin(), counts.end());

    double lo = binFrom;
    double hi = binFrom + bins * binWidth;
    for (double limit : {summary.lowOhms, summary.highOhms})
        if (std::isfinite(limit)) {
            lo = std::min(lo, limit);
            hi = std::max(hi, limit);
        }
    const ValueAxis axis(lo, hi, 6);
    if (!std::isfinite(axis.to - axis.from)) { // values near the ends of the double range
        p.drawText(area, Qt::AlignCenter, tx(QT_TRANSLATE_NOOP("Report", "没有值")));
        return;
    }
    const auto xOf = [&](double v) { return plot.left() + (v - axis.from) / (axis.to - axis.from) * plot.width(); };
    const double countStep = std::max(1.0, niceStep(std::max(1, highest), 5));
    const double countTop = std::ceil(highest / countStep) * countStep;
    const auto yOf = [&](double c) { return plot.bottom() - c / countTop * plot.height(); };

    p.setPen(QPen(GridColour, 0.2 * Mm));
    for (double c = 0; c <= countTop + 1e-9; c += countStep) {
        p.drawLine(QPointF(plot.left(), yOf(c)), QPointF(plot.right(), yOf(c)));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), yOf(c) - 2.5 * Mm, 12 * Mm, 5 * Mm), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(c, 'f', 0));
        p.setPen(QPen(GridColour, 0.2 * Mm));
    }
    p.setPen(QPen(Qt::white, 0.15 * Mm));
    p.setBrush(BarColour);
    for (int i = 0; i < bins; ++i) {
        if (counts[std::size_t(i)] == 0)
            continue;
        const double left = xOf(binFrom + i * binWidth);
        const double right = xOf(binFrom + (i + 1) * binWidth);
        p.drawRect(QRectF(QPointF(left, yOf(counts[std::size_t(i)])), QPointF(right, plot.bottom())));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 0.25 * Mm));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    for (double t : ticks(axis.from, axis.to, axis.step)) {
        const double x = xOf(t);
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 1 * Mm));
        p.drawText(QRectF(x - 15 * Mm, plot.bottom() + 1.5 * Mm, 30 * Mm, 5 * Mm), Qt::AlignCenter, axis.label(t));
    }
    const struct {
        double value;
        const char *name;
    } limits[] = {{summary.lowOhms, QT_TRANSLATE_NOOP("Report", "下限")},
                  {summary.highOhms, QT_TRANSLATE_NOOP("Report", "上限")}};
    for (const auto &limit : limits) {
        if (!std::isfinite(limit.value))
            continue;
        const double x = xOf(limit.value);
        p.setPen(QPen(FailColour, 0.35 * Mm, Qt::DashLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.drawText(QRectF(x - 20 * Mm, plot.top() - 6 * Mm, 40 * Mm, 5 * Mm), Qt::AlignCenter,
                   tx(limit.name) + QLatin1Char(' ') + ohms(limit.value, summary.resolution));
    }
    p.setPen(Qt::black);
    p.drawText(QRectF(plot.left(), area.bottom() - 4 * Mm, plot.width(), 4 * Mm), Qt::AlignRight | Qt::AlignVCenter,
               tx(QT_TRANSLATE_NOOP("Report", "%1 个值，%2 组（Freedman-Diaconis）")).arg(values.size()).arg(bins));
}

void ReportPainter::numberChart(const QRectF &area)
{
    const QVector<Result> &results = file.results;
    p.setFont(font(11, true));
    p.drawText(QRectF(area.left(), area.top(), area.width(), 6 * Mm), Qt::AlignLeft | Qt::AlignVCenter,
               tx(QT_TRANSLATE_NOOP("Report", "结果与编号")));
    const QRectF plot = area.adjusted(16 * Mm, 10 * Mm, -4 * Mm, -9 * Mm);
    p.setFont(font(8));
    double lo = NAN, hi = NAN;
    qint64 firstNumber = 0, lastNumber = 0;
    for (const Result &r : results) {
        firstNumber = firstNumber == 0 ? r.number : std::min(firstNumber, r.number);
        lastNumber = std::max(lastNumber, r.number);
        if (!std::isnan(r.ohms)) {
            lo = std::isnan(lo) ? r.ohms : std::min(lo, r.ohms);
            hi = std::isnan(hi) ? r.ohms : std::max(hi, r.ohms);
        }
    }
    for (double limit : {summary.lowOhms, summary.highOhms})
        if (std::isfinite(limit)) {
            lo = std::isnan(lo) ? limit : std::min(lo, limit);
            hi = std::isnan(hi) ? limit : std::max(hi, limit);
        }
    if (results.isEmpty() || std::isnan(lo)) {
        p.drawText(plot, Qt::AlignCenter, tx(QT_TRANSLATE_NOOP("Report", "没有值")));
        return;
    }
    const ValueAxis axis(lo, hi, 5);
    if (!std::isfinite(axis.to - axis.from)) {
        p.drawText(plot, Qt::AlignCenter, tx(QT_TRANSLATE_NOOP("Report", "没有值")));
        return;
    }
    const double nFrom = firstNumber - 0.5;
    const double nTo = lastNumber + 0.5;
    const auto xOf = [&](double n) { return plot.left() + (n - nFrom) / (nTo - nFrom) * plot.width(); };
    const auto yOf = [&](double v) { return plot.bottom() - (v - axis.from) / (axis.to - axis.from) * plot.height(); };

    for (double t : ticks(axis.from, axis.to, axis.step)) {
        p.setPen(QPen(GridColour, 0.2 * Mm));
        p.drawLine(QPointF(plot.left(), yOf(t)), QPointF(plot.right(), yOf(t)));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), yOf(t) - 2.5 * Mm, 15 * Mm, 5 * Mm), Qt::AlignRight | Qt::AlignVCenter,
                   axis.label(t));
    }
    p.setPen(QPen(Qt::black, 0.25 * Mm));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    const double numberStep = std::max(1.0, niceStep(std::max(1.0, nTo - nFrom), 8));
    for (double t : ticks(std::max(1.0, nFrom), nTo, numberStep)) {
        const double x = xOf(t);
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 1 * Mm));
        p.drawText(QRectF(x - 10 * Mm, plot.bottom() + 1.5 * Mm, 20 * Mm, 5 * Mm), Qt::AlignCenter,
                   QString::number(t, 'f', 0));
    }
    p.drawText(QRectF(plot.left(), area.bottom() - 3 * Mm, plot.width(), 3 * Mm), Qt::AlignCenter,
               tx(QT_TRANSLATE_NOOP("Report", "编号")));
    for (double limit : {summary.lowOhms, summary.highOhms})
        if (std::isfinite(limit)) {
            p.setPen(QPen(FailColour, 0.3 * Mm, Qt::DashLine));
            p.drawLine(QPointF(plot.left(), yOf(limit)), QPointF(plot.right(), yOf(limit)));
        }
    // One dot per result with a value, OL as a triangle on the top edge.
    const double r = std::clamp(plot.width() / (nTo - nFrom) * 0.3, 0.25 * Mm, 0.9 * Mm);
    p.setPen(Qt::NoPen);
    for (const Result &result : results) {
        const QColor colour = result.verdict == Outcome::Pass       ? PassColour
                              : result.verdict == Outcome::Unstable ? UnstableColour
                              : result.verdict == Outcome::NotJudged ? BarColour
                                                                     : FailColour;
        p.setBrush(colour);
        const double x = xOf(result.number);
        if (std::isnan(result.ohms)) {
            if (result.reading != QLatin1String("OL"))
                continue;
            QPainterPath mark;
            mark.moveTo(x, plot.top());
            mark.lineTo(x - r * 1.2, plot.top() - r * 2);
            mark.lineTo(x + r * 1.2, plot.top() - r * 2);
            mark.closeSubpath();
            p.drawPath(mark);
        } else {
            p.drawEllipse(QPointF(x, yOf(result.ohms)), r, r);
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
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
    p.fillRect(mmRect(Margin, y, ContentWidth, HeaderHeight), QColor(0xe8, 0xe8, 0xe8));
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
            p.fillRect(mmRect(Margin, y, ContentWidth, RowHeight), QColor(0xf5, 0xf5, 0xf5));
        const QString cells[] = {QString::number(r.number), r.time, r.dut, r.point, r.reading,
                                 outcomeWord(r.verdict), withLimits ? limitsPair(r.lowOhms, r.highOhms) : QString()};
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

    if (!writer.newPage())
        return false;
    numberChart(mmRect(Margin, NumberChartTop, ContentWidth, NumberChartHeight));
    const int total = file.results.size();
    int next = std::min(total, rowsBelow(SecondTableTop));
    table(SecondTableTop, 0, next);
    int page = 2;
    for (; page < layout.tablePages; ) {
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

} // namespace

int reportPageCount(int resultCount)
{
    return layoutFor(resultCount).pages;
}

// The process's umask, read without changing it (Linux 4.7 and later); set and set back
// on older kernels.
static mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Qt's PDF engine keeps the fonts it embeds in a QHash and writes them in the hash's
// order, which follows the process's random hash seed. Hashes made while this lives use
// seed 0, so that the fonts come out in the same order in every run.
class FixedHashOrder
{
public:
    FixedHashOrder()
        : previous(qGlobalQHashSeed())
    {
        qSetGlobalQHashSeed(0);
    }
    ~FixedHashOrder() { qSetGlobalQHashSeed(previous == 0 ? 0 : -1); }

private:
    int previous;
};

bool writeReportPdf(const ResultsFile &file, QIODevice *device, const ReportOptions &options)
{
    const FixedHashOrder fixedOrder;
    QPdfWriter writer(device);
    writer.setResolution(Resolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    const Texts tx(options.language);
    writer.setTitle(options.title.isEmpty() ? tx(QT_TRANSLATE_NOOP("Report", "检验报告")) : options.title);
    writer.setCreator(program::nameAndVersion());
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    ReportPainter report(painter, file, options);
    const bool drawn = report.draw(writer);
    return painter.end() && drawn;
}

bool writeReport(const QString &resultsPath, const QString &pdfPath, const ReportOptions &options, QString &error,
                 bool *refused)
{
    const Texts tx(options.language);
    ResultsFile file;
    ReadError readError;
    if (refused)
        *refused = false;
    if (!readResultsFile(resultsPath, file, readError, tx)) {
        if (refused)
            *refused = readError.line > 0;
        error = readError.line > 0
                        ? tx(QT_TRANSLATE_NOOP("Report", "%1 第 %2 行：%3"))
                                  .arg(resultsPath)
                                  .arg(readError.line)
                                  .arg(readError.message)
                        : tx(QT_TRANSLATE_NOOP("Report", "无法读取 %1：%2")).arg(resultsPath, readError.message);
        return false;
    }
    if (options.replace) {
        QSaveFile out(pdfPath);
        if (!out.open(QIODevice::WriteOnly)) {
            error = tx(QT_TRANSLATE_NOOP("Report", "无法创建 %1：%2")).arg(pdfPath, out.errorString());
            return false;
        }
        if (!writeReportPdf(file, &out, options) || !out.commit()) {
            out.cancelWriting();
            error = tx(QT_TRANSLATE_NOOP("Report", "无法写入 %1：%2")).arg(pdfPath, out.errorString());
            return false;
        }
        return true;
    }
    // Written whole beside the target, synced, then linked to the target's name: link()
    // never replaces a file, so a file that appeared meanwhile is kept too.
    if (QFileInfo::exists(pdfPath)) {
        error = tx(QT_TRANSLATE_NOOP("Report", "%1 已存在，不覆盖")).arg(pdfPath);
        return false;
    }
    QTemporaryFile out(QFileInfo(pdfPath).absolutePath() + QStringLiteral("/.report-XXXXXX.pdf"));
    if (!out.open()) {
        error = tx(QT_TRANSLATE_NOOP("Report", "无法创建 %1：%2")).arg(pdfPath, out.errorString());
        return false;
    }
    // A temporary file is made 0600; the report is a file like any other the program
    // makes, 0666 less the umask.
    if (!writeReportPdf(file, &out, options) || !out.flush() || ::fchmod(out.handle(), 0666 & ~currentUmask()) != 0
        || ::fsync(out.handle()) != 0) {
        error = tx(QT_TRANSLATE_NOOP("Report", "无法写入 %1：%2")).arg(pdfPath, out.errorString());
        return false;
    }
    if (::link(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(pdfPath).constData()) != 0) {
        const int failure = errno;
        error = failure == EEXIST ? tx(QT_TRANSLATE_NOOP("Report", "%1 已存在，不覆盖")).arg(pdfPath)
                                  : tx(QT_TRANSLATE_NOOP("Report", "无法创建 %1：%2"))
                                            .arg(pdfPath, QString::fromLocal8Bit(std::strerror(failure)));
        return false;
    }
    return true;
}

} // namespace report
