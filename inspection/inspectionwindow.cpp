#include "inspection/inspectionwindow.h"

#include "widgets/tablecell.h"

#include "base/programinfo.h"
#include "device/shownvalue.h"
#include "inspection/planpanel.h"
#include "export/tableworkbook.h"
#include "inspection/simulatedmark.h"
#include "plan/planrows.h"
#include "report/reportwriter.h"
#include "typed/recordtext.h"
#include "typed/typedvalue.h"
#include "widgets/besidewindow.h"
#include "widgets/xlsxsaveas.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

enum Column { NumberColumn, TimeColumn, DutColumn, PointColumn, ReadingColumn, VerdictColumn, SamplesColumn,
              SdColumn, SlopeColumn, ColumnCount };

const char InvalidStyle[] = "QLineEdit { background-color: rgb(255, 205, 205); }";

// The verdict panel's colours: background, text.
const char PassColour[] = "rgb(0, 150, 0)";
const char FailColour[] = "rgb(200, 0, 0)";
const char UnstableColour[] = "rgb(255, 176, 0)";
const char NotJudgedColour[] = "rgb(128, 128, 128)";
const char PartColour[] = "rgb(230, 230, 230)"; // a part armed, no result yet
const char LightText[] = "rgb(255, 255, 255)";
const char DarkText[] = "rgb(30, 30, 30)";

// The panel's word for a stable result without limits (the results file says NONE).
const char NotJudgedWord[] = "NOT JUDGED";

enum Tallied { TallyResults, TallyPass, TallyFail, TallyUnstable, TallyNotJudged, TallyYield, TallyCount };

// Marks `edit` with `reason` (a red field, the reason as its tooltip) or clears it.
void markEdit(QLineEdit *edit, const QString &reason)
{
    edit->setStyleSheet(reason.isEmpty() ? QString() : QString::fromLatin1(InvalidStyle));
    edit->setToolTip(reason);
}

QStandardItem *cell(const QString &text) { return tableCell(text); }

QFont scaled(const QFont &font, double factor) { return scaledFont(font, factor); }

QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &placeholder = QString())
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

