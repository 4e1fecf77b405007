// The inspection window's state and results shown: sampling, arming a part and its hold
// passed to the controller, the results it records shown (a single result, a plan's
// point, a part ended), the status line, the plan's fields, the list and the report.

#include "inspection/inspectionwindow.h"
#include "inspection/inspectionwindowhelpers.h"

#include "widgets/tablecell.h"

#include "base/programinfo.h"
#include "device/shownvalue.h"
#include "inspection/alarmbanner.h"
#include "inspection/inspectiontable.h"
#include "inspection/planpanel.h"
#include "export/tableworkbook.h"
#include "inspection/spcpanel.h"
#include "inspection/verdictpanel.h"
#include "report/reportwriter.h"
#include "typed/recordtext.h"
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
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimer>

#include <utility>

using inspectionwindowhelpers::markEdit;

void InspectionWindow::setSampling(bool running)
{
    if (controller->setSampling(running))
        updateStatus();
}

void InspectionWindow::restartReadings()
{
    controller->restartReadings();
    if (!controller->part().isEmpty())
        updateStatus();
}

void InspectionWindow::setInstrument(const QString &identity)
{
    controller->setInstrument(identity);
}

void InspectionWindow::armPart()
{
    const QString id = dutEdit->text().trimmed();
    if (id.isEmpty())
        return;
    checkRecordFields();
    const InspectionController::Armed armed = controller->armPart(id, planPanel->temperatureText());
    if (armed.outcome == InspectionController::Armed::Outcome::Blocked
        || armed.outcome == InspectionController::Armed::Outcome::Held) {
        // Nothing armed (the status line says why), or the id waits for the hold to end.
        // The id stays selected: a scanner's next keys replace it.
        dutEdit->selectAll();
        updateStatus();
        return;
    }
    planNotice.clear();
    if (armed.endedPart) {
        // The part the scan ended is said until the new part's first capture.
        planNotice = statusLabel->text();
        dutEdit->setText(id);
    }
    // The id stays selected: a scanner's next keys replace it.
    dutEdit->selectAll();
    if (armed.outcome == InspectionController::Armed::Outcome::Refused) {
        statusLabel->setText(planPanel->refusalText(armed.refusal));
        return;
    }
    lockOperator(true); // the part starts under this operator
    panelHoldsPoint = false; // a new part: the verdict shown was the last one's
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
    const InspectionController::Hold hold = controller->holdNextPart(why);
    if (!hold.changed)
        return;
    // Armed as scanned, if the field still holds it.
    if (!hold.released.isEmpty() && dutEdit->text().trimmed() == hold.released) {
        armPart();
        return;
    }
    // Said once the row that brought the hold has said its own.
    QTimer::singleShot(0, this, [this] {
        if (controller->part().isEmpty() || !controller->heldPart().isEmpty())
            updateStatus();
    });
}

void InspectionWindow::showSingle(const results::Row &row, const QString &dut)
{
    verdictPanel->showVerdict(row.verdict, dut, results::readingWithUncertainty(row.reading, row.uOhms));
    tallyBox->count(row.verdict);
    if (judgement::isFail(row.verdict))
        QApplication::beep();
    // Ready for the next scan.
    dutEdit->clear();
    dutEdit->setFocus();
    // Never "recorded" for a result that is not on disk.
    statusLabel->setText(controller->fileFailed() ? tr("%1 未记录：结果文件无法写入。抬起探针，扫描下一个编号").arg(dut)
                                                  : tr("已记录 %1：抬起探针，扫描下一个编号").arg(dut));
}

void InspectionWindow::showPoint(const plans::PointResult &point, bool partEnds)
{
    planNotice.clear();
    const QString part = controller->part();
    verdictPanel->showVerdict(point.verdict, part + QStringLiteral("  ") + point.point,
                              results::readingWithUncertainty(point.reading, point.uOhms));
    tallyBox->count(point.verdict); // points and parts are counted apart
    panelHoldsPoint = true;
    if (judgement::isFail(point.verdict))
        QApplication::beep();
    if (!partEnds)
        statusLabel->setText(tr("%1 %2：%3。抬起探针。%4")
                                     .arg(part, point.point, inspection::verdictText(point.verdict), planPanel->touchText()));
}

