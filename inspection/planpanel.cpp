/*
 * Builds the widgets of the test plan strip and redraws them from the controller, which holds the
 * plans, the choice and the part sequence. Three controller signals drive the redraw: loaded plans
 * refill the combo, a choice moves its index, and a changed sequence rebuilds the points table.
 * Input runs the other way, into choosePlan() and redoPoint() or out as the panel's own signals.
 * Combo entry 0 stands for no plan and has to exist before showPlans() runs, because the refill
 * keeps it and retranslate() sets its text.
 */
#include "inspection/planpanel.h"

#include "inspection/inspectioncontroller.h"
#include "typed/typedvalue.h"
#include "widgets/tablecell.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The order has to match the header labels in retranslate() and the cells built in showPoints(),
// both of which are filled by position. ColumnCount stays last so that it equals the number of
// columns.
enum Column { NameColumn, LowColumn, HighColumn, ZeroColumn, ReadingColumn, StateColumn, ColumnCount };

// The points the list shows without scrolling.
constexpr int ShownPoints = 5;


QStandardItem *cell(const QString &text) { return tableCell(text); }

QFont scaled(const QFont &font, double factor) { return scaledFont(font, factor); }

} // namespace

// Divides by the power of ten that prefixExponent() picks: with an exponent of -3, 0.011858 is
// divided by 0.001 and shown as 11.858 followed by the prefixed unit. Zero, NaN and infinity give
// empty text, which leaves the table cell blank.
QString limitText(double ohms)
{
    if (!std::isfinite(ohms) || ohms == 0)
        return QString();
    const int prefix = trend::prefixExponent(ohms);
    return QString::number(ohms / std::pow(10.0, prefix), 'g', 6) + trend::prefixedUnit(prefix);
}

PlanPanel::PlanPanel(InspectionController *controller, QWidget *parent)
    : QWidget(parent)
    , controller(controller)
{
    setObjectName(QStringLiteral("planPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *top = new QHBoxLayout;
    planLabel = new QLabel(this);
    planCombo = new QComboBox(this);
    planCombo->setObjectName(QStringLiteral("planCombo"));
    planCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    temperatureLabel = new QLabel(this);
    temperatureEdit = new QLineEdit(this);
    temperatureEdit->setObjectName(QStringLiteral("temperatureEdit"));
    temperatureEdit->setPlaceholderText(QStringLiteral("20"));
    temperatureEdit->setMaximumWidth(90);
    redoButton = new QPushButton(this);
    redoButton->setObjectName(QStringLiteral("redoPointBtn"));
    abortButton = new QPushButton(this);
    abortButton->setObjectName(QStringLiteral("abortPartBtn"));
    top->addWidget(planLabel);
    top->addWidget(planCombo);
    top->addWidget(temperatureLabel);
    top->addWidget(temperatureEdit);
    top->addStretch(1);
    top->addWidget(redoButton);
    top->addWidget(abortButton);
    layout->addLayout(top);

    planErrorsLabel = new QLabel(this);
    planErrorsLabel->setObjectName(QStringLiteral("planErrorsLabel"));
    planErrorsLabel->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    planErrorsLabel->setWordWrap(true);
    planErrorsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(planErrorsLabel);

    touchLabel = new QLabel(this);
    touchLabel->setObjectName(QStringLiteral("touchLabel"));
    QFont large = scaled(touchLabel->font(), 1.8);
    large.setBold(true);
    touchLabel->setFont(large);
    layout->addWidget(touchLabel);

    points = new QStandardItemModel(0, ColumnCount, this);
    pointsView = new QTableView(this);
    pointsView->setObjectName(QStringLiteral("pointsView"));
    pointsView->setModel(points);
    pointsView->setSelectionMode(QAbstractItemView::NoSelection);
    pointsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pointsView->verticalHeader()->hide();
    pointsView->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(pointsView);

    // The item data is the plan's path. Entry 0 carries no data, so choosing it passes an empty
    // string, which showChoice() likewise reads as no plan.
    connect(planCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { this->controller->choosePlan(planCombo->itemData(index).toString()); });
    // The signal goes out only when the controller accepted the redo, so a listener may count on
    // the sequence having gone back.
    connect(redoButton, &QPushButton::clicked, this, [this] {
        if (this->controller->redoPoint())
            emit redoRequested();
    });
    connect(abortButton, &QPushButton::clicked, this, &PlanPanel::abortRequested);
    connect(temperatureEdit, &QLineEdit::editingFinished, this, &PlanPanel::temperatureEdited);

    connect(controller, &InspectionController::plansLoaded, this, &PlanPanel::showPlans);
    connect(controller, &InspectionController::planChosen, this, &PlanPanel::showChoice);
    connect(controller, &InspectionController::sequenceChanged, this, &PlanPanel::showPoints);

    planCombo->addItem(QString());
    showPlans();
}

// Besides the fixed labels this rewrites the plan problems and the points, since the state words
// in the table are translated text too. showPlans() also ends here, which is how the panel gets
// its first texts.
void PlanPanel::retranslate()
{
    planLabel->setText(tr("测试计划"));
    planCombo->setItemText(0, tr("不用计划"));
    temperatureLabel->setText(tr("温度 (°C)"));
    redoButton->setText(tr("重测此点"));
    abortButton->setText(tr("中止被测件"));
    points->setHorizontalHeaderLabels({tr("测试点"), tr("下限"), tr("上限"), tr("零点"), tr("读数"), tr("状态")});
    const QStringList problems = controller->planProblems();
    planErrorsLabel->setText(problems.isEmpty() ? QString() : tr("无法使用的计划：") + QLatin1Char('\n') + problems.join(QLatin1Char('\n')));
    // Hidden when there are no problems, so the empty label takes no room in the layout.
    planErrorsLabel->setVisible(!problems.isEmpty());
    showPoints();
}

void PlanPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The problems must be reworded first, because retranslate() reads them back from the
        // controller as finished text.
        controller->rewordPlanProblems();
        retranslate();
    }
    QWidget::changeEvent(event);
}

