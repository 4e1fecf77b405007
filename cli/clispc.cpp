/*
 * Prints control charts of results files and their signals, appends new baseline rows, and turns
 * signals of freshly captured rows into journalled alarms. Rows are read and verified into a
 * History, chartsOf splits them by series and baseline into PointCharts, and the printing or alarm
 * code walks the signals of those. A signal refers to results of its chart, and rowOf and fileOf
 * lead from there back to the row and its file, so these index lists have to be filled in step
 * with the rows. The command either charts its files or appends a baseline, never both in one
 * call.
 */
#include "cli/clispc.h"

#include "cli/cli.h"
#include "cli/cliconsole.h"
#include "export/csvformat.h"
#include "export/durablecsvwriter.h"
#include "inspection/resultsformat.h"
#include "results/resultslock.h"
#include "spc/alarmjournal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace cli {
namespace {

QString ohms(double value)
{
    return results::plainNumberText(value);
}

// Writes UTF-8 whatever the locale is. The bytes may stay in the stdio buffer, which is why runSpc
// and appendBaseline flush before they return.
void print(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
}

// A chart that is not Ready returns early with the reason, since it has no limits to print; its
// signals are left to the caller.
QString chartFigures(const PointChart &point, const History &history)
{
    const spc::Chart &chart = point.chart;
    const QString name = point.key.plan.isEmpty() ? point.key.point
                                                  : QStringLiteral("%1 (%2)").arg(point.key.point, point.key.plan);
    QString text = CommandLineTool::tr("%1：%2 个结果").arg(name).arg(chart.results.size());
    switch (chart.state) {
    case spc::Chart::State::Collecting:
        // Fixed values do not depend on collected results, so waiting for more would not help and
        // the message gives no count.
        if (chart.settings.baseline.fixed())
            return text + CommandLineTool::tr("，固定的中心线和 σ 不可用");
        return text + CommandLineTool::tr("，基线收集中（需要 %1 个）").arg(chart.settings.baseline.count);
    case spc::Chart::State::NoSpread:
        return text + CommandLineTool::tr("，基线的 %1 个结果全都相同：没有 σ，不判定").arg(chart.limits.baselineCount);
    case spc::Chart::State::Ready:
        break;
    }
    const spc::Limits &l = chart.limits;
    if (l.fixed) {
        text += CommandLineTool::tr("，固定限值（以前的研究）");
    } else {
        // The baseline is the first baselineCount results of the chart, so with 25 it runs from
        // rowOf.at(0) to rowOf.at(24). These are history indices; the text shows the row's own
        // number with its file, as the numbers of different files can coincide and a baseline may
        // span two files.
        const int first = point.rowOf.first(), last = point.rowOf.at(l.baselineCount - 1);
        text += CommandLineTool::tr("，基线：前 %1 个结果（%2 第 %3 行到 %4 第 %5 行）")
                        .arg(l.baselineCount)
                        .arg(history.files.at(history.fileOf.at(first)))
                        .arg(history.rows.at(first).number)
                        .arg(history.files.at(history.fileOf.at(last)))
                        .arg(history.rows.at(last).number);
    }
    text += QLatin1Char('\n')
            + CommandLineTool::tr("  中心线 %1 Ω，σ %2 Ω，UCL %3 Ω，LCL %4 Ω；MR 平均 %5 Ω，MR UCL %6 Ω；规则 %7")
                      .arg(ohms(l.centre), ohms(l.sigma), ohms(l.ucl), ohms(l.lcl), ohms(l.movingRangeMean),
                           ohms(l.movingRangeUcl), QString::fromLatin1(spc::ruleSetWord(chart.settings.rules)));
    return text;
}

} // namespace

