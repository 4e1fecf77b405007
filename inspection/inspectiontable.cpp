/*
 * Turns each result into a row of text cells at the bottom of a model owned by the view. The
 * window connects the controller's rowListed signal to append, so rows arrive here already
 * formatted for nothing but their kind, verdict and last digit. Copying reads the cells back from
 * the model, so the clipboard gets the rounded text shown, not the figures behind it. A language
 * change renews the headers and the menu text; rows already listed stay as they were written.
 */
#include "inspection/inspectiontable.h"

#include "inspection/capturerule.h"
#include "trend/trendstats.h"
#include "widgets/tablecell.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QStandardItemModel>

#include <cmath>
#include <set>

namespace {

// The order is shared by position with the cells built in append and the labels in retranslate: a
// column added or moved here must change in both.
enum Column { NumberColumn, TimeColumn, DutColumn, PointColumn, ReadingColumn, VerdictColumn, SamplesColumn,
              SdColumn, SlopeColumn, ColumnCount };

} // namespace

InspectionTable::InspectionTable(QWidget *parent)
    : QTableView(parent)
{
    setObjectName(QStringLiteral("resultsView"));
    listed = new QStandardItemModel(0, ColumnCount, this);
    setModel(listed);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    // The context menu is built from the widget's actions, so addAction below is enough to put
    // copying there; the window adds its report action the same way.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    copyAction = new QAction(this);
    copyAction->setObjectName(QStringLiteral("copyResultsAct"));
    copyAction->setShortcut(QKeySequence::Copy);
    // Ctrl+C copies rows only while the table itself has the focus, leaving the key to the text
    // fields otherwise.
    copyAction->setShortcutContext(Qt::WidgetShortcut);
    addAction(copyAction);
    connect(copyAction, &QAction::triggered, this, &InspectionTable::copySelection);
    // Last, because it writes to both the model and the action created above.
    retranslate();
}

void InspectionTable::append(const results::Row &row, const QDateTime &time, int lastDigit)
{
    const bool isPart = row.kind == results::Kind::Part;
    QString sd;
    QString slope;
    if (!isPart) {
        sd = trend::formatOhms(row.stdOhms, lastDigit);
        // A slope that is NaN or infinite leaves its cell blank.
        if (std::isfinite(row.slopeOhmsPerSecond))
            slope = trend::formatOhms(row.slopeOhmsPerSecond, lastDigit) + QStringLiteral("/s");
    }
    // The number is counted before the row is added: an empty list gives 1.
    QList<QStandardItem *> cells{tableCell(QString::number(listed->rowCount() + 1)),
                                 tableCell(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                                 tableCell(row.dut),
                                 tableCell(row.point),
                                 tableCell(row.reading),
                                 tableCell(inspection::verdictText(row.verdict)),
                                 tableCell(isPart ? QString() : QString::number(row.samples)),
                                 tableCell(sd),
                                 tableCell(slope)};
    // Red for what did not pass; a conditional statement in the orange of its panel (a
    // conditional pass in dark olive, readable on white), so it is never read as a plain word.
    if (row.verdict == results::Verdict::ConditionalPass)
        cells[VerdictColumn]->setForeground(QColor(110, 140, 0));
    else if (judgement::isConditional(row.verdict))
        cells[VerdictColumn]->setForeground(QColor(215, 95, 0));
    else if (row.verdict != results::Verdict::Pass && row.verdict != results::Verdict::NotJudged)
        cells[VerdictColumn]->setForeground(QColor(200, 0, 0));
    if (isPart) {
        QFont bold = cells[VerdictColumn]->font();
        bold.setBold(true);
        for (QStandardItem *item : cells)
            item->setFont(bold);
    }
    // The model takes ownership of the cells.
    listed->appendRow(cells);
    resizeColumnsToContents();
    scrollToBottom();
}

void InspectionTable::copySelection() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    // The selection comes in no guaranteed order; the set sorts it, so rows picked as 4 then 1 are
    // copied as 1, 4.
    std::set<int> numbers;
    for (const QModelIndex &index : selected)
        numbers.insert(index.row());
    QStringList lines;
    for (int r : numbers) {
        QStringList cells;
        for (int c = 0; c < ColumnCount; ++c)
            cells << listed->item(r, c)->text();
        lines << cells.join(QLatin1Char('\t'));
    }
    // With nothing selected the clipboard keeps its content.
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void InspectionTable::retranslate()
{
    listed->setHorizontalHeaderLabels({tr("序号"), tr("时间"), QStringLiteral("DUT"), tr("测试点"), tr("读数"),
                                       tr("判定"), QStringLiteral("N"), QStringLiteral("σ"), tr("斜率")});
    copyAction->setText(tr("复制所选行"));
}

void InspectionTable::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QTableView::changeEvent(event);
}
