#include "inspection/inspectionwindow.h"

#include "widgets/tablecell.h"

#include "base/programinfo.h"
#include "device/shownvalue.h"
#include "inspection/alarmbanner.h"
#include "inspection/inspectiontable.h"
#include "inspection/planpanel.h"
#include "inspection/scancatcher.h"
#include "export/csvformat.h"
#include "export/tableworkbook.h"
#include "inspection/simulatedmark.h"
#include "inspection/spcpanel.h"
#include "inspection/verdictpanel.h"
#include "plan/planrows.h"
#include "report/reportwriter.h"
#include "typed/recordtext.h"
#include "typed/typedvalue.h"
#include "widgets/besidewindow.h"
#include "widgets/xlsxsaveas.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const char InvalidStyle[] = "QLineEdit { background-color: rgb(255, 205, 205); }";

// Marks `edit` with `reason` (a red field, the reason as its tooltip) or clears it.
void markEdit(QLineEdit *edit, const QString &reason)
{
    edit->setStyleSheet(reason.isEmpty() ? QString() : QString::fromLatin1(InvalidStyle));
    edit->setToolTip(reason);
}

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
    resize(1000, 800); // room for a test plan's points above the results
    // The fields, the plan, the verdict, the chart and the results scroll when the screen
    // is smaller than all of them (a 1366 x 768 laptop); the alarm banner above them and
    // the buttons below them stay in sight.
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("inspectionScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget(scroll);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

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
    partGrid->addWidget(dutEdit, 0, 1, 1, 5);
    partGrid->addWidget(pointLabel, 1, 0);
    partGrid->addWidget(pointEdit, 1, 1);
    partGrid->addWidget(operatorLabel, 1, 2);
    changeOperatorButton = new QPushButton(this);
    changeOperatorButton->setObjectName(QStringLiteral("changeOperatorBtn"));
    auto *operatorRow = new QHBoxLayout;
    operatorRow->addWidget(operatorEdit, 1);
    operatorRow->addWidget(changeOperatorButton);
    partGrid->addLayout(operatorRow, 1, 3);
    lotLabel = new QLabel(this);
    lotEdit = lineEdit(this, "lotEdit");
    partGrid->addWidget(lotLabel, 1, 4);
    partGrid->addWidget(lotEdit, 1, 5);
    partGrid->setColumnStretch(5, 1);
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

    decisionBox = new QGroupBox(this);
    decisionBox->setObjectName(QStringLiteral("inspDecisionBox"));
    auto *decisionGrid = new QGridLayout(decisionBox);
    accuracyLabel = new QLabel(decisionBox);
    accuracyEdit = lineEdit(decisionBox, "inspAccuracyEdit");
    decisionLabel = new QLabel(decisionBox);
    decisionCombo = new QComboBox(decisionBox);
    decisionCombo->setObjectName(QStringLiteral("inspDecisionRule"));
    // The rules' texts are long; the limits beside keep their room.
    decisionCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    decisionCombo->setMinimumContentsLength(16);
    accuracyEdit->setMaximumWidth(decisionCombo->sizeHint().width());
    for (judgement::DecisionRule r :
         {judgement::DecisionRule::Simple, judgement::DecisionRule::Guarded, judgement::DecisionRule::NonBinary})
        decisionCombo->addItem(QString(), QString::fromLatin1(judgement::decisionRuleWord(r)));
    decisionGrid->addWidget(accuracyLabel, 0, 0);
    decisionGrid->addWidget(accuracyEdit, 0, 1);
    decisionGrid->addWidget(decisionLabel, 1, 0);
    decisionGrid->addWidget(decisionCombo, 1, 1);
    settings->addWidget(decisionBox);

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

    // The verdict of the part in front of the operator, the tally of the run beside it.
    auto *verdictRow = new QHBoxLayout;
    verdictPanel = new VerdictPanel(this);
    verdictRow->addWidget(verdictPanel, 1);
    tallyBox = new TallyBox(this);
    verdictRow->addWidget(tallyBox);
    layout->addLayout(verdictRow);

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("inspStatusLabel"));
    layout->addWidget(statusLabel);

    table = new InspectionTable(this);
    layout->addWidget(table, 1);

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
    table->addAction(reportAct);
    reportButton = new QPushButton(this);
    reportButton->setObjectName(QStringLiteral("reportResultsBtn"));
    actions->addWidget(copyButton);
    actions->addWidget(saveButton);
    actions->addWidget(reportButton);
    outer->addLayout(actions);

    // A scanner types the id and ends it with Return (QLineEdit takes Enter as well).
    connect(dutEdit, &QLineEdit::returnPressed, this, &InspectionWindow::armPart);
    // A scan typed while another field has the focus goes to the id, that field untouched.
    scanCatcher = new ScanCatcher(this, dutEdit, [this](const QString &scanned) {
        dutEdit->setText(scanned);
        dutEdit->setFocus();
        armPart();
    });
    connect(changeOperatorButton, &QPushButton::clicked, this, &InspectionWindow::changeOperator);
    lockOperator(false);
    // The limits in force are always the ones shown: read again on every change.
    for (QLineEdit *edit : {lowEdit, highEdit})
        connect(edit, &QLineEdit::textChanged, this, &InspectionWindow::applyLimits);
    connect(accuracyEdit, &QLineEdit::textChanged, this, &InspectionWindow::applyDecision);
    connect(decisionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &InspectionWindow::applyDecision);
    for (QLineEdit *edit : {pointEdit, operatorEdit, lotEdit}) {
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

    // The control charts of the points, fed every row recorded; the alarm banner on top.
    alarmBanner = new AlarmBanner(this);
    outer->insertWidget(0, alarmBanner);
    spcPanel = new SpcPanel(alarmBanner, this);
    // Beside the verdict and the tally, where it adds no height: the window must fit a
    // small screen.
    for (int i = 0; i < layout->count(); ++i) {
        auto *row = qobject_cast<QHBoxLayout *>(layout->itemAt(i)->layout());
        if (row && row->indexOf(tallyBox) >= 0)
            row->insertWidget(row->indexOf(tallyBox) + 1, spcPanel, 1);
    }
    spcPanel->setSettingsOf([this](const spc::SeriesKey &key) {
        if (!key.plan.isEmpty() && key.plan == partPlan.name)
            for (const plans::PlanPoint &point : partPlan.points)
                if (point.name == key.point)
                    return point.spc;
        return spc::Settings();
    });
    spcPanel->setResultsFile([this] { return fileFailed ? QString() : results.filePath(); });
    connect(this, &InspectionWindow::resultRecorded, spcPanel, &SpcPanel::addRow);
    // The charts' records (an acknowledgement, a new baseline) are rows of the results
    // file, chained like the results; not results: the table and the tallies do not list
    // them. The broker gets them with the file's other rows.
    spcPanel->setRecordWriter([this](const results::Row &row) {
        QDateTime time = QDateTime::currentDateTime();
        if (lastRowTime.isValid() && time < lastRowTime)
            time = lastRowTime;
        if (fileFailed || !results.appendRecord(row, time))
            return false;
        lastRowTime = time;
        emit resultWritten(results.filePath(), inspection::resultsCsvHeader(), results.lastLine());
        return true;
    });
    spcPanel->setOperatorName([this] { return operatorEdit->text().trimmed(); });

    loadSettings();
    applyLimits();
    applyDecision();
    applySettings();
    retranslate();
    connect(planPanel, &PlanPanel::planChosen, this, &InspectionWindow::saveSettings);
    connect(planPanel, &PlanPanel::temperatureEdited, this, &InspectionWindow::saveSettings);
    // Saved as they change, after loading (which changes them too).
    for (QLineEdit *edit : {operatorEdit, lotEdit, lowEdit, highEdit, accuracyEdit})
        connect(edit, &QLineEdit::editingFinished, this, &InspectionWindow::saveSettings);
    connect(decisionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &InspectionWindow::saveSettings);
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
    // The gap between a scanner's keys, at most 1 s; 0 turns scan catching off.
    bool gapOk = false;
    const int gap = stored.value(QStringLiteral("scanner_gap_ms"), ScanCatcher::DefaultGapMs).toInt(&gapOk);
    scanCatcher->setGapMs(gapOk ? std::clamp(gap, 0, 1000) : ScanCatcher::DefaultGapMs);
    for (auto [edit, key] : {std::pair<QLineEdit *, const char *>{operatorEdit, "operator"}, {lotEdit, "lot"}, {lowEdit, "low"},
                             {highEdit, "high"}, {accuracyEdit, "accuracy"}}) {
        const QString key16 = QString::fromLatin1(key);
        if (stored.contains(key16))
            edit->setText(stored.value(key16).toString().left(LongestText));
    }
    // A rule word the program does not know leaves the default (simple) in place.
    const int ruleIndex = decisionCombo->findData(stored.value(QStringLiteral("decision_rule")).toString());
    if (ruleIndex >= 0)
        decisionCombo->setCurrentIndex(ruleIndex);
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
    // The plan last: it takes the manual values above aside while it shows its own.
    planPanel->choose(stored.value(QStringLiteral("plan")).toString());
    planPanel->setTemperatureText(stored.value(QStringLiteral("temperature")).toString().left(LongestText));
}