// Settings are layered from general to specific: library defaults, the plan, the plan's point,
// then the command-line choices. A key without a plan, or with another plan's name, skips the plan
// layers.
spc::Settings chartSettings(const spc::SeriesKey &key, const SpcChoice &choice)
{
    spc::Settings settings;
    if (choice.plan && !key.plan.isEmpty() && choice.plan->name == key.plan) {
        settings = choice.plan->spc;
        for (const plans::PlanPoint &p : choice.plan->points)
            if (p.name == key.point)
                settings = p.spc;
    }
    if (choice.rules)
        settings.rules = *choice.rules;
    if (choice.baseline) {
        settings.baseline.count = *choice.baseline;
        settings.baseline.centre.reset();
        settings.baseline.sigma.reset();
    }
    return settings;
}

// Example for one file and one point: rows 1 to 30 are results, row 31 is a baseline, rows 32 to
// 40 are results. This gives two charts, of 30 and 9 results, and rowOf of the second starts at
// history index 31. The history is scanned once for each key, so series may be interleaved in it.
QVector<PointChart> chartsOf(const History &history, const SpcChoice &choice, const QString &point)
{
    QVector<PointChart> charts;
    for (const spc::SeriesKey &key : spc::seriesKeys(history.rows)) {
        if (!point.isEmpty() && key.point != point)
            continue;
        PointChart chart;
        chart.key = key;
        QVector<spc::Result> series;
        // A baseline row ends the chart so far (its signals stay in the history) and starts
        // the next: its limits from the results after it.
        for (int i = 0; i < history.rows.size(); ++i) {
            if (spc::startsBaseline(history.rows[i], key)) {
                // Without results since the last baseline there is nothing to chart, so two
                // baseline rows in succession add no empty chart between them.
                if (!series.isEmpty()) {
                    chart.chart = spc::evaluate(series, chartSettings(key, choice));
                    charts << chart;
                }
                // Both are cleared together, because result i of the chart must remain history row
                // rowOf[i].
                series.clear();
                chart.rowOf.clear();
                continue;
            }
            if (!spc::entersSeries(history.rows[i], key))
                continue;
            const results::Row &row = history.rows[i];
            series << spc::Result{row.number, row.dut, results::judgedOhms(row)};
            // The history index is stored and not row.number, which can occur again in another
            // file.
            chart.rowOf << i;
        }
        // The last chart is added even with an empty series, so a point whose baseline was just
        // renewed still appears.
        chart.chart = spc::evaluate(series, chartSettings(key, choice));
        charts << chart;
    }
    return charts;
}

// A part measured several times is named once, which also decides between the singular and plural
// wording. Parts A, A, B read "A, B", while A, B, C, D are shortened to "A … D".
QString signalText(const PointChart &chart, const spc::Signal &signal)
{
    const QString name = chart.key.plan.isEmpty() ? chart.key.point
                                                  : QStringLiteral("%1 (%2)").arg(chart.key.point, chart.key.plan);
    QStringList parts = signal.parts;
    parts.removeDuplicates();
    const QString partText = parts.size() > 2 ? QStringLiteral("%1 … %2").arg(parts.first(), parts.last())
                                              : parts.join(QStringLiteral(", "));
    return (parts.size() > 1 ? CommandLineTool::tr("%1：%2，第 %3 行，各被测件 %4：%5") : CommandLineTool::tr("%1：%2，第 %3 行，被测件 %4：%5"))
            .arg(name, QString::fromLatin1(spc::ruleCode(signal.rule)))
            .arg(signal.number())
            .arg(partText, spc::ruleText(signal.rule));
}

