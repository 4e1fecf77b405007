// The inspection window's capture and plan control: sampling, arming a part, recording
// the captured points and the plan steps, the results file, the list and the report.

#include "inspection/inspectionwindow.h"
#include "inspection/inspectionwindowhelpers.h"

#include "widgets/tablecell.h"

#include "base/programinfo.h"
#include "device/shownvalue.h"
#include "inspection/alarmbanner.h"
#include "inspection/inspectiontable.h"
#include "inspection/planpanel.h"
#include "export/csvformat.h"
#include "export/tableworkbook.h"
#include "inspection/spcpanel.h"
#include "inspection/verdictpanel.h"
#include "plan/planrows.h"
#include "report/reportwriter.h"
#include "typed/recordtext.h"
#include "typed/typedvalue.h"
#include "widgets/xlsxsaveas.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

using inspectionwindowhelpers::inspectionSettings;
using inspectionwindowhelpers::markEdit;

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
    // Never "recorded" for a result that is not on disk.
    statusLabel->setText(fileFailed ? tr("%1 未记录：结果文件无法写入。抬起探针，扫描下一个编号").arg(done)
                                    : tr("已记录 %1：抬起探针，扫描下一个编号").arg(done));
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
