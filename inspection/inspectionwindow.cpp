// The inspection window's widgets and their texts: the layout (constructor) and its ties to
// the controller, retranslate and the window events. The fields passed to the controller
// and the settings are in inspectionwindowsettings.cpp; the state and the results shown,
// the list and the report in inspectionwindowcapture.cpp.

#include "inspection/inspectionwindow.h"

#include "widgets/tablecell.h"

#include "device/shownvalue.h"
#include "inspection/alarmbanner.h"
#include "inspection/inspectiontable.h"
#include "inspection/planpanel.h"
#include "inspection/scancatcher.h"
#include "inspection/simulatedmark.h"
#include "inspection/spcpanel.h"
#include "inspection/verdictpanel.h"
#include "widgets/besidewindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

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
    , controller(new InspectionController(resultsFolder, this))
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
    planPanel = new PlanPanel(controller, this);
    layout->insertWidget(1, planPanel);
    controller->loadPlans(plans::defaultPlansFolder());
    connect(controller, &InspectionController::planChosen, this, &InspectionWindow::applySettings);
    connect(planPanel, &PlanPanel::redoRequested, this, &InspectionWindow::updateStatus);
    connect(planPanel, &PlanPanel::abortRequested, controller, &InspectionController::abortPart);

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
        const plans::TestPlan &plan = controller->partPlan();
        if (!key.plan.isEmpty() && key.plan == plan.name)
            for (const plans::PlanPoint &point : plan.points)
                if (point.name == key.point)
                    return point.spc;
        return spc::Settings();
    });
    spcPanel->setResultsFile([this] { return controller->chartsResultsFile(); });
    connect(this, &InspectionWindow::resultRecorded, spcPanel, &SpcPanel::addRow);
    // The charts' records (an acknowledgement, a new baseline) are rows of the results
    // file, chained like the results; not results: the table and the tallies do not list
    // them. The broker gets them with the file's other rows.
    spcPanel->setRecordWriter([this](const results::Row &row) { return controller->appendRecord(row); });
    spcPanel->setOperatorName([this] { return operatorEdit->text().trimmed(); });

    // What the controller records: on disk, then listed, shown and passed on.
    connect(controller, &InspectionController::fileChanged, this, &InspectionWindow::updateFileLabel);
    connect(controller, &InspectionController::chartsRestarted, spcPanel, &SpcPanel::clear);
    connect(controller, &InspectionController::rowListed, table, &InspectionTable::append);
    connect(controller, &InspectionController::singleRecorded, this, &InspectionWindow::showSingle);
    connect(controller, &InspectionController::pointRecorded, this, &InspectionWindow::showPoint);
    connect(controller, &InspectionController::partEnded, this, &InspectionWindow::showPartEnded);
    connect(controller, &InspectionController::resultRecorded, this, &InspectionWindow::resultRecorded);
    connect(controller, &InspectionController::resultWritten, this, &InspectionWindow::resultWritten);

    loadSettings();
    applyLimits();
    applyDecision();
    applySettings();
    retranslate();
    connect(controller, &InspectionController::planChosen, this, &InspectionWindow::saveSettings);
    connect(planPanel, &PlanPanel::temperatureEdited, this, &InspectionWindow::saveSettings);
    // Saved as they change, after loading (which changes them too).
    for (QLineEdit *edit : {operatorEdit, lotEdit, lowEdit, highEdit, accuracyEdit})
        connect(edit, &QLineEdit::editingFinished, this, &InspectionWindow::saveSettings);
    connect(decisionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &InspectionWindow::saveSettings);
    connect(countSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &InspectionWindow::saveSettings);
    for (QDoubleSpinBox *spin : {tolSpin, timeoutSpin})
        connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &InspectionWindow::saveSettings);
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
    const inspection::CaptureSettings s = controller->captureSettings();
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
    const inspection::ResultsLog &results = controller->results();
    fileLabel->setStyleSheet(controller->fileFailed() ? QStringLiteral("color: rgb(200, 0, 0);") : QString());
    if (controller->fileFailed())
        fileLabel->setText(tr("无法写入结果文件：%1").arg(controller->fileError()));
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