void InspectionWindow::saveSettings()
{
    QSettings stored = inspectionSettings();
    stored.beginGroup(QStringLiteral("inspection"));
    stored.setValue(QStringLiteral("operator"), operatorEdit->text());
    stored.setValue(QStringLiteral("lot"), lotEdit->text());
    // The manual values, not the plan's shown in their place.
    stored.setValue(QStringLiteral("low"), manual ? manual->low : lowEdit->text());
    stored.setValue(QStringLiteral("high"), manual ? manual->high : highEdit->text());
    stored.setValue(QStringLiteral("samples"), manual ? manual->samples : countSpin->value());
    stored.setValue(QStringLiteral("spread_percent"), manual ? manual->spreadPercent : tolSpin->value());
    stored.setValue(QStringLiteral("timeout_s"), manual ? manual->timeoutSeconds : timeoutSpin->value());
    stored.setValue(QStringLiteral("accuracy"), accuracyEdit->text());
    stored.setValue(QStringLiteral("decision_rule"), decisionCombo->currentData().toString());
    stored.setValue(QStringLiteral("plan"), planPanel->chosenFile());
    stored.setValue(QStringLiteral("temperature"), planPanel->temperatureText());
}

void InspectionWindow::retranslate()
{
    setWindowTitle(tr("检验"));
    spcPanel->retranslate();
    dutLabel->setText(tr("被测件编号"));
    dutEdit->setPlaceholderText(tr("扫描或输入编号，按回车"));
    pointEdit->setPlaceholderText(tr("测试点，例如 J1"));
    lowEdit->setPlaceholderText(tr("下限，例如 11.9m"));
    highEdit->setPlaceholderText(tr("上限，例如 12.4m"));
    pointLabel->setText(tr("测试点"));
    operatorLabel->setText(tr("操作员"));
    lotLabel->setText(tr("批号/工单"));
    changeOperatorButton->setText(tr("更换..."));
    changeOperatorButton->setToolTip(tr("操作员在一个被测件开始后锁定；更换操作员需要确认"));
    limitsBox->setTitle(tr("限值"));
    decisionBox->setTitle(tr("判定"));
    accuracyLabel->setText(tr("准确度"));
    accuracyEdit->setPlaceholderText(tr("读数的 %+字数，例如 0.1%+3"));
    accuracyEdit->setToolTip(tr("仪器的准确度 ±(读数的 P% + N 个末位字)；给出时每个结果带扩展不确定度 U（k=2）。"
                                "空：不给出不确定度"));
    decisionLabel->setText(tr("判定规则"));
    decisionCombo->setItemText(0, tr("simple：只比较测量值"));
    decisionCombo->setItemText(1, tr("guarded：限值各向内收窄 U"));
    decisionCombo->setItemText(2, tr("non-binary：R ± U 跨过限值时有条件"));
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
                          "取这 %1 个读数的平均值。每次接触只取一次：抬起探针（OL）后才取下一次，扫描新编号时探针仍在接触的，先抬起探针；"
                          "OL 清空读数窗口。接触 %3 秒仍不稳定，记为 UNSTABLE。")
                               .arg(s.samples)
                               .arg(QString::number(s.spreadPercent, 'f', 3))
                               .arg(QString::number(s.timeoutSeconds, 'f', 1)));
    copyButton->setText(tr("复制"));
    saveButton->setText(tr("保存..."));
    reportAct->setText(tr("报告..."));
    reportButton->setText(reportAct->text());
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
    if (!running)
        rule.forgetProbes(); // what the probes touch by the next start is not known
    updateStatus();
}