void InspectionWindow::showPartEnded(const plans::PartResult &ended, InspectionController::PartEnd why)
{
    tallyBox->countPart(ended.verdict);
    verdictPanel->showPartVerdict(ended);
    dutEdit->clear();
    dutEdit->setFocus();
    const QString verdict = plans::partVerdictText(ended.verdict);
    const QString reason = why == InspectionController::PartEnd::NewScan ? tr("扫描了新编号")
                           : why == InspectionController::PartEnd::Aborted ? tr("已中止")
                                                                           : QString();
    statusLabel->setText(reason.isEmpty() ? tr("%1 结束：%2。扫描下一个编号").arg(ended.dut, verdict)
                                          : tr("%1 结束：%2（%3）。扫描下一个编号").arg(ended.dut, verdict, reason));
}

void InspectionWindow::addLiveReading(const QDateTime &time, const protocol::ShownValue &value)
{
    // Without a part, or while limits or fields are refused, nothing is captured: the
    // status line says so.
    if (controller->addLiveReading(time, value) == InspectionController::ReadingTaken::Waiting)
        updateStatus();
}

void InspectionWindow::showPlanFields()
{
    if (!planPanel || !pointEdit || !timeoutSpin)
        return;
    QLineEdit *const edits[] = {pointEdit, lowEdit, highEdit};
    QWidget *const fields[] = {pointEdit, lowEdit, highEdit, countSpin, tolSpin, timeoutSpin};
    const plans::TestPlan *plan = controller->plan();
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
    const plans::PlanPoint &point = plan->points.at(std::size_t(controller->currentPoint()));
    const inspection::CaptureSettings &settings = controller->captureSettings();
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
    using State = inspection::CaptureRule::State;
    const QString part = controller->part();
    const QString holdReason = controller->holdReason();
    const QString heldPart = controller->heldPart();
    const State state = controller->captureState();
    const bool partOpen = controller->partOpen();
    QString text;
    const QString blocked = controller->blockingReason();
    if (!blocked.isEmpty())
        text = tr("不捕获读数：%1").arg(blocked);
    else if (!controller->sampling())
        text = tr("采样未运行：请在主窗口中开始采样");
    else if (!holdReason.isEmpty() && (part.isEmpty() || !heldPart.isEmpty()))
        text = heldPart.isEmpty() ? tr("%1：确认之前不接受下一个被测件").arg(holdReason)
                                  : tr("%1：%2 在确认后开始").arg(holdReason, heldPart);
    else if (part.isEmpty())
        text = tr("没有被测件编号：请先扫描编号，没有编号不捕获读数");
    else if (state == State::AwaitingLift)
        text = tr("%1：抬起探针：探针仍在接触，这次接触不计，抬起后再接触").arg(part);
    else if (partOpen && state != State::Settling)
        text = tr("%1：%2").arg(part, planPanel->touchText());
    else if (state == State::Settling)
        text = tr("%1：接触中，等待稳定（%2/%3）").arg(part).arg(controller->windowSize()).arg(controller->captureSettings().samples);
    else
        text = tr("%1：等待接触").arg(part);
    if (partOpen && !planNotice.isEmpty())
        text = planNotice + QStringLiteral("  ") + text;
    statusLabel->setText(text);
    // The panel follows the part armed; with none it keeps the last result.
    if (!part.isEmpty()) {
        if (state == State::Settling)
            verdictPanel->showPart(part, tr("稳定中 %1/%2").arg(controller->windowSize()).arg(controller->captureSettings().samples));
        else if (state == State::AwaitingLift)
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
    const QString resultsPath = controller->results().filePath();
    if (resultsPath.isEmpty() || !QFile::exists(resultsPath)) {
        QMessageBox::information(this, tr("注意"), tr("无数据！"));
        return;
    }
    // Who prepares and who approves it, printed beside their lines; remembered.
    QString signers[2];
    {
        QDialog ask(this);
        ask.setObjectName(QStringLiteral("reportSignersDialog"));
        ask.setWindowTitle(tr("报告签字人"));
        auto *form = new QFormLayout(&ask);
        const char *const names[2] = {"preparedByEdit", "approvedByEdit"};
        QLineEdit *edits[2];
        for (int i = 0; i < 2; ++i) {
            edits[i] = new QLineEdit(&ask);
            edits[i]->setObjectName(QString::fromLatin1(names[i]));
            edits[i]->setText(InspectionController::reportSigner(i));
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
            InspectionController::saveReportSigner(i, signers[i]);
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