InspectionWindow::InspectionWindow(const QString &resultsFolder, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , results(resultsFolder)
{
    setObjectName(QStringLiteral("inspectionWindow"));
    resize(1000, 660);
    auto *layout = new QVBoxLayout(this);

    // The part: id (scanned), test point and operator.
    auto *partGrid = new QGridLayout;
    dutLabel = new QLabel(this);
    dutEdit = lineEdit(this, "dutEdit");
    dutEdit->setFont(scaled(dutEdit->font(), 1.4));
    pointLabel = new QLabel(this);
    pointEdit = lineEdit(this, "pointEdit");
    operatorLabel = new QLabel(this);
    operatorEdit = lineEdit(this, "operatorEdit");
    partGrid->addWidget(dutLabel, 0, 0);
    partGrid->addWidget(dutEdit, 0, 1, 1, 3);
    partGrid->addWidget(pointLabel, 1, 0);
    partGrid->addWidget(pointEdit, 1, 1);
    partGrid->addWidget(operatorLabel, 1, 2);
    partGrid->addWidget(operatorEdit, 1, 3);
    partGrid->setColumnStretch(1, 1);
    partGrid->setColumnStretch(3, 1);
    layout->addLayout(partGrid);

    auto *settings = new QHBoxLayout;
    limitsBox = new QGroupBox(this);
    auto *limitsGrid = new QGridLayout(limitsBox);
    lowLabel = new QLabel(limitsBox);
    lowEdit = lineEdit(limitsBox, "inspLowEdit");
    highLabel = new QLabel(limitsBox);
    highEdit = lineEdit(limitsBox, "inspHighEdit");
    limitsGrid->addWidget(lowLabel, 0, 0);
    limitsGrid->addWidget(lowEdit, 0, 1);
    limitsGrid->addWidget(highLabel, 1, 0);
    limitsGrid->addWidget(highEdit, 1, 1);
    settings->addWidget(limitsBox);

    ruleBox = new QGroupBox(this);
    auto *ruleGrid = new QGridLayout(ruleBox);
    countLabel = new QLabel(ruleBox);
    countSpin = new QSpinBox(ruleBox);
    countSpin->setObjectName(QStringLiteral("stableCountSpin"));
    countSpin->setRange(inspection::CaptureSettings::MinSamples, inspection::CaptureSettings::MaxSamples);
    countSpin->setValue(5);
    tolLabel = new QLabel(ruleBox);
    tolSpin = new QDoubleSpinBox(ruleBox);
    tolSpin->setObjectName(QStringLiteral("stableTolSpin"));
    tolSpin->setDecimals(3);
    tolSpin->setRange(0.001, inspection::CaptureSettings::MaxSpreadPercent);
    tolSpin->setSingleStep(0.01);
    tolSpin->setValue(0.1);
    timeoutLabel = new QLabel(ruleBox);
    timeoutSpin = new QDoubleSpinBox(ruleBox);
    timeoutSpin->setObjectName(QStringLiteral("stableTimeoutSpin"));
    timeoutSpin->setDecimals(1);
    timeoutSpin->setRange(0.5, 600.0);
    timeoutSpin->setValue(10.0);
    ruleGrid->addWidget(countLabel, 0, 0);
    ruleGrid->addWidget(countSpin, 0, 1);
    ruleGrid->addWidget(tolLabel, 0, 2);
    ruleGrid->addWidget(tolSpin, 0, 3);
    ruleGrid->addWidget(timeoutLabel, 0, 4);
    ruleGrid->addWidget(timeoutSpin, 0, 5);
    ruleLabel = new QLabel(ruleBox);
    ruleLabel->setObjectName(QStringLiteral("captureRuleLabel"));
    ruleLabel->setWordWrap(true);
    ruleGrid->addWidget(ruleLabel, 1, 0, 1, 6);
    settings->addWidget(ruleBox, 1);
    layout->addLayout(settings);

    // The verdict of the part in front of the operator: a coloured panel, its word
    // large, the part and the value below; the tally of the run beside it.
    auto *verdictRow = new QHBoxLayout;
    verdictPanel = new QFrame(this);
    verdictPanel->setObjectName(QStringLiteral("verdictPanel"));
    auto *panelLayout = new QVBoxLayout(verdictPanel);
    verdictLabel = new QLabel(QString(QChar(0x2014)), verdictPanel);
    verdictLabel->setObjectName(QStringLiteral("verdictLabel"));
    QFont huge = scaled(verdictLabel->font(), 4.0);
    huge.setBold(true);
    verdictLabel->setFont(huge);
    verdictLabel->setAlignment(Qt::AlignCenter);
    verdictDetailLabel = new QLabel(verdictPanel);
    verdictDetailLabel->setObjectName(QStringLiteral("verdictDetailLabel"));
    verdictDetailLabel->setFont(scaled(verdictDetailLabel->font(), 1.6));
    verdictDetailLabel->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(verdictLabel, 1);
    panelLayout->addWidget(verdictDetailLabel);
    setPanelColours(QString::fromLatin1(PartColour), QString::fromLatin1(DarkText));
    verdictRow->addWidget(verdictPanel, 1);

    tallyBox = new QGroupBox(this);
    tallyBox->setObjectName(QStringLiteral("tallyBox"));
    auto *tallyGrid = new QGridLayout(tallyBox);
    const char *const tallyNames[TallyCount] = {"tallyResults", "tallyPass", "tallyFail",
                                                "tallyUnstable", "tallyNotJudged", "tallyYield"};
    QFont tallyFont = scaled(font(), 1.3);
    tallyGrid->setHorizontalSpacing(12);
    for (int i = 0; i < TallyCount; ++i) {
        tallyCaptions[i] = new QLabel(tallyBox);
        tallyValues[i] = new QLabel(tallyBox);
        tallyValues[i]->setObjectName(QString::fromLatin1(tallyNames[i]));
        tallyValues[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tallyCaptions[i]->setFont(tallyFont);
        tallyValues[i]->setFont(tallyFont);
        // Two columns of three: results, PASS, FAIL beside UNSTABLE, not judged, yield.
        tallyGrid->addWidget(tallyCaptions[i], i % 3, (i / 3) * 2);
        tallyGrid->addWidget(tallyValues[i], i % 3, (i / 3) * 2 + 1);
    }
    verdictRow->addWidget(tallyBox);
    layout->addLayout(verdictRow);
    updateTally();

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("inspStatusLabel"));
    layout->addWidget(statusLabel);

    model = new QStandardItemModel(0, ColumnCount, this);
    view = new QTableView(this);
    view->setObjectName(QStringLiteral("resultsView"));
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *copyAction = new QAction(view);
    copyAction->setObjectName(QStringLiteral("copyResultsAct"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setShortcutContext(Qt::WidgetShortcut);
    view->addAction(copyAction);
    connect(copyAction, &QAction::triggered, this, &InspectionWindow::copySelection);
    layout->addWidget(view, 1);

    auto *actions = new QHBoxLayout;
    fileLabel = new QLabel(this);
    fileLabel->setObjectName(QStringLiteral("resultsFileLabel"));
    fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    actions->addWidget(fileLabel, 1);
    copyButton = new QPushButton(this);
    copyButton->setObjectName(QStringLiteral("copyResultsBtn"));
    saveButton = new QPushButton(this);
    saveButton->setObjectName(QStringLiteral("saveResultsBtn"));
    // The report of the results file: a button for the operator, and reportAct in the
    // table's context menu beside copying.
    reportAct = new QAction(this);
    reportAct->setObjectName(QStringLiteral("reportAct"));
    view->addAction(reportAct);
    reportButton = new QPushButton(this);
    reportButton->setObjectName(QStringLiteral("reportResultsBtn"));
    actions->addWidget(copyButton);
    actions->addWidget(saveButton);
    actions->addWidget(reportButton);
    layout->addLayout(actions);

    // A scanner types the id and ends it with Return (QLineEdit takes Enter as well).
    connect(dutEdit, &QLineEdit::returnPressed, this, &InspectionWindow::armPart);
    // The limits in force are always the ones shown: read again on every change.
    for (QLineEdit *edit : {lowEdit, highEdit})
        connect(edit, &QLineEdit::textChanged, this, &InspectionWindow::applyLimits);
    for (QLineEdit *edit : {pointEdit, operatorEdit}) {
        connect(edit, &QLineEdit::textChanged, this, [this] {
            checkRecordFields();
            updateStatus();
        });
    }
    connect(countSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &InspectionWindow::applySettings);
    for (QDoubleSpinBox *spin : {tolSpin, timeoutSpin})
        connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &InspectionWindow::applySettings);
    connect(copyButton, &QPushButton::clicked, this, &InspectionWindow::copySelection);
    connect(saveButton, &QPushButton::clicked, this, &InspectionWindow::saveResultsAs);
    connect(reportAct, &QAction::triggered, this, &InspectionWindow::reportResults);
    connect(reportButton, &QPushButton::clicked, reportAct, &QAction::trigger);

    // Test plans, below the part's fields.
    planPanel = new PlanPanel(this);
    layout->insertWidget(1, planPanel);
    planPanel->loadPlans(plans::defaultPlansFolder());
    connect(planPanel, &PlanPanel::planChosen, this, &InspectionWindow::applySettings);
    connect(planPanel, &PlanPanel::redoRequested, this, [this] {
        // The last point again: a contact still held is captured anew.
        rule.rearm();
        updateStatus();
    });
    connect(planPanel, &PlanPanel::abortRequested, this, [this] {
        if (const auto ended = planPanel->abortPart())
            endPart(*ended, tr("已中止"));
    });

    loadSettings();
    applyLimits();
    applySettings();
    retranslate();
    connect(planPanel, &PlanPanel::planChosen, this, &InspectionWindow::saveSettings);
    // Saved as they change, after loading (which changes them too).
    for (QLineEdit *edit : {operatorEdit, lowEdit, highEdit})
        connect(edit, &QLineEdit::editingFinished, this, &InspectionWindow::saveSettings);
    connect(countSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &InspectionWindow::saveSettings);
    for (QDoubleSpinBox *spin : {tolSpin, timeoutSpin})
        connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &InspectionWindow::saveSettings);
}

namespace {

QSettings inspectionSettings()
{
    return QSettings(QStringLiteral("micro-ohm-meter"), QStringLiteral("micro-ohm-meter"));
}

} // namespace

void InspectionWindow::loadSettings()
{
    QSettings stored = inspectionSettings();
    stored.beginGroup(QStringLiteral("inspection"));
    // Texts as they were typed (a limit that was no value is marked again); numbers
    // within the ranges of their boxes, which clamp them.
    constexpr int LongestText = 200;
    for (auto [edit, key] : {std::pair<QLineEdit *, const char *>{operatorEdit, "operator"}, {lowEdit, "low"},
                             {highEdit, "high"}}) {
        const QString key16 = QString::fromLatin1(key);
        if (stored.contains(key16))
            edit->setText(stored.value(key16).toString().left(LongestText));
    }
    planPanel->choose(stored.value(QStringLiteral("plan")).toString());
    bool ok = false;
    const int samples = stored.value(QStringLiteral("samples")).toInt(&ok);
    if (ok)
        countSpin->setValue(samples);
    for (auto [spin, key] : {std::pair<QDoubleSpinBox *, const char *>{tolSpin, "spread_percent"},
                             {timeoutSpin, "timeout_s"}}) {
        const double value = stored.value(QString::fromLatin1(key)).toDouble(&ok);
        if (ok && std::isfinite(value))
            spin->setValue(value);
    }
}

void InspectionWindow::saveSettings()
{
    QSettings stored = inspectionSettings();
    stored.beginGroup(QStringLiteral("inspection"));
    stored.setValue(QStringLiteral("operator"), operatorEdit->text());
    stored.setValue(QStringLiteral("low"), lowEdit->text());
    stored.setValue(QStringLiteral("high"), highEdit->text());
    stored.setValue(QStringLiteral("samples"), countSpin->value());
    stored.setValue(QStringLiteral("spread_percent"), tolSpin->value());
    stored.setValue(QStringLiteral("timeout_s"), timeoutSpin->value());
    stored.setValue(QStringLiteral("plan"), planPanel->chosenFile());
}

void InspectionWindow::retranslate()
{
    setWindowTitle(tr("检验"));
    dutLabel->setText(tr("被测件编号"));
    dutEdit->setPlaceholderText(tr("扫描或输入编号，按回车"));
    pointEdit->setPlaceholderText(tr("测试点，例如 J1"));
    lowEdit->setPlaceholderText(tr("下限，例如 11.9m"));
    highEdit->setPlaceholderText(tr("上限，例如 12.4m"));
    pointLabel->setText(tr("测试点"));
    operatorLabel->setText(tr("操作员"));
    limitsBox->setTitle(tr("限值"));
    lowLabel->setText(tr("下限"));
    highLabel->setText(tr("上限"));
    ruleBox->setTitle(tr("捕获规则"));
    countLabel->setText(tr("读数个数 N"));
    tolLabel->setText(tr("极差"));
    tolSpin->setSuffix(tr(" %"));
    timeoutLabel->setText(tr("超时"));
    timeoutSpin->setSuffix(tr(" 秒"));
    const inspection::CaptureSettings s = rule.settings();
    ruleLabel->setText(tr("接触（读数有效且不是 OL）后，最近 %1 个读数的极差不超过其平均值的 %2 % 时，"
                          "取这 %1 个读数的平均值。每次接触只取一次：抬起探针（OL）或扫描新编号后才取下一次；"
                          "OL 清空读数窗口。接触 %3 秒仍不稳定，记为 UNSTABLE。")
                               .arg(s.samples)
                               .arg(QString::number(s.spreadPercent, 'f', 3))
                               .arg(QString::number(s.timeoutSeconds, 'f', 1)));
    model->setHorizontalHeaderLabels({tr("序号"), tr("时间"), QStringLiteral("DUT"), tr("测试点"), tr("读数"),
                                      tr("判定"), QStringLiteral("N"), QStringLiteral("σ"), tr("斜率")});
    copyButton->setText(tr("复制"));
    saveButton->setText(tr("保存..."));
    reportAct->setText(tr("报告..."));
    reportButton->setText(reportAct->text());
    if (QAction *copyAction = view->findChild<QAction *>(QStringLiteral("copyResultsAct")))
        copyAction->setText(tr("复制所选行"));
    tallyBox->setTitle(tr("本次运行"));
    tallyCaptions[TallyResults]->setText(tr("结果"));
    tallyCaptions[TallyPass]->setText(QStringLiteral("PASS"));
    tallyCaptions[TallyFail]->setText(QStringLiteral("FAIL"));
    tallyCaptions[TallyUnstable]->setText(QStringLiteral("UNSTABLE"));
    tallyCaptions[TallyNotJudged]->setText(tr("未判定"));
    tallyCaptions[TallyYield]->setText(tr("合格率"));
    tallyCaptions[TallyYield]->setToolTip(tr("PASS 占已判定结果（PASS、FAIL、UNSTABLE）的百分比"));
    applyLimits();
    checkRecordFields();
    updateFileLabel();
    updateStatus();
}

void InspectionWindow::updateFileLabel()
{
    fileLabel->setStyleSheet(fileFailed ? QStringLiteral("color: rgb(200, 0, 0);") : QString());
    if (fileFailed)
        fileLabel->setText(tr("无法写入结果文件：%1").arg(fileError));
    else if (!results.leftFile().isEmpty())
        fileLabel->setText(tr("%1 的最后一行已不是写入的那一行，不再续写；新结果文件：%2")
                                   .arg(QDir::toNativeSeparators(results.leftFile()),
                                        QDir::toNativeSeparators(results.filePath())));
    else if (!results.filePath().isEmpty())
        fileLabel->setText(tr("结果文件：%1").arg(QDir::toNativeSeparators(results.filePath())));
}

void InspectionWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void InspectionWindow::resizeEvent(QResizeEvent *event)
{
    // At least a sixth of the window's height, for a verdict read from two metres.
    verdictPanel->setMinimumHeight(height() / 6);
    QWidget::resizeEvent(event);
}

void InspectionWindow::markSimulated()
{
    if (findChild<QLabel *>(QStringLiteral("simulatedMark")))
        return;
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->insertWidget(0, simulatedMark(this));
}

void InspectionWindow::showBeside(QWidget *other)
{
    ::showBeside(this, other, placed);
    dutEdit->setFocus();
}

void InspectionWindow::setSampling(bool running)
{
    if (running == sampling)
        return;
    sampling = running;
    updateStatus();
}

void InspectionWindow::restartReadings()
{
    rule.rearm();
    if (!part.isEmpty())
        updateStatus();
}

void InspectionWindow::setInstrument(const QString &identity)
{
    instrument = identity;
}

void InspectionWindow::armPart()
{
    const QString id = dutEdit->text().trimmed();
    if (id.isEmpty())
        return;
    checkRecordFields();
    if (!blockingReason().isEmpty()) {
        // Nothing armed: the status line says why. The id stays selected: a scanner's
        // next keys replace it.
        dutEdit->selectAll();
        part.clear();
        rule.rearm();
        updateStatus();
        return;
    }
    // Under a test plan (chosen, or the one plan the id matches) the part's points are
    // captured in turn; a part still open ends INCOMPLETE.
    const PlanPanel::Scan scan = planPanel->scan(id);
    planNotice.clear();
    if (scan.ended) {
        endPart(*scan.ended, tr("扫描了新编号"));
        // Said until the new part's first capture.
        planNotice = statusLabel->text();
        dutEdit->setText(id);
    }
    // The id stays selected: a scanner's next keys replace it.
    dutEdit->selectAll();
    if (planPanel->hasPlan() && !scan.started) {
        statusLabel->setText(scan.refused);
        return;
    }
    if (scan.started)
        partPlan = *planPanel->plan();
    part = id;
    panelHoldsPoint = false;
    // A new part: the readings so far were of the last one, and so was the verdict.
    rule.rearm();
    updateStatus();
}

void InspectionWindow::recordPoint(const inspection::Capture &capture, const QDateTime &time)
{
    const auto step = planPanel->capture(capture);
    if (!step)
        return;
    planNotice.clear();
    const plans::PointResult &point = step->point;
    writePlanRow(plans::pointRow(partPlan, point, {operatorEdit->text().trimmed(), instrument}), time,
                 point.capture.figures.resolution - 1);
    showVerdict(point.verdict, part + QStringLiteral("  ") + point.point, point.reading);
    panelHoldsPoint = true;
    if (point.verdict == inspection::Verdict::FailLow || point.verdict == inspection::Verdict::FailHigh)
        QApplication::beep();
    if (step->part) {
        endPart(*step->part, QString(), time);
        return;
    }
    statusLabel->setText(tr("%1 %2：%3。抬起探针。%4")
                                 .arg(part, point.point, inspection::verdictText(point.verdict), planPanel->touchText()));
}

void InspectionWindow::endPart(const plans::PartResult &ended, const QString &why, const QDateTime &time)
{
    writePlanRow(plans::partRow(partPlan, ended, {operatorEdit->text().trimmed(), instrument}),
                 time.isValid() ? time : QDateTime::currentDateTime());
    ++tally.results;
    switch (ended.verdict) {
    case plans::PartVerdict::Pass:
        ++tally.pass;
        setPanelColours(QString::fromLatin1(PassColour), QString::fromLatin1(LightText));
        break;
    case plans::PartVerdict::Fail:
        ++tally.fail;
        setPanelColours(QString::fromLatin1(FailColour), QString::fromLatin1(LightText));
        break;
    case plans::PartVerdict::Incomplete:
        ++tally.incomplete;
        setPanelColours(QString::fromLatin1(UnstableColour), QString::fromLatin1(DarkText));
        break;
    }
    updateTally();
    verdictLabel->setText(plans::partVerdictText(ended.verdict));
    verdictDetailLabel->setText(tr("%1   %2/%3 个测试点合格").arg(ended.dut).arg(ended.passed).arg(ended.points));
    part.clear();
    dutEdit->clear();
    dutEdit->setFocus();
    const QString verdict = plans::partVerdictText(ended.verdict);
    statusLabel->setText(why.isEmpty() ? tr("%1 结束：%2。扫描下一个编号").arg(ended.dut, verdict)
                                       : tr("%1 结束：%2（%3）。扫描下一个编号").arg(ended.dut, verdict, why));
}

void InspectionWindow::writePlanRow(const results::Row &row, QDateTime time, int lastDigit)
{
    // Rows in the order of their times: a part ended by hand is stamped no earlier than
    // the capture before it.
    if (lastRowTime.isValid() && time < lastRowTime)
        time = lastRowTime;
    lastRowTime = time;
    // On disk before the table shows it, as a single result.
    fileFailed = !results.append(row, time);
    fileError = fileFailed ? results.errorString() : QString();
    updateFileLabel();

    const bool isPart = row.kind == results::Kind::Part;
    QString sd;
    QString slope;
    if (!isPart) {
        // The capture's figures at one digit below its readings', as single results show them.
        sd = trend::formatOhms(row.stdOhms, lastDigit);
        if (std::isfinite(row.slopeOhmsPerSecond))
            slope = trend::formatOhms(row.slopeOhmsPerSecond, lastDigit) + QStringLiteral("/s");
    }
    const QString word = QString::fromLatin1(results::verdictWord(row.verdict));
    QList<QStandardItem *> cells{cell(QString::number(model->rowCount() + 1)),
                                 cell(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                                 cell(row.dut),
                                 cell(row.point),
                                 cell(row.reading),
                                 cell(word),
                                 cell(isPart ? QString() : QString::number(row.samples)),
                                 cell(sd),
                                 cell(slope)};
    if (row.verdict != results::Verdict::Pass && row.verdict != results::Verdict::NotJudged)
        cells[VerdictColumn]->setForeground(QColor(200, 0, 0));
    if (isPart) {
        QFont bold = cells[VerdictColumn]->font();
        bold.setBold(true);
        for (QStandardItem *item : cells)
            item->setFont(bold);
    }
    model->appendRow(cells);
    view->resizeColumnsToContents();
    view->scrollToBottom();
    if (!fileFailed)
        emit resultWritten(results.filePath(), inspection::resultsCsvHeader(), results.lastLine());
}

void InspectionWindow::applyLimits()
{
    // Both empty: no limits. A refused field, or a low limit above the high one, marks
    // the field (or both) and stops capturing until it is put right: a verdict is never
    // made against limits other than the ones shown.
    const typed::LimitPair pair = typed::parseLimits(lowEdit->text(), highEdit->text());
    QString lowReason = typed::refusalText(pair.lowRefusal);
    QString highReason = typed::refusalText(pair.highRefusal);
    if (pair.lowAboveHigh)
        lowReason = highReason = typed::lowAboveHighText(lowEdit->text(), highEdit->text());
    markEdit(lowEdit, lowReason);
    markEdit(highEdit, highReason);
    limitsReason.clear();
    if (!lowReason.isEmpty())
        limitsReason = tr("下限：%1").arg(lowReason);
    else if (!highReason.isEmpty())
        limitsReason = tr("上限：%1").arg(highReason);
    limits = pair.state == typed::LimitPair::State::Set ? trend::Limits::between(pair.low, pair.high)
                                                        : trend::Limits();
    if (!limitsReason.isEmpty())
        rule.rearm(); // a contact in progress starts over once the limits stand again
    if (statusLabel)
        updateStatus();
}

QString InspectionWindow::checkRecordFields()
{
    fieldsReason.clear();
    const std::pair<QLineEdit *, QLabel *> fields[] = {{dutEdit, dutLabel}, {pointEdit, pointLabel},
                                                        {operatorEdit, operatorLabel}};
    for (const auto &[edit, label] : fields) {
        const typed::TextCheck check = typed::checkRecordText(edit->text().trimmed());
        const QString reason = typed::textRefusalText(check.refusal);
        markEdit(edit, reason);
        if (!reason.isEmpty() && fieldsReason.isEmpty())
            fieldsReason = tr("%1：%2").arg(label->text(), reason);
    }
    // An armed part whose point or operator turned unprintable captures nothing more.
    if (!fieldsReason.isEmpty() && !part.isEmpty()) {
        part.clear();
        rule.rearm();
    }
    return fieldsReason;
}

QString InspectionWindow::blockingReason() const
{
    return !limitsReason.isEmpty() ? limitsReason : fieldsReason;
}

void InspectionWindow::applySettings()
{
    inspection::CaptureSettings s;
    s.samples = countSpin->value();
    s.spreadPercent = tolSpin->value();
    s.timeoutSeconds = timeoutSpin->value();
    if (planPanel && planPanel->plan())
        s = planPanel->plan()->capture.over(s);
    rule.setSettings(s);
    if (ruleLabel)
        retranslate();
}

void InspectionWindow::addLiveReading(const QDateTime &time, const protocol::ShownValue &value)
{
    // Without a part, or while limits or fields are refused, nothing is captured: the
    // status line says so.
    if (part.isEmpty() || !blockingReason().isEmpty())
        return;
    const auto capture = rule.add(inspection::Reading::fromShown(time.toMSecsSinceEpoch(), value));
    if (capture && planPanel->partOpen())
        recordPoint(*capture, time);
    else if (capture)
        record(*capture, time);
    else
        updateStatus();
}

void InspectionWindow::record(const inspection::Capture &capture, const QDateTime &time)
{
    inspection::ResultRecord result;
    result.number = model->rowCount() + 1;
    result.time = time;
    result.dut = part;
    result.point = pointEdit->text().trimmed();
    result.operatorName = operatorEdit->text().trimmed();
    result.capture = capture;
    result.limits = limits;
    result.instrument = instrument;

    // On disk before the table shows it. A failure does not hide the verdict from the
    // operator; the window says the file is not being written.
    fileFailed = !results.append(result);
    fileError = fileFailed ? results.errorString() : QString();
    lastRowTime = time;
    updateFileLabel();

    const inspection::Verdict verdict = inspection::judge(capture, limits);
    const QString reading = inspection::capturedText(capture);
    const int lastDigit = capture.figures.resolution - 1;
    const QString sd = trend::formatOhms(capture.figures.standardDeviation, lastDigit);
    const QString slope = std::isfinite(capture.figures.slopePerSecond)
            ? trend::formatOhms(capture.figures.slopePerSecond, lastDigit) + QStringLiteral("/s")
            : QString();
    QList<QStandardItem *> row{cell(QString::number(result.number)),
                               cell(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                               cell(result.dut),
                               cell(result.point),
                               cell(reading),
                               cell(inspection::verdictText(verdict)),
                               cell(QString::number(capture.figures.samples)),
                               cell(sd),
                               cell(slope)};
    if (verdict != inspection::Verdict::Pass && verdict != inspection::Verdict::NotJudged)
        row[VerdictColumn]->setForeground(QColor(200, 0, 0));
    model->appendRow(row);
    view->resizeColumnsToContents();
    view->scrollToBottom();

    showVerdict(verdict, part, reading);
    ++tally.results;
    switch (verdict) {
    case inspection::Verdict::Pass:
        ++tally.pass;
        break;
    case inspection::Verdict::FailLow:
    case inspection::Verdict::FailHigh:
    case inspection::Verdict::Fail: // a part's verdicts: never a single capture's
        ++tally.fail;
        break;
    case inspection::Verdict::Unstable:
    case inspection::Verdict::Incomplete:
        ++tally.unstable;
        break;
    case inspection::Verdict::NotJudged:
        ++tally.notJudged;
        break;
    }
    updateTally();
    if (verdict == inspection::Verdict::FailLow || verdict == inspection::Verdict::FailHigh)
        QApplication::beep();

    // Ready for the next scan.
    const QString done = part;
    part.clear();
    dutEdit->clear();
    dutEdit->setFocus();
    statusLabel->setText(tr("已记录 %1：抬起探针，扫描下一个编号").arg(done));
    emit resultRecorded(result);
    if (!fileFailed)
        emit resultWritten(results.filePath(), inspection::resultsCsvHeader(), results.lastLine());
}

void InspectionWindow::showVerdict(inspection::Verdict verdict, const QString &dut, const QString &value)
{
    QString background = QString::fromLatin1(FailColour);
    QString text = QString::fromLatin1(LightText);
    QString word = inspection::verdictText(verdict);
    switch (verdict) {
    case inspection::Verdict::Pass:
        background = QString::fromLatin1(PassColour);
        break;
    case inspection::Verdict::FailLow:
    case inspection::Verdict::FailHigh:
    case inspection::Verdict::Fail: // a part's verdict
        break;
    case inspection::Verdict::Unstable:
    case inspection::Verdict::Incomplete: // a part's verdict
        background = QString::fromLatin1(UnstableColour);
        text = QString::fromLatin1(DarkText);
        break;
    case inspection::Verdict::NotJudged:
        background = QString::fromLatin1(NotJudgedColour);
        word = QString::fromLatin1(NotJudgedWord);
        break;
    }
    setPanelColours(background, text);
    verdictLabel->setText(word);
    verdictDetailLabel->setText(value.isEmpty() ? dut : dut + QStringLiteral("   ") + value);
}

void InspectionWindow::showPartPanel(const QString &detail)
{
    setPanelColours(QString::fromLatin1(PartColour), QString::fromLatin1(DarkText));
    verdictLabel->setText(part);
    verdictDetailLabel->setText(detail);
}

void InspectionWindow::setPanelColours(const QString &background, const QString &text)
{
    const QString sheet = QStringLiteral("QFrame#verdictPanel { background-color: %1; border-radius: 6px; }"
                                         "QFrame#verdictPanel QLabel { color: %2; }")
                                  .arg(background, text);
    if (verdictPanel->styleSheet() != sheet)
        verdictPanel->setStyleSheet(sheet);
}

void InspectionWindow::updateTally()
{
    const int counts[] = {tally.results, tally.pass, tally.fail, tally.unstable, tally.notJudged};
    for (int i = 0; i < TallyYield; ++i)
        tallyValues[i]->setText(QString::number(counts[i]));
    // PASS over the judged results: a result without limits is counted, not judged.
    const int judged = tally.pass + tally.fail + tally.unstable + tally.incomplete;
    tallyValues[TallyYield]->setText(judged > 0 ? QString::number(100.0 * tally.pass / judged, 'f', 1)
                                                     + QStringLiteral(" %")
                                               : QString(QChar(0x2014)));
}

void InspectionWindow::updateStatus()
{
    QString text;
    const QString blocked = blockingReason();
    if (!blocked.isEmpty())
        text = tr("不捕获读数：%1").arg(blocked);
    else if (!sampling)
        text = tr("采样未运行：请在主窗口中开始采样");
    else if (part.isEmpty())
        text = tr("没有被测件编号：请先扫描编号，没有编号不捕获读数");
    else if (planPanel && planPanel->partOpen() && rule.state() != inspection::CaptureRule::State::Settling)
        text = tr("%1：%2").arg(part, planPanel->touchText());
    else if (rule.state() == inspection::CaptureRule::State::Settling)
        text = tr("%1：接触中，等待稳定（%2/%3）").arg(part).arg(rule.windowSize()).arg(rule.settings().samples);
    else
        text = tr("%1：等待接触").arg(part);
    if (planPanel && planPanel->partOpen() && !planNotice.isEmpty())
        text = planNotice + QStringLiteral("  ") + text;
    statusLabel->setText(text);
    // The panel follows the part armed; with none it keeps the last result.
    if (!part.isEmpty()) {
        if (rule.state() == inspection::CaptureRule::State::Settling)
            showPartPanel(tr("稳定中 %1/%2").arg(rule.windowSize()).arg(rule.settings().samples));
        else if (!panelHoldsPoint) // under a plan the last point's verdict stays until the next settles
            showPartPanel(tr("请接触探针"));
    }
}

void InspectionWindow::copySelection()
{
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    std::set<int> numbers;
    for (const QModelIndex &index : rows)
        numbers.insert(index.row());
    QStringList lines;
    for (int r : numbers) {
        QStringList cells;
        for (int c = 0; c < ColumnCount; ++c)
            cells << model->item(r, c)->text();
        lines << cells.join(QLatin1Char('\t'));
    }
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void InspectionWindow::saveResultsAs()
{
    XlsxSaveAs how;
    how.boxParent = this;
    how.dialogParent = this;
    how.caption = tr("保存Excel文件");
    how.namePrefix = QStringLiteral("results_");
    saveTableAsXlsx(model, how);
}

void InspectionWindow::reportResults()
{
    // The report is made from the results file, not the table: it proves what is on disk.
    const QString resultsPath = results.filePath();
    if (resultsPath.isEmpty() || !QFile::exists(resultsPath)) {
        QMessageBox::information(this, tr("注意"), tr("无数据！"));
        return;
    }
    const QString defaultName = QStringLiteral("report_")
            + program::fileNameStamp(QDateTime::currentDateTime()) + QStringLiteral(".pdf");
    QFileDialog dialog(this, tr("保存PDF报告"), QFileInfo(resultsPath).dir().filePath(defaultName),
                       tr("PDF文件(*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    const QString path = chosen.isEmpty() ? QString() : chosen.first();
    if (path.isEmpty())
        return;
    report::ReportOptions options;
    options.language = report::languageOfInterface();
    options.replace = true; // the file dialog has asked before replacing
    QString why;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool made = report::writeReport(resultsPath, path, options, why);
    QApplication::restoreOverrideCursor();
    if (!made)
        QMessageBox::critical(this, tr("错误"),
                              tr("无法生成报告：%1").arg(QDir::toNativeSeparators(path)) + QLatin1Char('\n')
                                      + tr("原因：%1").arg(why));
}