namespace {

// `spc FILE --new-baseline POINT --operator NAME`: the baseline row appended to FILE,
// chained to its last row, under the lock every writer of results files takes.
int appendBaseline(const SpcOptions &options)
{
    const QString path = options.files.first();
    // Taken before the read and in scope until the return: the new row's number and chain come
    // from what was read, and a row appended by someone else in between would make both wrong.
    results::ResultsFileLock lock;
    if (!lock.acquire(path)) {
        say(CommandLineTool::tr("无法追加到 %1：%2").arg(path, lock.errorString()));
        return lock.heldElsewhere() ? InUse : Failure;
    }
    const auto translate = [](const char *source) { return QCoreApplication::translate(results::ReaderContext, source); };
    results::Facts facts;
    results::Problem problem;
    results::Row newest; // the newest result of the point
    const auto keep = [&](const results::Row &row, int) {
        // Later matches overwrite earlier ones, so the last result in the file remains. If the
        // point was measured under two plans, the baseline therefore belongs to the later one's
        // chart.
        if (row.kind == results::Kind::Point && row.point == options.newBaseline)
            newest = row;
    };
    if (!results::readFileRows(path, facts, problem, translate, keep, false)) {
        say(problem.line > 0 ? CommandLineTool::tr("%1：第 %2 行未通过验证：%3").arg(path).arg(problem.line).arg(problem.message)
                             : CommandLineTool::tr("%1：%2").arg(path, problem.message));
        return Failure;
    }
    if (facts.format != results::CurrentFormat) {
        say(CommandLineTool::tr("无法追加到 %1：格式 %2 的结果文件不能记录新基线").arg(path).arg(facts.format));
        return Failure;
    }
    // runSpc comes here with a non-empty point name, so an empty one means that no result matched.
    if (newest.point.isEmpty()) {
        say(CommandLineTool::tr("%1 中没有测试点 %2 的结果").arg(path, options.newBaseline));
        return Failure;
    }
    results::Row row;
    // Numbering continues from the verified count: after 160 rows the new one is 161.
    row.number = facts.rows + 1;
    // Now, never before the file's last row.
    row.time = csvTimestamp(results::rowTime(QDateTime::currentDateTime(), facts.lastTime));
    row.kind = results::Kind::Baseline;
    row.plan = newest.plan;
    row.planSha256 = newest.planSha256;
    row.point = newest.point;
    row.operatorName = options.operatorName;
    row.program = inspection::programText();
    DurableCsvWriter out;
    // The steps run from left to right and stop at the first that fails. The row counts as
    // recorded once finish has succeeded too, and facts.chainHead links it to the last row read.
    if (!out.append(path, results::header() + '\n') || !out.appendLine(results::rowLine(row, facts.chainHead))
        || !out.finish()) {
        say(CommandLineTool::tr("无法追加到 %1：%2").arg(path, out.errorString()));
        return Failure;
    }
    const QString name = row.plan.isEmpty() ? row.point : QStringLiteral("%1 (%2)").arg(row.point, row.plan);
    print(CommandLineTool::tr("%1：新基线记录为第 %2 行，操作员 %3；控制限由此后的结果重新计算")
                  .arg(name)
                  .arg(row.number)
                  .arg(row.operatorName)
          + QLatin1Char('\n'));
    std::fflush(stdout);
    return Success;
}

} // namespace