void InspectionWindow::restartReadings()
{
    rule.rearm();
    rule.forgetProbes();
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
    // Held (the PLC has not acknowledged the last result): the id waits and is armed
    // when the hold ends; a plan's part still open goes on until then.
    if (!holdReason.isEmpty()) {
        heldPart = id;
        dutEdit->selectAll();
        updateStatus();
        return;
    }
    heldPart.clear();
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
    lockOperator(true); // the part starts under this operator
    panelHoldsPoint = false;
    // A new part: the readings so far were of the last one, and so was the verdict. A
    // contact still held (the probes on the last part) does not count: lift first.
    rule.arm();
    updateStatus();
}

void InspectionWindow::lockOperator(bool locked)
{
    operatorEdit->setReadOnly(locked);
    changeOperatorButton->setVisible(locked);
}

void InspectionWindow::changeOperator()
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
            this, tr("更换操作员"),
            tr("更换操作员“%1”？之后的结果记在新操作员名下。").arg(operatorEdit->text().trimmed()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    lockOperator(false);
    operatorEdit->setFocus();
    operatorEdit->selectAll();
}

void InspectionWindow::holdNextPart(const QString &why)
{
    if (why == holdReason)
        return;
    holdReason = why;
    if (why.isEmpty() && !heldPart.isEmpty()) {
        // Armed as scanned, if the field still holds it.
        const QString waiting = std::exchange(heldPart, QString());
        if (dutEdit->text().trimmed() == waiting) {
            armPart();
            return;
        }
    }
    // Said once the row that brought the hold has said its own.
    QTimer::singleShot(0, this, [this] {
        if (part.isEmpty() || !heldPart.isEmpty())
            updateStatus();
    });
}

