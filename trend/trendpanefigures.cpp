// The panel of figures beside the trend plot: the statistics of the whole tab and of
// the visible range, the verdict counts and the process capability, and the same figures
// as text for the clipboard.

#include "trend/trendpane.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

#include <cmath>

namespace {

// Stands for a figure that does not exist, and is also what a figure label holds until it is first
// filled.
const QString Absent = QStringLiteral("—");

// Each label starts on the dash and can be selected with the mouse. The minimum width keeps a
// column from shrinking below 96 pixels while it holds nothing but dashes.
QLabel *figureLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(Absent, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(96);
    return label;
}

} // namespace

// The figures: whole tab and visible range side by side, in a frame of their own.
QWidget *TrendPane::makeFigurePanel()
{
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(panel);
    wholeHeader = new QLabel(panel);
    visibleHeader = new QLabel(panel);
    wholeHeader->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    visibleHeader->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(wholeHeader, 0, 1);
    grid->addWidget(visibleHeader, 0, 2);
    countRow = addFigureRow(grid, 1, "statCount", "visibleCount");
    overloadRow = addFigureRow(grid, 2, "statOverload", "visibleOverload");
    minRow = addFigureRow(grid, 3, "statMin", "visibleMin");
    maxRow = addFigureRow(grid, 4, "statMax", "visibleMax");
    meanRow = addFigureRow(grid, 5, "statMean", "visibleMean");
    stdRow = addFigureRow(grid, 6, "statStd", "visibleStd");
    spanRow = addFigureRow(grid, 7, "statSpan", "visibleSpan");
    slopeRow = addFigureRow(grid, 8, "statSlope", "visibleSlope");
    auto *rule = new QFrame(panel);
    rule->setFrameShape(QFrame::HLine);
    grid->addWidget(rule, 9, 0, 1, 3);
    passRow = addFigureRow(grid, 10, "statPass", nullptr);
    failLowRow = addFigureRow(grid, 11, "statFailLow", nullptr);
    failHighRow = addFigureRow(grid, 12, "statFailHigh", nullptr);
    yieldRow = addFigureRow(grid, 13, "statYield", nullptr);
    cpRow = addFigureRow(grid, 14, "statCp", nullptr);
    cpkRow = addFigureRow(grid, 15, "statCpk", nullptr);
    ppRow = addFigureRow(grid, 16, "statPp", nullptr);
    ppkRow = addFigureRow(grid, 17, "statPpk", nullptr);
    grid->setRowStretch(18, 1);
    if (abscissa != Abscissa::Time) {
        // Record numbers carry no time: no slope for the stored records.
        slopeRow.caption->hide();
        slopeRow.whole->hide();
        slopeRow.visible->hide();
    }
    return panel;
}

// Puts the pane's prefix before the name in camel case: with prefix "log", "statMin" becomes
// "logStatMin".
QString TrendPane::figureName(const char *base) const
{
    const QString name = QString::fromLatin1(base);
    if (prefix.isEmpty())
        return name;
    return prefix + name.left(1).toUpper() + name.mid(1);
}

// Needs a grid already installed on its panel, because the panel found through it becomes the
// parent, and so the owner, of the new labels. The caption is created without text.
TrendPane::FigureRow TrendPane::addFigureRow(QGridLayout *grid, int row, const char *wholeName,
                                             const char *visibleName)
{
    QWidget *panel = grid->parentWidget();
    FigureRow figures;
    figures.caption = new QLabel(panel);
    figures.whole = figureLabel(panel, figureName(wholeName));
    grid->addWidget(figures.caption, row, 0);
    grid->addWidget(figures.whole, row, 1);
    if (visibleName) {
        figures.visible = figureLabel(panel, figureName(visibleName));
        grid->addWidget(figures.visible, row, 2);
    }
    return figures;
}