void PlanPanel::showPlans()
{
    {
        // Removing and adding entries can move the current index, and each move would reach
        // choosePlan() while the list is half built. The block ends with this scope, before
        // showChoice() sets the index.
        const QSignalBlocker blocker(planCombo);
        // Entry 0 stays; the entry at position 1 is removed again and again until it is the only
        // one left.
        while (planCombo->count() > 1)
            planCombo->removeItem(1);
        for (const plans::TestPlan &plan : controller->availablePlans())
            planCombo->addItem(plan.name, plan.path);
    }
    showChoice();
    retranslate();
}

void PlanPanel::showChoice()
{
    const QString file = controller->chosenPlanFile();
    // findData() gives -1 for a chosen file that is not in the list, and the combo then falls back
    // to entry 0.
    const int index = file.isEmpty() ? 0 : planCombo->findData(file);
    // The choice comes from the controller here, so it must not be sent back to it as a new one.
    const QSignalBlocker blocker(planCombo);
    planCombo->setCurrentIndex(index < 0 ? 0 : index);
}

QString PlanPanel::refusalText(plans::PartSequence::StartError error) const
{
    const QString plan = controller->plan() ? controller->plan()->name : QString();
    // There is no default case, so a compiler can warn when a new StartError value has no text.
    // None leaves the switch and ends at the empty string.
    switch (error) {
    case plans::PartSequence::StartError::None:
        break;
    case plans::PartSequence::StartError::EmptyId:
        return tr("没有被测件编号");
    case plans::PartSequence::StartError::TemperatureNeeded:
        return tr("计划“%1”按温度修正：请先输入温度").arg(plan);
    case plans::PartSequence::StartError::TemperatureOutOfRange:
        return tr("温度“%1”不可用于计划“%2”的修正").arg(temperatureEdit->text(), plan);
    }
    return QString();
}