void InspectionWindow::recordPoint(const inspection::Capture &capture, const QDateTime &time)
{
    const auto step = planPanel->capture(capture);
    if (!step)
        return;
    planNotice.clear();
    const plans::PointResult &point = step->point;
    writePlanRow(plans::pointRow(partPlan, point, {operatorEdit->text().trimmed(), instrument, lotEdit->text().trimmed()}), time,
                 point.capture.figures.resolution - 1);
    verdictPanel->showVerdict(point.verdict, part + QStringLiteral("  ") + point.point,
                              results::readingWithUncertainty(point.reading, point.uOhms));
    tallyBox->count(point.verdict); // points and parts are counted apart
    panelHoldsPoint = true;
    if (judgement::isFail(point.verdict))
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
    writePlanRow(plans::partRow(partPlan, ended, {operatorEdit->text().trimmed(), instrument, lotEdit->text().trimmed()}),
                 time.isValid() ? time : QDateTime::currentDateTime());
    tallyBox->countPart(ended.verdict);
    verdictPanel->showPartVerdict(ended);
    part.clear();
    dutEdit->clear();
    dutEdit->setFocus();
    const QString verdict = plans::partVerdictText(ended.verdict);
    statusLabel->setText(why.isEmpty() ? tr("%1 结束：%2。扫描下一个编号").arg(ended.dut, verdict)
                                       : tr("%1 结束：%2（%3）。扫描下一个编号").arg(ended.dut, verdict, why));
}

void InspectionWindow::followResultsFile()
{
    // The charts' signals name rows of one results file by their numbers, and their
    // acknowledgements are rows of that file: when the rows go to another file (the last
    // one was changed behind the window's back, or could not be written), the charts
    // start over with it.
    if (fileFailed)
        return;
    if (!chartsFile.isEmpty() && results.filePath() != chartsFile)
        spcPanel->clear();
    chartsFile = results.filePath();
}

void InspectionWindow::writePlanRow(results::Row row, QDateTime time, int lastDigit)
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

    followResultsFile();
    // Passed on numbered as in the file (the charts' signals name these numbers), timed
    // as listed, as a single result.
    row.number = fileFailed ? resultsModel()->rowCount() + 1 : results.lastNumber();
    row.time = csvTimestamp(time);
    table->append(row, time, lastDigit);
    emit resultRecorded(row);
    if (!fileFailed)
        emit resultWritten(results.filePath(), inspection::resultsCsvHeader(), results.lastLine());
}

