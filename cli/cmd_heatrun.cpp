// `heatrun`: the winding's temperature rise by resistance after a heat run. Samples the
// cooling winding (the first reading --delay seconds after switch-off, by default now),
// writes every reading with its seconds since switch-off, and at the end extrapolates
// the cooling curve back to switch-off (windings/heatrun.h). With --from FILE it
// analyses readings logged earlier (a `log` file or a heat-run file) instead.

#include "cli/clicommand.h"
#include "base/csvrecord.h"
#include "cli/cliconsole.h"
#include "cli/clidevice.h"
#include "cli/clisampling.h"
#include "device/shownvalue.h"
#include "device/storedrecord.h"
#include "export/csvformat.h"
#include "export/durablecsvwriter.h"
#include "typed/typedvalue.h"
#include "windings/conductor.h"
#include "windings/heatrun.h"
#include "windings/heatrunfile.h"
#include "windings/heatruntext.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>

#include <cmath>
#include <cstdio>

namespace cli {
namespace {

// The longest file --from reads: a heat run of a day at the shortest interval is 86 400
// lines of some 60 bytes.
constexpr qint64 MaxFromFileBytes = 64 * 1024 * 1024;

// Measures how warm a winding got, from its resistance while it cools. readHeatRunOptions fills
// HeatRunOptions before any instrument or file is opened, and prepare then picks one of two paths:
// analyseFile when `from` is set, sampleCooling otherwise. Both copy options.input, which already
// holds the cold resistance, the temperatures and k, and add only the readings. They meet in
// report, which runs the analysis and turns its outcome into the exit status. Resistances are in
// ohms, temperatures in °C and times in seconds since switch-off throughout.
struct HeatRunOptions {
    CommonOptions common;
    windings::HeatRunInput input;
    // Stays Other when only --k was given. It serves the report's text alone; the analysis takes
    // its constant from input.k.
    windings::Conductor conductor = windings::Conductor::Other;
    double delayS = std::nan(""); // NaN: not given (0 for a live run and a log file)
    // count and durationS are 0 when not given. A live run has at least one of them, and with
    // --from neither is used.
    qint64 count = 0;
    double durationS = 0.0;
    QString from;
    bool json = false;
};

// The readings' analysis, on standard output (or standard error when the readings' CSV
// is there): the exit status.
int report(const HeatRunOptions &options, const windings::HeatRunInput &input, bool csvOnStdout, int status)
{
    // The analysis runs whatever `status` says, so a run cut short by a lost link still gets a
    // result from the readings it had.
    const windings::HeatRunResult result = windings::analyseHeatRun(input);
    if (options.json) {
        const QByteArray text = QJsonDocument(windings::resultJson(result)).toJson(QJsonDocument::Compact) + '\n';
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
        std::fflush(stdout);
        // Standard output carries the JSON object and nothing else, so that a program can parse
        // it; a refusal or a first reading that came too late is explained in words through say().
        if (!result.ok())
            say(windings::refusalText(result.refusal));
        else if (result.delay.state == windings::DelayCheck::State::Beyond)
            say(windings::delayText(result.delay, input.ratedKw));
    } else {
        QStringList lines;
        // All four texts go into one arg() call, which replaces the markers in a single pass: a %
        // inside an inserted text is not taken for a marker.
        lines << HeatRunTool::tr("冷态：R1 = %1，θ1 = %2；环境 θa = %3；%4")
                         .arg(windings::ohmsText(input.coldOhms), windings::celsiusText(input.coldCelsius),
                              windings::celsiusText(input.ambientCelsius),
                              windings::conductorText(options.conductor, input.k));
        lines << windings::resultLines(input, result);
        // With the readings' CSV on standard output, these lines would end up among its rows, so
        // they go through say() instead.
        if (csvOnStdout) {
            for (const QString &line : lines)
                say(line);
        } else {
            const QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
            std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
            std::fflush(stdout);
        }
    }
    // A failure while sampling outranks the fit: after a lost link the status stays LinkLost even
    // if the curve could be fitted, and NotFitted is returned only for a run that otherwise went
    // well.
    if (status != Success)
        return status;
    return result.ok() ? int(Success) : int(NotFitted);
}

// Parses the whole file into records first and leaves their meaning to readCoolingFile. One
// malformed line refuses the file, because a fit over part of the readings would look like a full
// result.
int analyseFile(const HeatRunOptions &options)
{
    QFile file(options.from);
    if (!file.open(QIODevice::ReadOnly)) {
        say(HeatRunTool::tr("无法读取 %1：%2").arg(options.from, file.errorString()));
        return Failure;
    }
    // Checked before readAll, so that a huge file named by mistake is not pulled into memory. A
    // day's run is about 86 400 × 60 = 5 184 000 bytes, a small part of the 67 108 864 allowed.
    if (file.size() > MaxFromFileBytes) {
        say(HeatRunTool::tr("%1 太大（超过 %2 字节），不是冷却读数的文件").arg(options.from).arg(MaxFromFileBytes));
        return Failure;
    }
    const QByteArray bytes = file.readAll();
    QList<QStringList> records;
    csv::RecordReader reader(bytes.constData(), bytes.size());
    reader.setCarriageReturnLineEnds(true);
    reader.setMaximumFields(64);
    for (;;) {
        const csv::RecordReader::Step step = reader.next();
        if (step == csv::RecordReader::Step::End)
            break;
        if (step != csv::RecordReader::Step::Record) {
            say(HeatRunTool::tr("%1 第 %2 行：不是完整的 CSV 行").arg(options.from).arg(reader.faultLine()));
            return Failure;
        }
        QStringList fields;
        for (const csv::Field &field : reader.fields())
            fields << field.text();
        // The header line is kept as a record like the others: readCoolingFile needs it to tell a
        // `log` file from a heat-run file.
        records.append(fields);
    }
    // delayS goes in as it is, NaN included. Turning it into 0 here would hide whether --delay was
    // given, which decides whether a heat-run file is refused.
    const windings::CoolingFile read = windings::readCoolingFile(records, options.delayS);
    // There is no default case: a refusal not named here would fall through to the analysis, so a
    // new one in CoolingFile needs its own case.
    switch (read.refusal) {
    case windings::CoolingFile::Refusal::None:
        break;
    case windings::CoolingFile::Refusal::UnknownHeader:
        say(HeatRunTool::tr("%1 既不是 log 文件也不是 heatrun 文件（表头不对）").arg(options.from));
        return Failure;
    case windings::CoolingFile::Refusal::BadLine:
        say(HeatRunTool::tr("%1 第 %2 行：字段不全，或时间、秒数、电阻不是数字").arg(options.from).arg(read.line));
        return Failure;
    // A usage error and not a Failure: the file is in order, the command line contradicts it.
    case windings::CoolingFile::Refusal::DelayWithSeconds:
        return usageError(HeatRunTool::tr("%1 是 heatrun 文件，已有断电后的秒数：不能再给 --delay").arg(options.from));
    }
    windings::HeatRunInput input = options.input;
    input.readings = read.readings;
    return report(options, input, false, Success);
}

// Samples on a fixed grid, writes each row as it comes and collects the same values for the fit.
// Once the loop has started, whatever ends it (count, duration, signal, lost link, failed write)
// leads through finishOutput to report.
int sampleCooling(const HeatRunOptions &options)
{
    const CommonOptions &common = options.common;
    const QString &output = common.output.file;
    // The instrument is opened before the output, so a missing instrument ends the command before
    // the output file is touched.
    Instrument instrument;
    if (const int status = openInstrument(instrument, common.device))
        return status;
    // With --json standard output carries the result alone: the readings go to --output
    // or nowhere.
    const bool csvOut = !output.isEmpty() || !options.json;
    DurableCsvWriter out;
    qint64 next = 1;
    if (csvOut) {
        // A negative result means go on; anything from 0 up is the exit status to end with, so 0
        // must not be read as "opened" here, unlike with openInstrument above.
        if (const int failed = openOutput(out, common.output, windings::heatRunCsvHeader(), next); failed >= 0)
            return failed;
    }
    const double delay = std::isnan(options.delayS) ? 0.0 : options.delayS;
    windings::HeatRunInput input = options.input;
    int status = Success;
    setGraceful(true);
    // Zero of the run's clock, taken once the instrument and the output are open. --delay is
    // counted up to this moment: with --delay 12, a request sent 5.0004 s after it gets 17.000 s.
    const Clock::time_point start = Clock::now();
    const auto interval = std::chrono::milliseconds(common.intervalMs);
    SampleGrid grid(start, interval, options.count, options.durationS);
    qint64 samples = 0;
    qint64 rows = 0;
    FailuresInRow failures;
    for (;;) {
        if (grid.over(samples))
            break;
        // True when a signal asked for the end. `status` is still Success then, so stopping by
        // hand gives a normal result from the readings so far.
        if (waitUntil(grid.due()))
            break;
        // The reading's time is the moment its request goes out, to the millisecond the
        // file keeps, so that --from on the file gives this run's result again.
        const double seconds =
                std::round((delay + std::chrono::duration<double>(Clock::now() - start).count()) * 1000.0) / 1000.0;
        protocol::LiveDecoding decoded;
        const SampleOutcome result = outcome(instrument.takeSample(), decoded);
        // Counted before the outcome is looked at: with --count 10 and two invalid replies, eight
        // rows are written.
        ++samples;
        if (result == SampleOutcome::NoAnswer || result == SampleOutcome::NodeGone) {
            sayLinkLost(result, instrument, rows);
            status = LinkLost;
            break;
        }
        if (result == SampleOutcome::Invalid || result == SampleOutcome::ReadError) {
            // Scattered failures are skipped; count() turns true only after too many in a row, and
            // the run then ends as if the link were lost.
            if (failures.count(result)) {
                failures.say(rows);
                status = LinkLost;
                break;
            }
        } else {
            failures.reset();
            const protocol::ShownValue shown = protocol::liveShownValue(decoded.reading);
            // An overload is a valid reply without a value. Its row is written with an empty
            // resistance and counted in `rows`, but it never reaches the fit.
            const QString ohms = shown.overload ? QString() : protocol::ohmsText(shown);
            if (csvOut) {
                // Rows are numbered from `next`, and `rows` grows only after a written row, so
                // failed samples leave no gap in the numbers.
                const QByteArray line = windings::heatRunCsvLine(int(next + rows), seconds,
                                                                 csvTimestamp(QDateTime::currentDateTime()),
                                                                 protocol::liveReadingText(decoded.reading), ohms);
                if (!writeLine(out, line, output)) {
                    // A reader that closed the pipe, as `head` does, has what it wanted: that is a
                    // normal end, while any other write error is a Failure.
                    status = out.readerGone() ? Success : Failure;
                    break;
                }
            }
            ++rows;
            if (!shown.overload)
                input.readings.append({seconds, protocol::ohmsValue(shown)});
        }
        // Grid points passed during a slow reply are skipped. The fit doesn't depend on even
        // spacing, since each reading carries its own time.
        grid.advance();
    }
    setGraceful(false);
    if (csvOut)
        status = finishOutput(out, output, status);
    say(csvOut ? HeatRunTool::tr("共写入 %1 个冷却读数").arg(rows)
               : HeatRunTool::tr("共取得 %1 个冷却读数，均未写出（--json 而没有 --output）").arg(rows));
    // The third argument is true only when the CSV went to standard output, that is with neither
    // --output nor --json. With --json alone csvOut is false, and with --output the file has the
    // rows.
    return report(options, input, csvOut && output.isEmpty(), status);
}

// A temperature option: false (said why) when given and not a temperature.
bool readCelsius(const QCommandLineParser &parser, const QString &name, double &value, int &status)
{
    // A missing option is refused too: neither temperature has a default that could stand in for a
    // measured one.
    if (!parser.isSet(name)) {
        status = usageError(HeatRunTool::tr("heatrun 需要 --%1").arg(name));
        return false;
    }
    const typed::Value read = typed::parseCelsius(parser.value(name));
    if (!read.ok()) {
        status = usageError(HeatRunTool::tr("--%1 必须是摄氏温度，例如 20 或 22.5，而不是 “%2”").arg(name, parser.value(name)));
        return false;
    }
    value = read.value;
    return true;
}

// A plain number option above `low` (or at it when `lowIncluded`), at most `high`.
bool readNumber(const QCommandLineParser &parser, const QString &name, double low, bool lowIncluded, double high,
                double &value, int &status)
{
    bool ok = false;
    value = parser.value(name).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < low || (!lowIncluded && value == low) || value > high) {
        status = usageError(HeatRunTool::tr("--%1 的值不可用：“%2”").arg(name, parser.value(name)));
        return false;
    }
    return true;
}

// Returns Success or the status of the first option at fault, which has then been explained to the
// user. On failure `options` may be half filled and must not be used.
int readHeatRunOptions(const QCommandLineParser &parser, HeatRunOptions &options)
{
    int status = Success;
    windings::HeatRunInput &input = options.input;
    const QString cold = QStringLiteral("cold");
    if (!parser.isSet(cold))
        return usageError(HeatRunTool::tr("heatrun 需要 --cold（冷态电阻，例如 12.000m）"));
    const typed::Value coldOhms = typed::parseOhms(parser.value(cold));
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!coldOhms.ok() || !(coldOhms.value > 0.0))
        return usageError(HeatRunTool::tr("--cold 必须是大于 0 的电阻，例如 12.000m，而不是 “%1”").arg(parser.value(cold)));
    input.coldOhms = coldOhms.value;
    if (!readCelsius(parser, QStringLiteral("cold-temperature"), input.coldCelsius, status)
        || !readCelsius(parser, QStringLiteral("ambient"), input.ambientCelsius, status))
        return status;

