/*
 * Feeds result rows to the alarm monitor and shows what comes of them as a control chart, a line
 * of figures and a banner of open alarms. addRow() is the way in: it picks the series to show and,
 * when a row raises alarms, updates the banner, writes the journal and emits the signals.
 * acknowledge() and newBaseline() produce rows of their own and hand them to recordWriter. That
 * and the other callbacks are set after construction, so each is tested before it is called.
 */
#include "inspection/spcpanel.h"

#include "inspection/alarmbanner.h"
#include "export/csvformat.h"
#include "spc/alarmjournal.h"

#include <QDateTime>
#include "widgets/controlchartview.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString ohmsText(double ohms)
{
    return results::plainNumberText(ohms) + QStringLiteral(" Ω");
}

} // namespace

// The monitor gets a lambda that looks up the settings when asked, so setSettingsOf() may come
// later; until then each series has default settings. The banner must be a live object, as the
// connection and retranslate() use it at once.
SpcPanel::SpcPanel(AlarmBanner *banner, QWidget *parent)
    : QGroupBox(parent), alarms([this](const spc::SeriesKey &key) { return settings ? settings(key) : spc::Settings(); }),
      banner(banner)
{
    setObjectName(QStringLiteral("spcPanel"));
    // Beside the verdict and the tally: it takes the room they leave, never theirs.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Needed for the alarm list to travel as an argument of queued signals.
    qRegisterMetaType<QVector<spc::Alarm>>();
    auto *layout = new QVBoxLayout(this);
    figures = new QLabel(this);
    figures->setObjectName(QStringLiteral("spcFiguresLabel"));
    figures->setWordWrap(true);
    layout->addWidget(figures);
    chartView = new ControlChartView(this);
    chartView->setObjectName(QStringLiteral("spcChartView"));
    chartView->setLastResults(60);
    chartView->setMinimumHeight(60); // the window must fit small screens
    layout->addWidget(chartView, 1);
    baselineButton = new QPushButton(this);
    baselineButton->setObjectName(QStringLiteral("spcNewBaselineButton"));
    baselineButton->setEnabled(false);
    layout->addWidget(baselineButton, 0, Qt::AlignRight);
    connect(baselineButton, &QPushButton::clicked, this, [this] { newBaseline(true); });
    connect(banner, &AlarmBanner::acknowledgeRequested, this, &SpcPanel::acknowledge);
    retranslate();
}

void SpcPanel::setSettingsOf(spc::AlarmMonitor::SettingsOf settingsOf)
{
    settings = std::move(settingsOf);
}

void SpcPanel::setResultsFile(std::function<QString()> file)
{
    resultsFile = std::move(file);
}

void SpcPanel::setRecordWriter(RecordWriter writer)
{
    recordWriter = std::move(writer);
}

void SpcPanel::setOperatorName(std::function<QString()> operatorName)
{
    operatorOf = std::move(operatorName);
}