void InspectionWindow::applyLimits()
{
    // Both empty: no limits. A refused field, or a low limit above the high one, marks
    // the field (or both) and stops capturing until it is put right: a verdict is never
    // made against limits other than the ones shown.
    if (planPanel && planPanel->hasPlan()) {
        // The plan's limits hold; the fields show them and are not read.
        markEdit(lowEdit, QString());
        markEdit(highEdit, QString());
        limitsReason.clear();
        limits = judgement::Limits();
        if (statusLabel)
            updateStatus();
        return;
    }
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
    limits = pair.state == typed::LimitPair::State::Set ? judgement::Limits::between(pair.low, pair.high)
                                                        : judgement::Limits();
    if (!limitsReason.isEmpty())
        rule.rearm(); // a contact in progress starts over once the limits stand again
    if (statusLabel)
        updateStatus();
}

QString InspectionWindow::checkRecordFields()
{
    fieldsReason.clear();
    const std::pair<QLineEdit *, QLabel *> fields[] = {{dutEdit, dutLabel}, {pointEdit, pointLabel},
                                                        {operatorEdit, operatorLabel}, {lotEdit, lotLabel}};
    for (const auto &[edit, label] : fields) {
        if (edit == pointEdit && planPanel && planPanel->hasPlan()) {
            markEdit(edit, QString()); // the plan's point name, checked with the plan
            continue;
        }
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
    if (!limitsReason.isEmpty())
        return limitsReason;
    // Under a plan the plan's accuracy and rule judge; the window's are not used.
    const bool planned = planPanel && planPanel->plan();
    return !decisionReason.isEmpty() && !planned ? decisionReason : fieldsReason;
}

void InspectionWindow::applyDecision()
{
    // As applyLimits: a refused accuracy, or a rule that needs U without one, marks the
    // field and stops capturing; nothing is judged by a rule other than the one shown.
    const QString text = accuracyEdit->text().trimmed();
    judgement::Accuracy typed;
    QString reason;
    if (!text.isEmpty() && !judgement::parseAccuracy(text, typed))
        reason = tr("准确度“%1”不是“P%+N”（如 0.1%+3；0 到 %2 %，0 到 %3 个字，不能都为 0）")
                         .arg(text)
                         .arg(judgement::MaxAccuracyPercent)
                         .arg(judgement::MaxAccuracyCounts);
    markEdit(accuracyEdit, reason);
    judgement::DecisionRule chosen = judgement::DecisionRule::Simple;
    judgement::decisionRuleFromWord(decisionCombo->currentData().toString(), chosen);
    if (reason.isEmpty() && judgement::needsUncertainty(chosen) && !typed.given())
        reason = tr("判定规则 %1 需要准确度").arg(QString::fromLatin1(judgement::decisionRuleWord(chosen)));
    decisionReason = reason;
    accuracy = reason.isEmpty() ? typed : judgement::Accuracy();
    decisionRule = chosen;
    if (!decisionReason.isEmpty())
        rule.rearm();
    if (statusLabel)
        updateStatus();
}

void InspectionWindow::applySettings()
{
    inspection::CaptureSettings s;
    s.samples = manual ? manual->samples : countSpin->value();
    s.spreadPercent = manual ? manual->spreadPercent : tolSpin->value();
    s.timeoutSeconds = manual ? manual->timeoutSeconds : timeoutSpin->value();
    if (planPanel && planPanel->plan())
        s = planPanel->plan()->capture.over(s);
    rule.setSettings(s);
    // A plan states its own accuracy and decision rule.
    if (decisionBox)
        decisionBox->setEnabled(!(planPanel && planPanel->plan()));
    if (tallyBox)
        tallyBox->showParts(planPanel && planPanel->hasPlan());
    showPlanFields();
    if (ruleLabel)
        retranslate();
}

void InspectionWindow::addLiveReading(const QDateTime &time, const protocol::ShownValue &value)
{
    // Without a part, or while limits or fields are refused, nothing is captured: the
    // status line says so.
    const inspection::Reading reading = inspection::Reading::fromShown(time.toMSecsSinceEpoch(), value);
    if (part.isEmpty() || !blockingReason().isEmpty()) {
        rule.see(reading); // whether the probes touch, for the next part armed
        return;
    }
    const auto capture = rule.add(reading);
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
    result.number = resultsModel()->rowCount() + 1;
    result.time = time;
    result.dut = part;
    result.point = pointEdit->text().trimmed();
    result.operatorName = operatorEdit->text().trimmed();
    result.lot = lotEdit->text().trimmed();
    result.capture = capture;
    result.limits = limits;
    result.accuracy = accuracy;
    result.decisionRule = decisionRule;
    result.instrument = instrument;

    // On disk before the table shows it. A failure does not hide the verdict from the
    // operator; the window says the file is not being written.
    fileFailed = !results.append(result);
    fileError = fileFailed ? results.errorString() : QString();
    lastRowTime = time;
    updateFileLabel();

    followResultsFile();
    results::Row row = inspection::resultRow(result);
    if (!fileFailed)
        row.number = results.lastNumber(); // as in the file
    const inspection::Verdict verdict = row.verdict;
    // The capture's figures at one digit below its readings'.
    table->append(row, time, capture.figures.resolution - 1);
    verdictPanel->showVerdict(verdict, part, results::readingWithUncertainty(row.reading, row.uOhms));
    tallyBox->count(verdict);
    if (judgement::isFail(verdict))
        QApplication::beep();

    // Ready for the next scan.
    const QString done = part;
    part.clear();
    dutEdit->clear();
    dutEdit->setFocus();
    statusLabel->setText(tr("已记录 %1：抬起探针，扫描下一个编号").arg(done));
    emit resultRecorded(row);
    if (!fileFailed)
        emit resultWritten(results.filePath(), inspection::resultsCsvHeader(), results.lastLine());
}

void InspectionWindow::showPlanFields()
{
    if (!planPanel || !pointEdit || !timeoutSpin)
        return;
    QLineEdit *const edits[] = {pointEdit, lowEdit, highEdit};
    QWidget *const fields[] = {pointEdit, lowEdit, highEdit, countSpin, tolSpin, timeoutSpin};
    const plans::TestPlan *plan = planPanel->plan();
    if (!plan) {
        for (QWidget *field : fields)
            field->setEnabled(true);
        if (!manual)
            return;
        const ManualFields back = *manual;
        manual.reset();
        {
            const QSignalBlocker b1(pointEdit), b2(lowEdit), b3(highEdit), b4(countSpin), b5(tolSpin), b6(timeoutSpin);
            pointEdit->setText(back.point);
            lowEdit->setText(back.low);
            highEdit->setText(back.high);
            countSpin->setValue(back.samples);
            tolSpin->setValue(back.spreadPercent);
            timeoutSpin->setValue(back.timeoutSeconds);
        }
        // The manual values are validated again, as typed.
        applyLimits();
        checkRecordFields();
        applySettings();
        return;
    }
    const bool entering = !manual;
    if (entering)
        manual = ManualFields{pointEdit->text(), lowEdit->text(), highEdit->text(), countSpin->value(), tolSpin->value(),
                              timeoutSpin->value()};
    for (QWidget *field : fields)
        field->setEnabled(false);
    for (QLineEdit *edit : edits)
        markEdit(edit, QString());
    const plans::PlanPoint &point = plan->points.at(std::size_t(planPanel->currentPoint()));
    const inspection::CaptureSettings &settings = rule.settings();
    const QSignalBlocker b1(pointEdit), b2(lowEdit), b3(highEdit), b4(countSpin), b5(tolSpin), b6(timeoutSpin);
    pointEdit->setText(point.name);
    lowEdit->setText(limitText(point.limits.low));
    highEdit->setText(limitText(point.limits.high));
    countSpin->setValue(settings.samples);
    tolSpin->setValue(settings.spreadPercent);
    timeoutSpin->setValue(settings.timeoutSeconds);
    if (entering) {
        // A stale manual limit or point no longer stands in the way.
        applyLimits();
        checkRecordFields();
    }
}

void InspectionWindow::updateStatus()
{
    showPlanFields(); // the point to touch may have changed
    QString text;
    const QString blocked = blockingReason();
    if (!blocked.isEmpty())
        text = tr("不捕获读数：%1").arg(blocked);
    else if (!sampling)
        text = tr("采样未运行：请在主窗口中开始采样");
    else if (!holdReason.isEmpty() && (part.isEmpty() || !heldPart.isEmpty()))
        text = heldPart.isEmpty() ? tr("%1：确认之前不接受下一个被测件").arg(holdReason)
                                  : tr("%1：%2 在确认后开始").arg(holdReason, heldPart);
    else if (part.isEmpty())
        text = tr("没有被测件编号：请先扫描编号，没有编号不捕获读数");
    else if (rule.state() == inspection::CaptureRule::State::AwaitingLift)
        text = tr("%1：抬起探针：探针仍在接触，这次接触不计，抬起后再接触").arg(part);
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
            verdictPanel->showPart(part, tr("稳定中 %1/%2").arg(rule.windowSize()).arg(rule.settings().samples));
        else if (rule.state() == inspection::CaptureRule::State::AwaitingLift)
            verdictPanel->showPart(part, tr("请抬起探针"));
        else if (!panelHoldsPoint) // under a plan the last point's verdict stays until the next settles
            verdictPanel->showPart(part, tr("请接触探针"));
    }
}