    const QString material = QStringLiteral("material");
    const QString k = QStringLiteral("k");
    if (!parser.isSet(material) && !parser.isSet(k))
        return usageError(HeatRunTool::tr("heatrun 需要 --material（copper 或 aluminium）或 --k"));
    if (parser.isSet(material)) {
        if (!windings::parseConductor(parser.value(material), options.conductor))
            return usageError(HeatRunTool::tr("--material 必须是 copper 或 aluminium，而不是 “%1”").arg(parser.value(material)));
        // The material sets k first and --k may replace it below. With both given, the report
        // names the material but the analysis uses the --k value.
        input.k = windings::conductorK(options.conductor);
    }
    if (parser.isSet(k)) {
        // The k a standard names (235 for copper in IEC 60034-1) in place of the material's.
        bool ok = false;
        input.k = parser.value(k).toDouble(&ok);
        if (!ok || !windings::plausibleK(input.k))
            return usageError(HeatRunTool::tr("--k 必须是 100 到 1000 之间的开尔文数（铜 234.5，铝 228.1），而不是 “%1”")
                                      .arg(parser.value(k)));
    }
    // readNumber runs only for an option that was given, so delayS otherwise stays NaN and ratedKw
    // keeps its default.
    if (parser.isSet(QStringLiteral("delay"))
        && !readNumber(parser, QStringLiteral("delay"), 0.0, true, 86400.0, options.delayS, status))
        return status;
    if (parser.isSet(QStringLiteral("rated-kw"))
        && !readNumber(parser, QStringLiteral("rated-kw"), 0.0, false, 10000000.0, input.ratedKw, status))
        return status;
    if (parser.isSet(QStringLiteral("drop"))) {
        bool ok = false;
        input.dropFirst = parser.value(QStringLiteral("drop")).toInt(&ok);
        if (!ok || input.dropFirst < 0 || input.dropFirst > 1000000)
            return usageError(HeatRunTool::tr("--drop 必须是 0 或更大的整数，而不是 “%1”").arg(parser.value(QStringLiteral("drop"))));
    }
    options.json = parser.isSet(QStringLiteral("json"));

