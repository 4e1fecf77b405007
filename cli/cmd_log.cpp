// `log`: a live sample every --interval ms until --count samples, --duration seconds or
// a signal; with --reconnect, a lost link is waited out and the log goes on.

#include "cli/clicommand.h"
#include "base/platformtexts.h"
#include "cli/cliconsole.h"
#include "cli/clidevice.h"
#include "cli/clisampling.h"
#include "device/hidhotplugwatcher.h"
#include "device/shownvalue.h"
#include "device/storedrecord.h"
#include "export/csvformat.h"
#include "export/durablecsvwriter.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace cli {
namespace {

// The longest --duration and --reconnect wait.

struct LogOptions {
    CommonOptions common;
    qint64 count = 0;        // 0: no limit
    double durationS = 0.0;  // 0: no limit
    bool reconnect = false;  // --reconnect: wait for the instrument after a lost link
    double reconnectS = 0.0; // the longest wait; 0: as long as the log runs
};

QString localTimeText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

enum class WaitEnd {
    Back,     // the instrument answers again: the session is open
    TimedOut, // not back within the wait
    Stopped,  // a signal asked the log to end
};

// After a lost link: looks for the instrument whenever udev reports a new hidraw node
// (where udev works) and once a second in any case, until it answers, `until` passes
// or a signal asks the log to end. Says the wait on standard error, in the progress
// line and (with --publish) in the retained status.
WaitEnd waitForInstrument(Instrument &instrument, const LogOptions &options, Clock::time_point until,
                          RowPublisher &publisher, Progress &progress, qint64 rows, Clock::time_point start)
{
    const QString since = localTimeText();
    const Clock::time_point began = Clock::now();
    if (options.reconnectS > 0.0)
        say(CommandLineTool::tr("%1 开始等待仪器重新连接，最多 %2 秒").arg(since).arg(options.reconnectS));
    else
        say(CommandLineTool::tr("%1 开始等待仪器重新连接").arg(since));
    publisher.setWaiting(true);
    progress.showWaiting(rows, Clock::now() - start, since);

    QEventLoop loop;
    WaitEnd end = WaitEnd::TimedOut;
    const auto attempt = [&] {
        if (instrument.open(options.common.device.toStdString()).answered) {
            end = WaitEnd::Back;
            loop.quit();
        }
    };
    HidHotplugWatcher watcher;
    QObject::connect(&watcher, &HidHotplugWatcher::nodeAdded, &loop, [&](const HidNode &) { attempt(); });
    watcher.start(); // without udev, the check every second alone
    QTimer everySecond;
    QObject::connect(&everySecond, &QTimer::timeout, &loop, [&] {
        attempt();
        progress.showWaiting(rows, Clock::now() - start, since);
    });
    everySecond.start(1000);
    // A signal or the end of the wait is seen within a tenth of a second.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (stopRequested()) {
            end = WaitEnd::Stopped;
            loop.quit();
        } else if (Clock::now() >= until) {
            loop.quit();
        }
    });
    watch.start(100);
    loop.exec();

    progress.end();
    const double waited = std::chrono::duration<double>(Clock::now() - began).count();
    switch (end) {
    case WaitEnd::Back:
        say(CommandLineTool::tr("%1 仪器已重新连接（%2），等待了 %3 秒；记录继续")
                    .arg(localTimeText(), fromUtf8(instrument.connection().path))
                    .arg(waited, 0, 'f', 1));
        publisher.setWaiting(false);
        break;
    case WaitEnd::TimedOut:
        say(CommandLineTool::tr("%1 等待了 %2 秒，仪器没有重新连接").arg(localTimeText()).arg(waited, 0, 'f', 1));
        break;
    case WaitEnd::Stopped:
        say(CommandLineTool::tr("%1 等待仪器时收到结束信号").arg(localTimeText()));
        break;
    }
    return end;
}

