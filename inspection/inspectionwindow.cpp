#include "inspection/inspectionwindow.h"

#include "base/programinfo.h"
#include "device/shownvalue.h"
#include "export/tableworkbook.h"
#include "report/reportwriter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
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

QStandardItem *cell(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setData(int(Qt::AlignCenter), Qt::TextAlignmentRole);
    item->setEditable(false);
    return item;
}

// `font` made `factor` times larger, whether it is sized in points or in pixels (the
// application's font may be either).
QFont scaled(QFont font, double factor)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(int(font.pixelSize() * factor + 0.5));
    return font;
}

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
    , lowValue(trend::NoValue)
    , highValue(trend::NoValue)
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
    pointEdit = lineEdit(this, "pointEdit", QStringLiteral("J1"));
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
    lowEdit = lineEdit(limitsBox, "inspLowEdit", QStringLiteral("11.9m"));
    highLabel = new QLabel(limitsBox);
    highEdit = lineEdit(limitsBox, "inspHighEdit", QStringLiteral("12.4m"));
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

    // The last verdict, large, with the part and the value beside it.
    auto *verdictRow = new QHBoxLayout;
    verdictLabel = new QLabel(QString(QChar(0x2014)), this);
    verdictLabel->setObjectName(QStringLiteral("verdictLabel"));
    QFont huge = scaled(verdictLabel->font(), 3.0);
    huge.setBold(true);
    verdictLabel->setFont(huge);
    verdictLabel->setMinimumWidth(260);
    verdictLabel->setAlignment(Qt::AlignCenter);
    verdictLabel->setStyleSheet(QStringLiteral("color: rgb(110, 110, 110);"));
    verdictDetailLabel = new QLabel(this);
    verdictDetailLabel->setObjectName(QStringLiteral("verdictDetailLabel"));
    verdictDetailLabel->setFont(scaled(verdictDetailLabel->font(), 1.6));
    verdictRow->addWidget(verdictLabel);
    verdictRow->addWidget(verdictDetailLabel, 1);
    layout->addLayout(verdictRow);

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
    for (QLineEdit *edit : {lowEdit, highEdit})
        connect(edit, &QLineEdit::editingFinished, this, &InspectionWindow::applyLimits);
    connect(countSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &InspectionWindow::applySettings);
    for (QDoubleSpinBox *spin : {tolSpin, timeoutSpin})
        connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &InspectionWindow::applySettings);
    connect(copyButton, &QPushButton::clicked, this, &InspectionWindow::copySelection);
    connect(saveButton, &QPushButton::clicked, this, &InspectionWindow::saveResultsAs);
    connect(reportAct, &QAction::triggered, this, &InspectionWindow::reportResults);
    connect(reportButton, &QPushButton::clicked, reportAct, &QAction::trigger);

    applySettings();
    retranslate();
}

void InspectionWindow::retranslate()
{
    setWindowTitle(tr("检验"));
    dutLabel->setText(tr("被测件编号"));
    dutEdit->setPlaceholderText(tr("扫描或输入编号，按回车"));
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
    updateFileLabel();
    updateStatus();
}

void InspectionWindow::updateFileLabel()
{
    fileLabel->setStyleSheet(fileFailed ? QStringLiteral("color: rgb(200, 0, 0);") : QString());
    if (fileFailed)
        fileLabel->setText(tr("无法写入结果文件：%1").arg(fileError));
    else if (!results.filePath().isEmpty())
        fileLabel->setText(tr("结果文件：%1").arg(QDir::toNativeSeparators(results.filePath())));
}

void InspectionWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void InspectionWindow::showBeside(QWidget *other)
{
    if (!placed && other) {
        const QRect frame = other->frameGeometry();
        QPoint where(frame.right() + 8, frame.top());
        if (QScreen *screen = other->screen()) {
            const QRect area = screen->availableGeometry();
            where.setX(std::max(area.left(), std::min(where.x(), area.right() - width())));
            where.setY(std::max(area.top(), std::min(where.y(), area.bottom() - height())));
        }
        move(where);
        placed = true;
    }
    show();
    raise();
    activateWindow();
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

void InspectionWindow::setInstrument(const QString &nodePath)
{
    instrument = nodePath;
}

void InspectionWindow::armPart()
{
    const QString id = dutEdit->text().trimmed();
    if (id.isEmpty())
        return;
    part = id;
    // A new part: the readings so far were of the last one.
    rule.rearm();
    updateStatus();
}

void InspectionWindow::applyLimits()
{
    // Empty is no limit; text that is no value is marked and the last value kept.
    for (auto [edit, value] : {std::pair<QLineEdit *, double *>{lowEdit, &lowValue}, {highEdit, &highValue}}) {
        const QString text = edit->text().trimmed();
        const double typed = text.isEmpty() ? trend::NoValue : trend::ohmsFromText(text);
        const bool invalid = !text.isEmpty() && std::isnan(typed);
        edit->setStyleSheet(invalid ? QString::fromLatin1(InvalidStyle) : QString());
        if (!invalid)
            *value = typed;
    }
    limits = std::isnan(lowValue) || std::isnan(highValue) ? trend::Limits()
                                                           : trend::Limits::between(lowValue, highValue);
}

void InspectionWindow::applySettings()
{
    inspection::CaptureSettings s;
    s.samples = countSpin->value();
    s.spreadPercent = tolSpin->value();
    s.timeoutSeconds = timeoutSpin->value();
    rule.setSettings(s);
    if (ruleLabel)
        retranslate();
}

void InspectionWindow::addLiveReading(const QDateTime &time, const protocol::ShownValue &value)
{
    // Without a part, nothing is captured: the status line says so.
    if (part.isEmpty())
        return;
    const auto capture = rule.add(inspection::Reading::fromShown(time.toMSecsSinceEpoch(), value));
    if (capture)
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
        emit resultWritten(results.filePath(), inspection::resultsCsvHeader(), inspection::resultsCsvLine(result));
}

void InspectionWindow::showVerdict(inspection::Verdict verdict, const QString &dut, const QString &value)
{
    verdictLabel->setText(inspection::verdictText(verdict));
    QString colour = QStringLiteral("rgb(200, 0, 0)");
    if (verdict == inspection::Verdict::Pass)
        colour = QStringLiteral("rgb(0, 150, 0)");
    else if (verdict == inspection::Verdict::NotJudged)
        colour = QStringLiteral("rgb(110, 110, 110)");
    verdictLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    verdictDetailLabel->setText(value.isEmpty() ? dut : dut + QStringLiteral("   ") + value);
}

void InspectionWindow::updateStatus()
{
    QString text;
    if (!sampling)
        text = tr("采样未运行：请在主窗口中开始采样");
    else if (part.isEmpty())
        text = tr("没有被测件编号：请先扫描编号，没有编号不捕获读数");
    else if (rule.state() == inspection::CaptureRule::State::Settling)
        text = tr("%1：接触中，等待稳定（%2/%3）").arg(part).arg(rule.windowSize()).arg(rule.settings().samples);
    else
        text = tr("%1：等待接触").arg(part);
    statusLabel->setText(text);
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
    if (model->rowCount() == 0) {
        QMessageBox::information(this, tr("注意"), tr("无数据！"));
        return;
    }
    const XlsxTableWorkbook workbook = tableWorkbook(*model);
    const QString defaultName = QStringLiteral("results_")
            + program::fileNameStamp(QDateTime::currentDateTime());
    QFileDialog dialog(this, tr("保存Excel文件"), defaultName, tr("Excel文件(*.xlsx)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    const QString path = chosen.isEmpty() ? QString() : chosen.first();
    if (path.isEmpty())
        return;
    QString why;
    if (!workbook.saveAs(path, &why))
        QMessageBox::critical(this, tr("错误"),
                              tr("无法保存文件：%1").arg(QDir::toNativeSeparators(path)) + QLatin1Char('\n')
                                      + tr("原因：%1").arg(why));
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