// All files are read and verified before the first chart is printed, so a bad file yields a
// message and a status but no partial figures. The settings come from options.choice, with the
// plan filled in here if a plan file is named.
int runSpc(const SpcOptions &options)
{
    // Appending a baseline takes precedence; the options for point, plan, rules and JSON have no
    // effect then.
    if (!options.newBaseline.isEmpty())
        return appendBaseline(options);
    SpcChoice choice = options.choice;
    // Declared outside the block below because choice.plan points into it and is still read when
    // the charts are built.
    plans::LoadedPlan plan;
    if (!options.planFile.isEmpty()) {
        plan = plans::loadPlan(options.planFile);
        if (!plan.ok()) {
            say(plan.error.message());
            return UsageError;
        }
        choice.plan = &plan.plan;
    }
    History history;
    const auto translate = [](const char *source) { return QCoreApplication::translate(results::ReaderContext, source); };
    // A file named twice (or a copy of it beside it, or a copy of its beginning) would put
    // results into the history twice: the second copy judged against the first's limits
    // signals where the process never did. The same path, or the same first row's chain (a
    // row's chain pins every row before it, so files that share a row share the first), is
    // one file.
    QStringList canonicalPaths;
    // Entry i of canonicalPaths and of firstChains belongs to options.files[i], so an index found
    // in either names the earlier file. That is why empty entries are appended as well.
    QVector<QByteArray> firstChains;
    for (const QString &path : options.files) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // The canonical path is empty for a file that does not exist. Such paths are not compared,
        // so two missing files are not taken for the same one and the read below reports the
        // problem.
        const int samePath = canonical.isEmpty() ? -1 : canonicalPaths.indexOf(canonical);
        if (samePath >= 0) {
            say(CommandLineTool::tr("%1 与 %2 是同一个文件或它的副本：每个文件只能计入一次")
                        .arg(path, options.files.at(samePath)));
            return UsageError;
        }
        canonicalPaths << canonical;
        // Row by row into the history, every check made (one copy of the rows, not two).
        results::Facts facts;
        results::Problem problem;
        // The index this file will have once its name is appended after the checks; the rows are
        // tagged with it while they are read.
        const int fileIndex = history.files.size();
        const int firstRow = history.rows.size();
        const auto keep = [&history, fileIndex](const results::Row &row, int) {
            history.rows << row;
            history.fileOf << fileIndex;
        };
        if (!results::readFileRows(path, facts, problem, translate, keep, false)) {
            const QString why = problem.line > 0 ? CommandLineTool::tr("%1：第 %2 行未通过验证：%3").arg(path).arg(problem.line).arg(problem.message)
                                                 : CommandLineTool::tr("%1：%2").arg(path, problem.message);
            say(why);
            return Failure;
        }
        // A file without rows has no first chain. The empty value is not looked up, so several
        // such files can be named together.
        const QByteArray firstChain = history.rows.size() > firstRow ? history.rows.at(firstRow).chain : QByteArray();
        const int sameRows = firstChain.isEmpty() ? -1 : firstChains.indexOf(firstChain);
        if (sameRows >= 0) {
            say(CommandLineTool::tr("%1 与 %2 是同一个文件或它的副本：每个文件只能计入一次")
                        .arg(path, options.files.at(sameRows)));
            return UsageError;
        }
        firstChains << firstChain;
        history.files << path;
    }
    const QVector<PointChart> charts = chartsOf(history, choice, options.point);
    // With JSON nothing is printed for an empty result, so a program reading the output sees one
    // object per line or no line.
    if (charts.isEmpty() && !options.json) {
        print((options.point.isEmpty() ? CommandLineTool::tr("没有可以画控制图的结果") : CommandLineTool::tr("测试点 %1 没有可以画控制图的结果").arg(options.point))
              + QLatin1Char('\n'));
    }
    bool signalled = false;
    for (const PointChart &chart : charts) {
        if (!options.json)
            print(chartFigures(chart, history) + QLatin1Char('\n'));
        for (const spc::Signal &signal : chart.chart.signalList) {
            // Set before the format is considered, so the exit status is the same with and without
            // JSON.
            signalled = true;
            if (!options.json) {
                print(QStringLiteral("  ") + signalText(chart, signal) + QLatin1Char('\n'));
                continue;
            }
            const spc::Limits &l = chart.chart.limits;
            QJsonObject object;
            object.insert(QStringLiteral("point"), chart.key.point);
            object.insert(QStringLiteral("plan"), chart.key.plan);
            object.insert(QStringLiteral("rule"), QString::fromLatin1(spc::ruleCode(signal.rule)));
            // JSON numbers are passed as doubles, which hold whole numbers exactly up to 2^53.
            object.insert(QStringLiteral("number"), double(signal.number()));
            // Three lookups lead to the file: the signal's last result in the chart, that result's
            // row in the history, and the row's file. With a last index of 8 and rowOf.at(8) equal
            // to 39, the name is that of the file at fileOf.at(39).
            object.insert(QStringLiteral("file"), history.files.at(history.fileOf.at(chart.rowOf.at(signal.indices.last()))));
            QJsonArray numbers, parts;
            for (qint64 n : signal.numbers)
                numbers.append(double(n));
            // Unlike in signalText, repeated parts are kept and the list is not shortened.
            for (const QString &p : signal.parts)
                parts.append(p);
            object.insert(QStringLiteral("numbers"), numbers);
            object.insert(QStringLiteral("parts"), parts);
            object.insert(QStringLiteral("centre"), l.centre);
            object.insert(QStringLiteral("ucl"), l.ucl);
            object.insert(QStringLiteral("lcl"), l.lcl);
            print(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
        }
    }
    std::fflush(stdout);
    return signalled ? Signalled : Success;
}