// Returns true only when the baseline row was written. No series yet, no writer, no operator name,
// a declined question or a failed write each give false; confirm set to false skips just the
// question.
bool SpcPanel::newBaseline(bool confirm)
{
    if (!hasKey || !recordWriter)
        return false;
    // Taken once, before the question: the dialog runs an event loop, and a result arriving
    // meanwhile could change the series shown. The row then still names the series the operator
    // agreed to.
    const spc::SeriesKey key = keyShown();
    const QString name = operatorOf ? operatorOf().trimmed() : QString();
    const QString point = key.plan.isEmpty() ? key.point : tr("%1（%2）").arg(key.point, key.plan);
    if (name.isEmpty()) {
        figures->setText(tr("%1：新基线需要操作员的名字").arg(point));
        return false;
    }
    if (confirm
        && QMessageBox::question(this, tr("新基线"),
                                 tr("为 %1 开始新基线？控制限将由此后的结果重新计算，记录在结果文件中，操作员：%2。")
                                         .arg(point, name),
                                 QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
                   != QMessageBox::Yes)
        return false;
    results::Row row;
    row.kind = results::Kind::Baseline;
    row.plan = key.plan;
    row.planSha256 = planSha256.value(key.plan);
    row.point = key.point;
    row.operatorName = name;
    // Written before the monitor learns of it, so a failed write leaves the control limits as they
    // were.
    if (!recordWriter(row)) {
        figures->setText(tr("%1：新基线未能写入结果文件").arg(point));
        return false;
    }
    alarms.add(row);
    showChart();
    return true;
}

// The journal's path is derived from the results file, so a new results file leads to a new
// journal on the next alarm. The parameter hides the member of the same name.
void SpcPanel::journal(const QVector<spc::Alarm> &alarms)
{
    const QString results = resultsFile ? resultsFile() : QString();
    if (results.isEmpty())
        return; // the row was not written: neither is its alarm
    const QString path = spc::alarmJournalPath(results);
    const QByteArray header = spc::alarmJournalHeader();
    if (!journalWriter.isOpen() || journalWriter.filePath() != path) {
        if (!journalWriter.append(path, header + '\n')) {
            qWarning("alarm journal %s: %s", qPrintable(path), qPrintable(journalWriter.errorString()));
            return;
        }
        // Numbering continues from the last line of the journal just opened, which may hold
        // entries from before.
        nextJournalNumber = spc::nextAlarmNumber(journalWriter.lastLine());
    }
    // An alarm at the time of its row.
    for (const spc::Alarm &alarm : alarms) {
        const QByteArray line = spc::alarmJournalLine(
                nextJournalNumber++, alarm.time, alarm, results);
        if (!journalWriter.appendLine(line)) {
            qWarning("alarm journal %s: %s", qPrintable(path), qPrintable(journalWriter.errorString()));
            // Closing makes the next call open the journal again and take the numbering from its
            // last line, which undoes the number used up by the failed line.
            journalWriter.close();
            return;
        }
        // Sent for each line only after it was written, so listeners never hear of one the journal
        // lacks.
        emit alarmWritten(path, header, line);
    }
}

// The monitor takes the row first, so the chart drawn afterwards includes it. Banner and chart
// come before the journal, and a journal that cannot be written does not keep the alarm from the
// operator.
void SpcPanel::addRow(const results::Row &row)
{
    // Remembered by plan name because acknowledgement and baseline rows are built from a series
    // key, which does not carry the hash.
    if (!row.plan.isEmpty())
        planSha256.insert(row.plan, row.planSha256);
    const QVector<spc::Alarm> raised = alarms.add(row);
    // Only a row that enters its series moves the chart to that series; other rows leave the shown
    // one alone.
    if (spc::entersSeries(row, {row.plan, row.point})) {
        shownKey = {row.plan, row.point};
        hasKey = true;
        showChart();
    }
    if (raised.isEmpty())
        return;
    updateBanner();
    showChart();
    journal(raised);
    emit alarmsRaised(raised);
    // Relies on lastRule() being set once an alarm has been raised. acknowledge() cannot assume
    // that and tests it.
    emit alarmStateChanged(alarms.unacknowledged(), spc::ruleNumber(*alarms.lastRule()));
}

// Forgets the alarms and the shown series but keeps the plan hashes and an open journal. The two
// zeros tell listeners that no alarm is open and no rule applies.
void SpcPanel::clear()
{
    alarms.clear();
    hasKey = false;
    showChart();
    updateBanner();
    emit alarmStateChanged(0, 0);
}

// The monitor, banner and chart change first and the rows are written after. A row that cannot be
// written leaves a warning, while the acknowledgement itself stands.
void SpcPanel::acknowledge(const QString &operatorName)
{
    const QVector<spc::Alarm> done = alarms.acknowledge(operatorName);
    updateBanner();
    showChart();
    if (done.isEmpty())
        return;
    // Each acknowledgement an ack row of the results file: the rule and the rows of its
    // signal, and who acknowledged it.
    for (const spc::Alarm &alarm : done) {
        results::Row row;
        row.kind = results::Kind::Acknowledgement;
        row.plan = alarm.key.plan;
        row.planSha256 = planSha256.value(alarm.key.plan);
        row.point = alarm.key.point;
        row.operatorName = operatorName;
        results::AcknowledgedSignal signal;
        signal.rule = spc::ruleCode(alarm.signal.rule);
        signal.numbers = alarm.signal.numbers;
        // The rule code and the row numbers of the signal share the reading field as one text.
        row.reading = results::acknowledgedSignalText(signal);
        if (!recordWriter || !recordWriter(row))
            qWarning("acknowledgement of %s %s not written to the results file", qPrintable(alarm.key.point),
                     signal.rule.constData());
    }
    emit alarmsAcknowledged(operatorName, done);
    emit alarmStateChanged(alarms.unacknowledged(), alarms.lastRule() ? spc::ruleNumber(*alarms.lastRule()) : 0);
}

// An open alarm takes precedence over the latest result, and the last open one in the list wins.
// If series B and C have open alarms and a result for D arrives, C stays on show until it is
// acknowledged.
spc::SeriesKey SpcPanel::keyShown() const
{
    spc::SeriesKey key = shownKey;
    for (const spc::Alarm &alarm : alarms.alarms())
        if (alarm.acknowledgedBy.isEmpty())
            key = alarm.key;
    return key;
}

void SpcPanel::updateBanner()
{
    QVector<spc::Alarm> open;
    for (const spc::Alarm &alarm : alarms.alarms())
        if (alarm.acknowledgedBy.isEmpty())
            open << alarm;
    // An empty list is passed on too, so the banner learns when the last alarm has been
    // acknowledged.
    banner->showAlarms(open);
}

void SpcPanel::showChart()
{
    // Decided again on each redraw: a new baseline needs both a series to start it for and a
    // writer to record it.
    baselineButton->setEnabled(hasKey && bool(recordWriter));
    if (!hasKey) {
        chartView->setChart(spc::Chart());
        figures->setText(tr("控制图：还没有结果"));
        return;
    }
    const spc::SeriesKey key = keyShown();
    const spc::Chart chart = alarms.chart(key);
    const QString point = key.plan.isEmpty() ? key.point : tr("%1（%2）").arg(key.point, key.plan);
    chartView->setChart(chart);
    const spc::Limits &l = chart.limits;
    switch (chart.state) {
    case spc::Chart::State::Collecting:
        // A fixed baseline has nothing to collect, so this state then means its values cannot be
        // used. Otherwise the text counts up, for example 12/25 after 12 of 25 results.
        figures->setText(chart.settings.baseline.fixed()
                                 ? tr("%1：固定的中心线和 σ 不可用").arg(point)
                                 : tr("%1：基线收集中，%2/%3 个结果").arg(point).arg(chart.results.size()).arg(chart.settings.baseline.count));
        break;
    case spc::Chart::State::NoSpread:
        figures->setText(tr("%1：基线的结果全都相同：没有 σ，不判定").arg(point));
        break;
    case spc::Chart::State::Ready:
        // Each arg() call fills the lowest markers left, so their order matters: the point is %1,
        // the result count %2, the five texts %3 to %7 and the signal count %8.
        figures->setText(tr("%1：%2 个结果；中心线 %3，σ %4，UCL %5，LCL %6；%7；%8 个信号")
                                 .arg(point)
                                 .arg(chart.results.size())
                                 .arg(ohmsText(l.centre), ohmsText(l.sigma), ohmsText(l.ucl), ohmsText(l.lcl),
                                      l.fixed ? tr("固定限值") : tr("基线为前 %1 个结果").arg(l.baselineCount))
                                 .arg(chart.signalList.size()));
        break;
    }
}

void SpcPanel::retranslate()
{
    setTitle(tr("控制图（单值-移动极差）"));
    baselineButton->setText(tr("新基线"));
    banner->retranslate();
    // The figures line is translated text, so it has to be built again. This also gives the panel
    // its first content at the end of the constructor.
    showChart();
}