QStandardItemModel *InspectionWindow::resultsModel() const
{
    return table->rows();
}

void InspectionWindow::copySelection()
{
    table->copySelection();
}

void InspectionWindow::saveResultsAs()
{
    XlsxSaveAs how;
    how.boxParent = this;
    how.dialogParent = this;
    how.caption = tr("保存Excel文件");
    how.namePrefix = QStringLiteral("results_");
    saveTableAsXlsx(resultsModel(), how);
}

void InspectionWindow::reportResults()
{
    // The report is made from the results file, not the table: it proves what is on disk.
    const QString resultsPath = results.filePath();
    if (resultsPath.isEmpty() || !QFile::exists(resultsPath)) {
        QMessageBox::information(this, tr("注意"), tr("无数据！"));
        return;
    }
    // Who prepares and who approves it, printed beside their lines; remembered.
    QString signers[2];
    {
        QSettings stored = inspectionSettings();
        QDialog ask(this);
        ask.setObjectName(QStringLiteral("reportSignersDialog"));
        ask.setWindowTitle(tr("报告签字人"));
        auto *form = new QFormLayout(&ask);
        const char *const names[2] = {"preparedByEdit", "approvedByEdit"};
        const char *const keys[2] = {"inspection/prepared_by", "inspection/approved_by"};
        QLineEdit *edits[2];
        for (int i = 0; i < 2; ++i) {
            edits[i] = new QLineEdit(&ask);
            edits[i]->setObjectName(QString::fromLatin1(names[i]));
            edits[i]->setText(stored.value(QString::fromLatin1(keys[i])).toString().left(200));
            edits[i]->setPlaceholderText(tr("姓名，职务"));
        }
        form->addRow(tr("编制人"), edits[0]);
        form->addRow(tr("批准人"), edits[1]);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
        connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
        form->addRow(buttons);
        if (ask.exec() != QDialog::Accepted)
            return;
        for (int i = 0; i < 2; ++i) {
            signers[i] = edits[i]->text().trimmed();
            const typed::TextCheck check = typed::checkRecordText(signers[i]);
            if (!check.ok()) {
                QMessageBox::warning(this, tr("注意"), tr("%1：%2").arg(form->labelForField(edits[i])
                                                                                ? static_cast<QLabel *>(form->labelForField(edits[i]))->text()
                                                                                : QString(),
                                                                        typed::textRefusalText(check.refusal)));
                return;
            }
            stored.setValue(QString::fromLatin1(keys[i]), signers[i]);
        }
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
    options.preparedBy = signers[0];
    options.approvedBy = signers[1];
    QString why;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool made = report::writeReport(resultsPath, path, options, why);
    QApplication::restoreOverrideCursor();
    if (!made)
        QMessageBox::critical(this, tr("错误"),
                              tr("无法生成报告：%1").arg(QDir::toNativeSeparators(path)) + QLatin1Char('\n')
                                      + tr("原因：%1").arg(why));
}
