#include "inspection/planpanel.h"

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

enum Column { NameColumn, LowColumn, HighColumn, ZeroColumn, ReadingColumn, StateColumn, ColumnCount };

// The points the list shows without scrolling.
constexpr int ShownPoints = 5;


QStandardItem *cell(const QString &text) { return tableCell(text); }

QFont scaled(const QFont &font, double factor) { return scaledFont(font, factor); }

} // namespace

QString limitText(double ohms)
{
    if (!std::isfinite(ohms) || ohms == 0)
        return QString();
    const int prefix = trend::prefixExponent(ohms);
    return QString::number(ohms / std::pow(10.0, prefix), 'g', 6) + trend::prefixedUnit(prefix);
}

PlanPanel::PlanPanel(QWidget *parent)
    : QWidget(parent)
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

    connect(planCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PlanPanel::planIndexChanged);
    connect(redoButton, &QPushButton::clicked, this, [this] {
        if (sequence && sequence->redo()) {
            showPoints();
            emit redoRequested();
        }
    });
    connect(abortButton, &QPushButton::clicked, this, &PlanPanel::abortRequested);
    connect(temperatureEdit, &QLineEdit::editingFinished, this, &PlanPanel::temperatureEdited);

    planCombo->addItem(QString());
    retranslate();
    showPoints();
}

void PlanPanel::retranslate()
{
    planLabel->setText(tr("测试计划"));
    planCombo->setItemText(0, tr("不用计划"));
    temperatureLabel->setText(tr("温度 (°C)"));
    redoButton->setText(tr("重测此点"));
    abortButton->setText(tr("中止被测件"));
    points->setHorizontalHeaderLabels({tr("测试点"), tr("下限"), tr("上限"), tr("零点"), tr("读数"), tr("状态")});
    planErrorsLabel->setText(problems.isEmpty() ? QString() : tr("无法使用的计划：") + QLatin1Char('\n') + problems.join(QLatin1Char('\n')));
    planErrorsLabel->setVisible(!problems.isEmpty());
    showPoints();
}

void PlanPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        readProblems();
        retranslate();
    }
    QWidget::changeEvent(event);
}

void PlanPanel::readProblems()
{
    if (plansFolder.isEmpty())
        return;
    problems.clear();
    for (const plans::LoadedPlan &loaded : plans::loadPlansFolder(plansFolder)) {
        if (!loaded.ok())
            problems << loaded.error.message();
    }
}

void PlanPanel::loadPlans(const QString &folder)
{
    const QString chosen = chosenFile();
    plansFolder = folder;
    available.clear();
    problems.clear();
    for (const plans::LoadedPlan &loaded : plans::loadPlansFolder(folder)) {
        if (loaded.ok())
            available.push_back(loaded.plan);
        else
            problems << loaded.error.message();
    }
    {
        const QSignalBlocker blocker(planCombo);
        while (planCombo->count() > 1)
            planCombo->removeItem(1);
        for (const plans::TestPlan &plan : available)
            planCombo->addItem(plan.name, plan.path);
        planCombo->setCurrentIndex(0);
    }
    sequence.reset();
    retranslate();
    choose(chosen);
}

QString PlanPanel::chosenFile() const
{
    return sequence ? sequence->plan().path : QString();
}

void PlanPanel::choose(const QString &file)
{
    const int index = file.isEmpty() ? 0 : planCombo->findData(file);
    planCombo->setCurrentIndex(index < 0 ? 0 : index);
}

void PlanPanel::planIndexChanged(int index)
{
    // Another plan while a part is open: the window ends that part first.
    if (partOpen())
        emit abortRequested();
    sequence.reset();
    if (index > 0 && index - 1 < int(available.size()))
        sequence = std::make_unique<plans::PartSequence>(available[std::size_t(index - 1)]);
    showPoints();
    emit planChosen();
}

PlanPanel::Scan PlanPanel::scan(const QString &id)
{
    Scan result;
    if (const plans::TestPlan *match = plans::planForId(available, id)) {
        if (chosenFile() != match->path) {
            if (partOpen())
                result.ended = sequence->abort();
            choose(match->path);
        }
    }
    if (!sequence)
        return result;
    double temperature = trend::NoValue;
    if (sequence->plan().temperature && !temperatureEdit->text().trimmed().isEmpty()) {
        const typed::Value typed = typed::parseCelsius(temperatureEdit->text());
        temperature = typed.ok() ? typed.value : trend::NoValue;
    }
    const plans::PartSequence::Started started = sequence->start(id, temperature);
    switch (started.error) {
    case plans::PartSequence::StartError::None:
        break;
    case plans::PartSequence::StartError::EmptyId:
        result.refused = tr("没有被测件编号");
        break;
    case plans::PartSequence::StartError::TemperatureNeeded:
        result.refused = tr("计划“%1”按温度修正：请先输入温度").arg(sequence->plan().name);
        break;
    case plans::PartSequence::StartError::TemperatureOutOfRange:
        result.refused = tr("温度“%1”不可用于计划“%2”的修正").arg(temperatureEdit->text(), sequence->plan().name);
        break;
    }
    if (started.ended)
        result.ended = started.ended;
    result.started = started.error == plans::PartSequence::StartError::None;
    showPoints();
    return result;
}

std::optional<plans::PartSequence::Step> PlanPanel::capture(const inspection::Capture &capture)
{
    if (!partOpen())
        return std::nullopt;
    auto step = sequence->capture(capture);
    showPoints();
    return step;
}

std::optional<plans::PartResult> PlanPanel::abortPart()
{
    if (!partOpen())
        return std::nullopt;
    auto ended = sequence->abort();
    showPoints();
    return ended;
}

QString PlanPanel::touchText() const
{
    if (!partOpen())
        return QString();
    const int index = sequence->currentIndex();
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

void PlanPanel::showPoints()
{
    const bool shown = bool(sequence);
    for (QWidget *w : {static_cast<QWidget *>(touchLabel), static_cast<QWidget *>(pointsView),
                       static_cast<QWidget *>(redoButton), static_cast<QWidget *>(abortButton)})
        w->setVisible(shown);
    const bool temperature = shown && sequence->plan().temperature.has_value();
    temperatureLabel->setVisible(temperature);
    temperatureEdit->setVisible(temperature);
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
        if (i == current && sequence->redoing()) {
            state = tr("等待（重测）");
        } else if (result && i != current) {
            state = inspection::verdictText(result->verdict);
            colour = result->verdict == inspection::Verdict::Pass ? QColor(0, 150, 0) : QColor(200, 0, 0);
        }
        QList<QStandardItem *> row{cell(p.name), cell(limitText(p.limits.low)), cell(limitText(p.limits.high)),
                                   cell(limitText(p.zeroOhms)), cell(result ? result->reading : QString()),
                                   cell(state)};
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
    const int height = pointsView->horizontalHeader()->sizeHint().height()
            + rows * pointsView->verticalHeader()->defaultSectionSize() + 2 * pointsView->frameWidth();
    pointsView->setFixedHeight(height);
    if (current >= 0)
        pointsView->scrollTo(points->index(current, 0));
    touchLabel->setText(touchText());
    redoButton->setEnabled(sequence->isOpen() && !sequence->redoing() && current > 0);
    abortButton->setEnabled(sequence->isOpen());
}