// The whole file is read back, not just the new rows, because limits and rules over several points
// depend on earlier results. An empty list can mean no new signal or a failed read; the two differ
// in what was said.
QVector<spc::Alarm> sayNewSignals(const QString &file, qint64 firstNew, const plans::TestPlan &plan,
                                  const std::function<void(const QString &)> &say)
{
    QVector<spc::Alarm> alarms;
    History history;
    results::Facts facts;
    results::Problem problem;
    const auto translate = [](const char *source) { return QCoreApplication::translate(results::ReaderContext, source); };
    const auto keep = [&history](const results::Row &row, int) {
        history.rows << row;
        history.fileOf << 0;
    };
    if (!results::readFileRows(file, facts, problem, translate, keep, false)) {
        say(CommandLineTool::tr("控制图：无法读回 %1：%2").arg(file, problem.message));
        return alarms;
    }
    history.files << file;
    SpcChoice choice;
    choice.plan = &plan;
    for (const PointChart &chart : chartsOf(history, choice)) {
        // The file may also hold rows made under other plans, and the settings of this plan do not
        // apply to their charts.
        if (chart.key.plan != plan.name)
            continue;
        for (const spc::Signal &signal : chart.chart.signalList) {
            // With firstNew at 161, a signal numbered 160 was there before the capture and is
            // skipped, while one numbered 161 is reported even if it includes older rows.
            if (signal.number() < firstNew)
                continue;
            say(CommandLineTool::tr("控制图信号：%1").arg(signalText(chart, signal)));
            spc::Alarm alarm;
            alarm.key = chart.key;
            alarm.signal = signal;
            // The alarm carries the time of the row that ends the signal, not the time of this
            // evaluation.
            alarm.time = history.rows.at(chart.rowOf.at(signal.indices.last())).time;
            alarm.centre = chart.chart.limits.centre;
            alarm.ucl = chart.chart.limits.ucl;
            alarm.lcl = chart.chart.limits.lcl;
            alarms << alarm;
        }
    }
    return alarms;
}

// The alarms are written in the order given. A failure midway returns false, but lines already
// appended and handed to written are not taken back.
bool journalAlarms(const QString &file, const QVector<spc::Alarm> &alarms,
                   const std::function<void(const QString &journal, const QByteArray &line)> &written,
                   const std::function<void(const QString &)> &say)
{
    // Returning here keeps a run without alarms from opening or creating a journal.
    if (alarms.isEmpty())
        return true;
    const QString path = spc::alarmJournalPath(file);
    DurableCsvWriter journal;
    if (!journal.append(path, spc::alarmJournalHeader() + '\n')) {
        say(CommandLineTool::tr("无法写入报警记录 %1：%2").arg(path, journal.errorString()));
        return false;
    }
    // The number is derived from the journal's last line, so numbering carries on across runs; it
    // has to be read after append has opened the file and before the first new line.
    qint64 number = spc::nextAlarmNumber(journal.lastLine());
    for (const spc::Alarm &alarm : alarms) {
        const QByteArray line = spc::alarmJournalLine(number++, alarm.time, alarm, file);
        if (!journal.appendLine(line)) {
            say(CommandLineTool::tr("无法写入报警记录 %1：%2").arg(path, journal.errorString()));
            return false;
        }
        // Called after the line was appended but before finish, so the receiver may have seen
        // lines of a call that still returns false.
        written(path, line);
    }
    if (!journal.finish()) {
        say(CommandLineTool::tr("无法写入报警记录 %1：%2").arg(path, journal.errorString()));
        return false;
    }
    return true;
}

} // namespace cli