    const QString count = QStringLiteral("count");
    const QString duration = QStringLiteral("duration");
    const QString from = QStringLiteral("from");
    if (parser.isSet(from)) {
        // These options only make sense with an instrument. They are refused, not ignored, so that
        // nobody believes a file was sampled or written; the first one found is named.
        for (const QString &sampling : {count, duration, QStringLiteral("interval"), QStringLiteral("output"),
                                        QStringLiteral("device")}) {
            if (parser.isSet(sampling))
                return usageError(HeatRunTool::tr("--from 分析已记录的读数，不能与 --%1 同用").arg(sampling));
        }
        options.from = parser.value(from);
        // An empty name must stop here: prepare chooses the path by from.isEmpty() and would start
        // a live run instead.
        if (options.from.isEmpty())
            return usageError(HeatRunTool::tr("--from 需要文件名"));
        return Success;
    }
    // `log` may run until a signal, but a heat run needs a planned end, because its result comes
    // only after the last reading.
    if (!parser.isSet(count) && !parser.isSet(duration))
        return usageError(HeatRunTool::tr("heatrun 需要 --count 或 --duration（或 --from FILE）"));
    return readCountOrDuration(parser, options.count, options.durationS);
}

} // namespace

Command heatRunCommand()
{
    Command command;
    command.name = QStringLiteral("heatrun");
    command.summary = HeatRunTool::tr("温升试验后测量冷却中的绕组：写出每个读数及其断电后的秒数，最后把冷却曲线\n"
                                          "外推到断电时刻，给出 R2、温升 Δθ、时间常数、拟合残差和延迟检查；\n"
                                          "--from FILE 分析已记录的读数");
    command.options = {
        QCommandLineOption(QStringLiteral("cold"), HeatRunTool::tr("heatrun：冷态电阻 R1，例如 12.000m。"),
                           QStringLiteral("R")),
        QCommandLineOption(QStringLiteral("cold-temperature"), HeatRunTool::tr("heatrun：测冷态电阻时的绕组温度 θ1（°C）。"),
                           QStringLiteral("C")),
        QCommandLineOption(QStringLiteral("ambient"), HeatRunTool::tr("heatrun：试验结束时冷却介质（环境）的温度 θa（°C）。"),
                           QStringLiteral("C")),
        QCommandLineOption(QStringLiteral("material"), HeatRunTool::tr("heatrun：导体，copper（k = 234.5）或 aluminium（k = 228.1）。"),
                           QStringLiteral("NAME")),
        QCommandLineOption(QStringLiteral("k"), HeatRunTool::tr("heatrun：导体的常数 k = 1/α₂₀ − 20，代替材料的值（例如标准规定的 235）。"),
                           QStringLiteral("K")),
        QCommandLineOption(QStringLiteral("delay"),
                           HeatRunTool::tr("heatrun：第一个读数在断电后多少秒（默认 0：现在就是断电时刻；log 文件同样）。"),
                           QStringLiteral("SECONDS")),
        QCommandLineOption(QStringLiteral("rated-kw"),
                           HeatRunTool::tr("heatrun：电机的额定功率（kW），据此检查第一个读数的延迟（50 kW 以下 30 s，"
                                               "200 kW 以下 90 s，5000 kW 以下 120 s）。"),
                           QStringLiteral("P")),
        QCommandLineOption(QStringLiteral("drop"), HeatRunTool::tr("heatrun：拟合时去掉开头的 N 个读数（表笔还在稳定）。"),
                           QStringLiteral("N")),
        QCommandLineOption(QStringLiteral("count"), HeatRunTool::tr("heatrun：取 N 个样本后结束。"), QStringLiteral("N")),
        QCommandLineOption(QStringLiteral("duration"), HeatRunTool::tr("heatrun：经过这么多秒后结束。"),
                           QStringLiteral("SECONDS")),
        QCommandLineOption(QStringLiteral("from"),
                           HeatRunTool::tr("heatrun：不读仪器，分析这个文件中已记录的读数（log 文件或 heatrun 文件）。"),
                           QStringLiteral("FILE")),
        QCommandLineOption(QStringLiteral("json"),
                           HeatRunTool::tr("heatrun：在标准输出上只给出一个 JSON 对象：r2_ohms、rise_k、tau_s、r_inf_ohms、"
                                               "points_used、delay_ok（没有数值时为 null）。")),
    };
    command.shared = QStringList{QStringLiteral("device"), QStringLiteral("interval"), QStringLiteral("output")};
    // Checks the options now and leaves the measuring to `work`. On a non-zero status `work` is
    // not set.
    command.prepare = [](const Invocation &invocation, Work &work) {
        HeatRunOptions options;
        options.common = invocation.common;
        if (const int status = readHeatRunOptions(invocation.parser, options))
            return status;
        // The options are captured by copy: the local variable is gone by the time `work` runs.
        if (!options.from.isEmpty())
            work = [options] { return analyseFile(options); };
        else
            work = [options] { return sampleCooling(options); };
        return int(Success);
    };
    return command;
}

} // namespace cli