QString PlanPanel::touchText() const
{
    const plans::PartSequence *sequence = controller->partSequence();
    if (!sequence || !sequence->isOpen())
        return QString();
    const int index = sequence->currentIndex();
    // The index counts from 0 and the text from 1: index 1 in a plan of 12 points reads as point 2
    // of 12. The lookup relies on currentIndex() being a valid index while the sequence is open.
    return tr("请测 %1 — 第 %2 个，共 %3 个")
            .arg(sequence->plan().points[std::size_t(index)].name)
            .arg(index + 1)
            .arg(sequence->plan().points.size());
}

QString PlanPanel::temperatureText() const
{
    return temperatureEdit->text();
}

void PlanPanel::setTemperatureText(const QString &text)
{
    temperatureEdit->setText(text);
}

// Rebuilds the whole table from the sequence on each change rather than patching single rows, so
// the rows cannot drift from the sequence. Without a sequence the table, touch text and buttons
// are hidden.
void PlanPanel::showPoints()
{
    const plans::PartSequence *sequence = controller->partSequence();
    const bool shown = bool(sequence);
    for (QWidget *w : {static_cast<QWidget *>(touchLabel), static_cast<QWidget *>(pointsView),
                       static_cast<QWidget *>(redoButton), static_cast<QWidget *>(abortButton)})
        w->setVisible(shown);
    const bool temperature = shown && sequence->plan().temperature.has_value();
    temperatureLabel->setVisible(temperature);
    temperatureEdit->setVisible(temperature);
    // Done before the early return, so that no rows of an earlier part are left in the hidden
    // table.
    points->removeRows(0, points->rowCount());
    if (!shown)
        return;
    const plans::TestPlan &plan = sequence->plan();
    const int current = sequence->currentIndex();
    for (int i = 0; i < int(plan.points.size()); ++i) {
        const plans::PlanPoint &p = plan.points[std::size_t(i)];
        const std::optional<plans::PointResult> &result = sequence->result(i);
        QString state = tr("等待");
        QColor colour;
        // The current point is shown as waiting even if it has a result from before, since that is
        // the one about to be replaced. With point 2 current, points 0 and 1 show their verdicts
        // and those without a result wait.
        if (i == current && sequence->redoing()) {
            state = tr("等待（重测）");
        } else if (result && i != current) {
            state = inspection::verdictText(result->verdict);
            // Only Pass is green; a verdict of any other kind is red.
            colour = result->verdict == inspection::Verdict::Pass ? QColor(0, 150, 0) : QColor(200, 0, 0);
        }
        QList<QStandardItem *> row{cell(p.name), cell(limitText(p.limits.low)), cell(limitText(p.limits.high)),
                                   cell(limitText(p.zeroOhms)), cell(result ? result->reading : QString()),
                                   cell(state)};
        // A default QColor is invalid, so waiting rows keep the view's normal text colour.
        if (colour.isValid())
            row[StateColumn]->setForeground(colour);
        if (i == current) {
            for (QStandardItem *item : row) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setBackground(QColor(255, 240, 170));
            }
        }
        points->appendRow(row);
    }
    pointsView->resizeColumnsToContents();
    // Every point in view up to ShownPoints of them, never squeezed by the results list
    // below; a longer plan scrolls to the point to touch.
    const int rows = std::min(int(plan.points.size()), ShownPoints);
    // Header, visible rows and the frame's top and bottom edge: a plan of 12 points gets room for
    // 5 rows, one of 3 points for 3.
    const int height = pointsView->horizontalHeader()->sizeHint().height()
            + rows * pointsView->verticalHeader()->defaultSectionSize() + 2 * pointsView->frameWidth();
    pointsView->setFixedHeight(height);
    // A negative index means there is no point to touch, so there is nothing to scroll to.
    if (current >= 0)
        pointsView->scrollTo(points->index(current, 0));
    touchLabel->setText(touchText());
    // A redo captures the point before the current one again. It therefore needs an open part, a
    // point already passed (current above 0) and no other redo under way.
    redoButton->setEnabled(sequence->isOpen() && !sequence->redoing() && current > 0);
    abortButton->setEnabled(sequence->isOpen());
}