int logSamples(const LogOptions &options)
{
    const CommonOptions &common = options.common;
    const QString &output = common.output.file;
    // The URL, the CA file and the password are checked before the instrument is opened.
    RowPublisher publisher;
    QString publishError;
    if (!publisher.configure(common.publish, publishError))
        return usageError(publishError);
    Instrument instrument;
    if (const int status = openInstrument(instrument, common.device))
        return status;
    DurableCsvWriter out;
    qint64 next = 1;
    if (const int failed = openOutput(out, common.output, liveCsvHeader(), next); failed >= 0)
        return failed;
    // Rows go to the file first; the publisher sends them from there on its own thread.
    publisher.start(instrumentText(instrument, common.simulated), common.simulated, out.filePath(),
                    QStringLiteral("reading"), liveCsvHeader());

    Progress progress(!output.isEmpty() && isatty(STDERR_FILENO));
    int status = Success;
    setGraceful(true);
    const Clock::time_point start = Clock::now();
    const auto interval = std::chrono::milliseconds(common.intervalMs);
    SampleGrid grid(start, interval, options.count, options.durationS);
    qint64 samples = 0;
    qint64 rows = 0;
    qint64 invalid = 0;
    qint64 skipped = 0;
    FailuresInRow failures;
    // With --reconnect, a lost link is waited out; false when the log ends instead.
    const auto instrumentBack = [&] {
        if (!options.reconnect)
            return false;
        Clock::time_point until = Clock::time_point::max();
        if (options.reconnectS > 0.0)
            until = Clock::now()
                    + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.reconnectS));
        until = std::min(until, grid.endTime());
        switch (waitForInstrument(instrument, options, until, publisher, progress, rows, start)) {
        case WaitEnd::Back:
            status = Success;
            failures.reset();
            grid.restart(Clock::now()); // the grid starts again from here
            return true;
        case WaitEnd::Stopped:
            status = Success;
            return false;
        case WaitEnd::TimedOut:
            break;
        }
        status = LinkLost;
        return false;
    };
    for (;;) {
        if (grid.over(samples))
            break;
        if (waitUntil(grid.due()))
            break;
        protocol::LiveDecoding decoded;
        const SampleOutcome result = outcome(instrument.takeSample(), decoded);
        ++samples;
        if (result == SampleOutcome::NoAnswer || result == SampleOutcome::NodeGone) {
            progress.end();
            sayLinkLost(result, instrument, rows);
            status = LinkLost;
            if (instrumentBack()) {
                // The sample the link was lost on was never taken: --count N still
                // gets its N samples from the instrument once it is back.
                --samples;
                continue;
            }
            break;
        }
        if (result == SampleOutcome::Invalid || result == SampleOutcome::ReadError) {
            // A wrong header, an unknown unit or a failed read: not a row, the log goes
            // on, unless nothing but failures came for FailuresToGiveUp samples.
            ++invalid;
            if (failures.count(result)) {
                progress.end();
                failures.say(rows);
                status = LinkLost;
                if (instrumentBack())
                    continue;
                break;
            }
        } else {
            failures.reset();
            const QByteArray line = liveLine(int(next + rows), decoded);
            if (!writeLine(out, line, output)) {
                progress.end();
                status = out.readerGone() ? Success : Failure;
                break;
            }
            publisher.row(out.filePath(), liveCsvHeader(), QStringLiteral("reading"), line);
            ++rows;
            progress.show(rows, Clock::now() - start, protocol::liveReadingText(decoded.reading));
        }
        // The grid points a slow reply let pass are skipped, and counted.
        skipped += grid.advance();
    }
    setGraceful(false);
    progress.end();
    status = finishOutput(out, output, status);
    say(CommandLineTool::tr("共写入 %1 行；%2 个样本应答无效，未写入").arg(rows).arg(invalid));
    if (skipped > 0)
        say(CommandLineTool::tr("等待慢应答期间错过了 %1 个采样时刻").arg(skipped));
    // The rows are on disk: what the broker did not take is reported, not an error.
    finishPublishing(publisher, output);
    return status;
}

// Reads --count or --duration, and --reconnect.
int readLogOptions(const QCommandLineParser &parser, LogOptions &options)
{
    const QString reconnect = QStringLiteral("reconnect");
    if (const int status = readCountOrDuration(parser, options.count, options.durationS))
        return status;
    if (parser.isSet(reconnect)) {
        options.reconnect = true;
        const QString text = parser.value(reconnect);
        if (!text.isEmpty()) {
            bool ok = false;
            options.reconnectS = text.toDouble(&ok);
            if (!ok || !std::isfinite(options.reconnectS) || options.reconnectS <= 0.0 || options.reconnectS > MaxDurationS)
                return usageError(CommandLineTool::tr("--reconnect 的秒数必须大于 0、至多 %1，而不是 “%2”")
                                          .arg(qint64(MaxDurationS))
                                          .arg(text));
        }
    }
    return Success;
}

} // namespace

Command logCommand()
{
    Command command;
    command.name = QStringLiteral("log");
    command.summary = CommandLineTool::tr("每隔 --interval 毫秒取一个样本，直到 --count 个样本、--duration 秒，\n"
                                          "或收到 SIGINT/SIGTERM 为止");
    command.options = {
        QCommandLineOption(QStringLiteral("count"), CommandLineTool::tr("log：取 N 个样本后结束。"), QStringLiteral("N")),
        QCommandLineOption(QStringLiteral("duration"), CommandLineTool::tr("log：经过这么多秒后结束。"),
                           QStringLiteral("SECONDS")),
        QCommandLineOption(
                QStringLiteral("reconnect"),
                PlatformTexts::reconnectOptionHelp(),
                QStringLiteral("SECONDS")),
    };
    command.optionalNumber = QStringList{QStringLiteral("reconnect")};
    command.shared = QStringList{QStringLiteral("device"), QStringLiteral("interval"), QStringLiteral("output"),
                                 QStringLiteral("append"),  QStringLiteral("publish"),  QStringLiteral("cafile"),
                                 QStringLiteral("publish-drain"), QStringLiteral("publish-from")};
    command.prepare = [](const Invocation &invocation, Work &work) {
        LogOptions options;
        options.common = invocation.common;
        if (const int status = readLogOptions(invocation.parser, options))
            return status;
        work = [options] { return logSamples(options); };
        return int(Success);
    };
    return command;
}

} // namespace cli
