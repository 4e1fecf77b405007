// The parts pages of a results file with part rows: the parts and their yields, the plans
// with their SHA-256, the failing parts with their failed points, and a table of every
// point's figures, plan by plan. Laid out as blocks of known height before the first
// page is drawn, so that every footer can say how many pages there are.

#include "report/reportpainter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace report {

using namespace page;

namespace {

constexpr double LineHeight = 5;     // a label and its figure
constexpr double TextLine = 4.5;     // a line of a failing part
constexpr double SubCaption = 8;     // plans, failing parts, points
constexpr double PlanHeight = 10;    // a plan's name and its SHA-256 below it
constexpr double NoteGap = 1.5;

// The point table's columns: point, n, mean, σ, minimum, maximum, limits, Cp, Cpk, Pp, Ppk.
// σ is as wide as the mean: both have a digit more than the readings ("12.0405mΩ",
// "1.2583mΩ"); a long point name is cut, a figure never.
const double PointWidths[] = {12, 8, 20, 20, 17, 17, 46, 10, 10, 10, 10};
constexpr int PointColumns = 11;

} // namespace

std::vector<Block> ReportPainter::partsBlocks()
{
    std::vector<Block> blocks;
    const auto add = [&blocks](double height, std::function<void(double)> draw, bool keepWithNext = false,
                               int header = -1) {
        blocks.push_back({height, std::move(draw), header, keepWithNext});
        return int(blocks.size()) - 1;
    };
    // A paragraph of small print over the content's width, its height measured now with
    // the font the page draws it with.
    const auto note = [&](const QString &text) {
        const QFont small = font(8);
        const QRectF used = QFontMetricsF(small, p.device())
                                    .boundingRect(mmRect(Margin, 0, ContentWidth, 200), Qt::TextWordWrap, text);
        add(used.height() / Mm + 0.6 + NoteGap, [this, text, small](double y) {
            p.setFont(small);
            p.drawText(mmRect(Margin, y + 0.6, ContentWidth, 200), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       text);
        });
    };
    const auto subCaption = [&](const QString &caption) {
        add(SubCaption, [this, caption](double y) {
            p.setFont(font(10, true));
            p.drawText(mmRect(Margin, y + 1, ContentWidth, 6), Qt::AlignLeft | Qt::AlignVCenter, caption);
        }, true);
    };
    const auto figureLine = [&](const QString &label, const QString &value) {
        add(LineHeight, [this, label, value](double y) {
            p.setFont(font(9, true));
            p.drawText(mmRect(Margin, y, LabelWidth, 5), Qt::AlignLeft | Qt::AlignVCenter, label);
            p.setFont(font(9));
            p.drawText(mmRect(Margin + LabelWidth, y, ContentWidth - LabelWidth, 5), Qt::AlignLeft | Qt::AlignVCenter,
                       value);
        });
    };

    add(10, [this](double y) { section(y, tx(QT_TRANSLATE_NOOP("Report", "零件与测点"))); }, true);
    figureLine(tx(QT_TRANSLATE_NOOP("Report", "零件数")),
               tx(QT_TRANSLATE_NOOP("Report", "%1 个：PASS %2，FAIL %3，INCOMPLETE %4"))
                       .arg(parts.parts)
                       .arg(parts.pass)
                       .arg(parts.fail)
                       .arg(parts.incomplete));
    const auto yield = [this](double percent, std::int64_t of) {
        if (parts.judged() == 0)
            return QStringLiteral("—");
        return tx(QT_TRANSLATE_NOOP("Report", "%1（%2 / %3 个已判定零件）"))
                .arg(percentText(percent))
                .arg(of)
                .arg(parts.judged());
    };
    figureLine(tx(QT_TRANSLATE_NOOP("Report", "零件合格率")), yield(parts.yieldPercent, parts.pass));
    figureLine(tx(QT_TRANSLATE_NOOP("Report", "一次合格率")), yield(parts.firstPassYieldPercent, parts.firstPass));
    note(tx(QT_TRANSLATE_NOOP("Report",
                              "零件合格率 = PASS / 已判定的零件（PASS + FAIL；INCOMPLETE 的零件未判定，"
                              "与结果的合格率同一规则）。一次合格率 = 没有重测任何测点就合格的零件 / 已判定的零件。"
                              "零件的测点按各自最近一次采集计。")));

    subCaption(tx(QT_TRANSLATE_NOOP("Report", "测试方案")));
    for (const PlanIdentity &plan : parts.plans) {
        add(PlanHeight, [this, plan](double y) {
            p.setFont(font(9, true));
            const QFontMetricsF metrics(p.font(), p.device());
            p.drawText(mmRect(Margin, y, ContentWidth, 5), Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(plan.name, Qt::ElideRight, ContentWidth * Mm));
            p.setFont(font(8));
            p.drawText(mmRect(Margin + 4, y + 4.5, 20, 4.5), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("SHA-256"));
            p.setFont(fixedWidthFont(6.5));
            p.drawText(mmRect(Margin + 24, y + 4.5, ContentWidth - 24, 4.5), Qt::AlignLeft | Qt::AlignVCenter,
                       plan.sha256);
        });
    }

    subCaption(tx(QT_TRANSLATE_NOOP("Report", "不合格零件")));
    if (parts.failing.isEmpty())
        figureLine(tx(QT_TRANSLATE_NOOP("Report", "无")), QString());
    // One part on as many lines as its failed points need, every line a block of its own:
    // a part with hundreds of failed points runs on over the page.
    const QFont lineFont = font(9);
    const QFontMetricsF lineMetrics(lineFont, p.device());
    for (const FailingPart &part : parts.failing) {
        QString text = failingPartText(part);
        if (!part.balancePoints.isEmpty() && !part.balance.passed)
            text += (part.points.isEmpty() ? QString() : QStringLiteral(", "))
                    + tx(QT_TRANSLATE_NOOP("Report", "%1 不平衡 %2 %，超过允许的 %3 %"))
                              .arg(part.balancePoints.join(QLatin1Char('/')),
                                   QString::number(part.balance.imbalancePercent, 'f', 2),
                                   QString::number(part.balance.maxPercent, 'g', 6));
        const QStringList words = text.split(QLatin1Char(' '));
        QString current;
        bool first = true;
        const auto flush = [&]() {
            const double indent = first ? 0 : 6;
            add(TextLine, [this, current, indent, lineFont](double y) {
                p.setFont(lineFont);
                p.setPen(FailColour);
                p.drawText(mmRect(Margin + indent, y, ContentWidth - indent, TextLine),
                           Qt::AlignLeft | Qt::AlignVCenter, current);
                p.setPen(Qt::black);
            });
            first = false;
        };
        for (const QString &word : words) {
            const QString longer = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            const double room = (ContentWidth - (first ? 0 : 6)) * Mm;
            if (!current.isEmpty() && lineMetrics.horizontalAdvance(longer) > room) {
                flush();
                current = word;
            } else {
                current = longer;
            }
        }
        if (!current.isEmpty())
            flush();
    }

    subCaption(tx(QT_TRANSLATE_NOOP("Report", "各测点统计")));
    bool anyChanged = false;
    int header = -1;
    int row = 0;
    QString plan;
    for (int i = 0; i < parts.points.size(); ++i) {
        const PointFigures &point = parts.points[i];
        anyChanged = anyChanged || point.limitsChanged;
        const QString key = point.plan + QLatin1Char('\n') + point.planSha256;
        if (header < 0 || key != plan) {
            plan = key;
            row = 0;
            // The plan's name over the header row, with the start of its SHA-256 to tell
            // two versions of a plan apart; both drawn again where its table runs on to
            // another page.
            const QString caption = point.plan + QStringLiteral("  (SHA-256 ") + point.planSha256.left(12)
                                    + QStringLiteral("…)");
            header = add(CaptionHeight + HeaderHeight, [this, caption](double y) {
                p.setFont(font(9, true));
                const QFontMetricsF metrics(p.font(), p.device());
                p.drawText(mmRect(Margin, y, ContentWidth, CaptionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                           metrics.elidedText(caption, Qt::ElideRight, ContentWidth * Mm));
                const QString headers[] = {tx(QT_TRANSLATE_NOOP("Report", "测点")), QStringLiteral("n"),
                                           tx(QT_TRANSLATE_NOOP("Report", "平均值")), QStringLiteral("σ"),
                                           tx(QT_TRANSLATE_NOOP("Report", "最小值")),
                                           tx(QT_TRANSLATE_NOOP("Report", "最大值")),
                                           tx(QT_TRANSLATE_NOOP("Report", "限值")), QStringLiteral("Cp"),
                                           QStringLiteral("Cpk"), QStringLiteral("Pp"), QStringLiteral("Ppk")};
                const double top = y + CaptionHeight;
                p.fillRect(mmRect(Margin, top, ContentWidth, HeaderHeight), HeaderFill);
                p.setFont(font(8, true));
                double x = Margin;
                for (int c = 0; c < PointColumns; ++c) {
                    p.drawText(mmRect(x + 1, top, PointWidths[c] - 2, HeaderHeight), Qt::AlignLeft | Qt::AlignVCenter,
                               headers[c]);
                    x += PointWidths[c];
                }
            }, true);
        }
        const QStringList cells = QStringList{point.point} + pointCells(point);
        const bool striped = row++ % 2 == 1;
        add(RowHeight, [this, cells, striped](double y) {
            if (striped)
                p.fillRect(mmRect(Margin, y, ContentWidth, RowHeight), StripeFill);
            p.setFont(font(8));
            const QFontMetricsF metrics(p.font(), p.device());
            double x = Margin;
            for (int c = 0; c < PointColumns; ++c) {
                p.drawText(mmRect(x + 1, y, PointWidths[c] - 2, RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                           metrics.elidedText(cells[c], Qt::ElideRight, (PointWidths[c] - 2) * Mm));
                x += PointWidths[c];
            }
        }, false, header);
    }
    note(tx(QT_TRANSLATE_NOOP("Report",
                              "n = 测点有值的采集次数（含重测；OL 和 UNSTABLE 没有值）。统计值取自判定所用的值，"
                              "即读数减去引线归零并经温度修正后的值；σ 为样本标准差 (n-1)；"
                              "Cp = (上限 - 下限) / 6σ，Cpk = min(上限 - 平均值, 平均值 - 下限) / 3σ，σ 取组内值"
                              "（相邻采集值移动极差的平均值 / 1.128）；Pp、Ppk 同式，σ 取总体样本标准差；"
                              "少于两个值、σ 为 0 或缺少限值时为“—”。")));
    if (anyChanged)
        note(tx(QT_TRANSLATE_NOOP("Report", "* 运行中更改过限值：显示最近一次采集的限值，Cp、Cpk、Pp 和 Ppk 不计算。")));
    return blocks;
}

std::vector<std::vector<int>> ReportPainter::paginate(const std::vector<Block> &blocks)
{
    std::vector<std::vector<int>> pages(1);
    double y = Margin;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block &block = blocks[i];
        // A caption goes over to the next page with the block it stands above.
        double need = block.height;
        for (std::size_t k = i; blocks[k].keepWithNext && k + 1 < blocks.size(); ++k)
            need += blocks[k + 1].height;
        if (y + need > TableBottom && !pages.back().empty()) {
            pages.emplace_back();
            y = Margin;
            if (block.header >= 0) {
                pages.back().push_back(block.header);
                y += blocks[std::size_t(block.header)].height;
            }
        }
        pages.back().push_back(int(i));
        y += block.height;
    }
    return pages;
}

void ReportPainter::partsPage(const std::vector<Block> &blocks, const std::vector<int> &onPage)
{
    double y = Margin;
    for (int index : onPage) {
        const Block &block = blocks[std::size_t(index)];
        block.draw(y);
        y += block.height;
    }
    p.setPen(Qt::black);
}

} // namespace report