// Fills one of the two columns, chosen by `whole`. The two digits must belong to the extremes of
// the same `stats`, while the resolution is that of the entire tab for either column.
void TrendPane::showFigures(const trend::RunningStats &stats, bool whole, int minimumDigit, int maximumDigit)
{
    const int resolution = data.resolution();
    // formatOhms gives an empty string for a value that is not finite, so a missing mean or slope
    // arrives here as empty text and shows as the dash.
    auto put = [whole](const FigureRow &row, const QString &text) {
        QLabel *label = whole ? row.whole : row.visible;
        if (label)
            label->setText(text.isEmpty() ? Absent : text);
    };
    // Derived figures get one digit more than the finest reading. At resolution -5, a mean of
    // 0.0123456 gets last digit -6 and reads 12.346 in milliohms.
    auto ohms = [resolution](double value) {
        return trend::formatOhms(value, trend::figureLastDigit(value, resolution));
    };
    put(countRow, QString::number(stats.count()));
    put(overloadRow, QString::number(stats.overloadCount()));
    // The extremes are readings: with the instrument's digits as long as nothing changed
    // them; after a zero or a temperature correction they are derived figures.
    const bool raw = data.correction().isIdentity();
    put(minRow, raw ? trend::formatOhms(stats.minimum(), minimumDigit) : ohms(stats.minimum()));
    put(maxRow, raw ? trend::formatOhms(stats.maximum(), maximumDigit) : ohms(stats.maximum()));
    put(meanRow, ohms(stats.mean()));
    put(stdRow, ohms(stats.standardDeviation()));
    put(spanRow, ohms(stats.span()));
    // The slope is in ohms per second, as x is in seconds, hence 3600 for the hour. The unit is
    // added to a non-empty text alone, or a missing slope would show as "/h" instead of the dash.
    const QString slope = ohms(stats.slope() * 3600.0);
    put(slopeRow, slope.isEmpty() ? slope : slope + QStringLiteral("/h"));
}

// The verdict counts and the process capability, over the whole tab.
void TrendPane::showVerdictFigures()
{
    const judgement::VerdictCounts &counts = data.counts();
    const bool judged = data.limits().enabled;
    passRow.whole->setText(judged ? QString::number(counts.pass) : Absent);
    failLowRow.whole->setText(judged ? QString::number(counts.failLow) : Absent);
    failHighRow.whole->setText(judged ? QString::number(counts.failHigh) : Absent);
    const double yield = counts.yieldPercent();
    yieldRow.whole->setText(judged && !std::isnan(yield) ? QString::number(yield, 'f', 1) + QStringLiteral("%")
                                                         : Absent);
    // Process capability over every reading of the tab with a value: Cp and Cpk from the
    // within σ (moving ranges of consecutive readings), Pp and Ppk from the overall σ.
    const trend::RunningStats &all = data.stats();
    const judgement::Limits &limits = data.limits();
    const judgement::Capability c = judgement::capability(
            judged ? limits.low : trend::NoValue, judged ? limits.high : trend::NoValue, all.mean(),
            data.movingRange().sigmaWithin(), all.standardDeviation(), all.count());
    const auto show = [this](FigureRow &row, const judgement::Index &index) {
        row.whole->setText(std::isfinite(index.value) ? QString::number(index.value, 'f', 2) : Absent);
        row.caption->setText(QStringLiteral("%1 (n=%2)").arg(QLatin1String(index.name)).arg(index.n));
    };
    show(cpRow, c.cp);
    show(cpkRow, c.cpk);
    show(ppRow, c.pp);
    show(ppkRow, c.ppk);
}

QString TrendPane::statisticsText() const
{
    QStringList lines;
    lines << QStringLiteral("\t%1\t%2").arg(wholeHeader->text(), visibleHeader->text());
    for (const FigureRow *row : {&countRow, &overloadRow, &minRow, &maxRow, &meanRow, &stdRow, &spanRow,
                                 &slopeRow, &passRow, &failLowRow, &failHighRow, &yieldRow, &cpRow, &cpkRow, &ppRow, &ppkRow}) {
        if (row->caption->isHidden())
            continue;
        QString line = row->caption->text() + QLatin1Char('\t') + row->whole->text();
        if (row->visible)
            line += QLatin1Char('\t') + row->visible->text();
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}
