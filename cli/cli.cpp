#include "cli/cli.h"

#include "cli/clicapture.h"
#include "cli/clidevice.h"
#include "cli/cliserve.h"
#include "cli/clipublish.h"
#include "cli/cliplan.h"
#include "cli/cliplancapture.h"
#include "device/instrumentidentity.h"
#include "device/hidhotplugwatcher.h"
#include "device/protocol.h"
#include "device/shownvalue.h"
#include "device/storedrecord.h"
#include "export/csvformat.h"
#include "export/diskfile.h"
#include "export/durablecsvwriter.h"
#include "publish/publishmessage.h"
#include "results/resultsformat.h"
#include "trend/trendstats.h"
#include "typed/recordtext.h"
#include "typed/typedvalue.h"
#include "base/programinfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QHostAddress>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The translation context of the logger's texts.
class CommandLineTool
{
    Q_DECLARE_TR_FUNCTIONS(CommandLineTool)
};

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

const char ProgramName[] = "micro-ohm-meter-cli";
const char SimulatedProgram[] = "micro-ohm-meter-cli-simulated";
// The report needs Qt Gui (QPdfWriter, fonts), which this program never loads: the
// command is handed over to this program beside it.
const char ReportProgram[] = "micro-ohm-meter-report";

void writeError(const QString &message)
{
    const QByteArray line = QByteArray(ProgramName) + ": " + message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

// --- Messages of the libraries (qWarning) ------------------------------------------------
// The device layer logs every failed open, write and read with qWarning: useful when
// looking into a fault, noise in a log run (a failing read gives two lines a sample).
// They reach standard error only with --verbose, and a message repeated right away is
// counted instead of printed again.

struct LibraryMessages {
    std::mutex mutex;
    bool verbose = false;
    QString last;
    qint64 repeats = 0;
};

LibraryMessages &libraryMessages()
{
    static LibraryMessages *const messages = new LibraryMessages; // used until exit
    return *messages;
}

// Says how often the last message came again; the caller holds the mutex.
void flushRepeatsLocked(LibraryMessages &messages)
{
    if (messages.repeats > 0)
        writeError(CommandLineTool::tr("（上一条消息又重复了 %1 次）").arg(messages.repeats));
    messages.repeats = 0;
    messages.last.clear();
}

void handleLibraryMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    LibraryMessages &messages = libraryMessages();
    std::lock_guard<std::mutex> lock(messages.mutex);
    if (!messages.verbose && type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (message == messages.last) {
        ++messages.repeats;
        return;
    }
    flushRepeatsLocked(messages);
    messages.last = message;
    writeError(message);
}

// One message line on standard error, prefixed with the program's name.
void say(const QString &message)
{
    LibraryMessages &messages = libraryMessages();
    std::lock_guard<std::mutex> lock(messages.mutex);
    flushRepeatsLocked(messages);
    writeError(message);
}

// --- SIGINT and SIGTERM ------------------------------------------------------------------
// Both are blocked in every thread and taken by one thread with sigwait, so no exchange
// with the instrument is ever interrupted (hidraw's poll would fail with EINTR and the
// read would look like a lost link). While a log runs they end it after the sample in
// progress; at any other time they end the program as they always do.

struct StopRequest {
    std::mutex mutex;
    std::condition_variable changed;
    bool graceful = false;  // a log is running and ends cleanly on a signal
    bool requested = false; // a signal asked it to end
    int signalNumber = 0;   // the signal that asked
};

StopRequest &stopRequest()
{
    // Never destroyed: the signal thread may still use it while the program exits.
    static StopRequest *const request = new StopRequest;
    return *request;
}

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void takeSignals()
{
    const sigset_t set = stopSignals();
    for (;;) {
        int signalNumber = 0;
        if (sigwait(&set, &signalNumber) != 0)
            continue;
        StopRequest &stop = stopRequest();
        {
            std::lock_guard<std::mutex> lock(stop.mutex);
            if (stop.graceful) {
                stop.requested = true;
                stop.signalNumber = signalNumber;
                stop.changed.notify_all();
                continue;
            }
        }
        // Not logging: die of the signal, as a program that does not handle it would.
        std::signal(signalNumber, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signalNumber);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(signalNumber);
    }
}

void setGraceful(bool graceful)
{
    StopRequest &stop = stopRequest();
    std::lock_guard<std::mutex> lock(stop.mutex);
    stop.graceful = graceful;
}

// Waits until `until` or a stop request; true when a stop was requested.
bool waitUntil(Clock::time_point until)
{
    StopRequest &stop = stopRequest();
    std::unique_lock<std::mutex> lock(stop.mutex);
    return stop.changed.wait_until(lock, until, [&] { return stop.requested; });
}

// A signal has asked the program to end (while graceful); does not wait.
bool stopRequested()
{
    StopRequest &stop = stopRequest();
    std::lock_guard<std::mutex> lock(stop.mutex);
    return stop.requested;
}

// Ends the program by the signal that asked it to end, as it would have ended had the
// signal not been taken.
void dieOfStopSignal()
{
    int signalNumber = 0;
    {
        StopRequest &stop = stopRequest();
        std::lock_guard<std::mutex> lock(stop.mutex);
        signalNumber = stop.signalNumber;
    }
    if (signalNumber == 0)
        return;
    std::signal(signalNumber, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signalNumber);
}

// Waits until a signal asks the program to end (while graceful).
void waitForStop()
{
    StopRequest &stop = stopRequest();
    std::unique_lock<std::mutex> lock(stop.mutex);
    stop.changed.wait(lock, [&] { return stop.requested; });
}

// --- Options ---------------------------------------------------------------------------------

struct Options {
    QString command;
    QString device; // empty: find the instrument
    int intervalMs = protocol::DefaultSampleIntervalMs;
    qint64 count = 0;        // 0: no limit
    double durationS = 0.0;  // 0: no limit
    QString output;          // empty: standard output
    bool append = false;     // --append: rows go after those of the existing --output file
    QString listen = QStringLiteral("127.0.0.1"); // serve
    quint16 port = 5025;                          // serve; 0: any free port
    int modbusPort = -1;                          // serve --modbus-port; -1: no Modbus server
    int maxClients = 16;                          // serve --max-clients, for each server
    PublishOptions publish;  // --publish, --cafile, --publish-drain
    bool simulated = false;  // this is the simulated build: its rows and messages say so
    bool reconnect = false;  // log --reconnect: wait for the instrument after a lost link
    double reconnectS = 0.0; // the longest wait; 0: as long as the log runs
    QString plan;            // capture --plan: the test plan file
    std::optional<QString> temperature; // capture --temperature, as typed
};

// The longest --count and --duration: about 31 years of samples at the shortest
// interval, and far below what the clock and the row numbers can hold.
constexpr qint64 MaxCount = 1000000000;
constexpr double MaxDurationS = 1000000000.0;
// A log ends when this many samples in a row gave no row (read errors, invalid replies).
constexpr int FailuresToGiveUp = 10;

int usageError(const QString &message)
{
    say(message);
    say(CommandLineTool::tr("用 “%1 --help” 查看用法。").arg(QLatin1String(ProgramName)));
    return UsageError;
}

QString outputName(const QString &output)
{
    return output.isEmpty() ? CommandLineTool::tr("标准输出") : output;
}

// --- Finding the instrument ------------------------------------------------------------------

QString permissionText(const QString &node)
{
    return CommandLineTool::tr("%1 拒绝访问（权限不足）：请安装 udev 规则 70-micro-ohm-meter.rules（见 %2）后重新插入仪器")
            .arg(node, program::readmePath());
}

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

// The open instrument as records name it (see device/instrumentidentity.h).
QString instrumentText(Instrument &instrument, bool simulated)
{
    return InstrumentIdentity::of(instrument.nodeStrings(), instrument.connection().path, simulated).recordText();
}

// Opens the instrument (the first node that answers, or the node given with --device):
// Success, or the exit status after saying why not.
int openInstrument(Instrument &instrument, const QString &device)
{
    const InstrumentLink::Connection &connection = instrument.open(device.toStdString());
    if (connection.answered)
        return Success;
    switch (connection.failure) {
    case InstrumentLink::OpenFailure::PermissionDenied:
        // No node answered, and this one refused us: it may well be the instrument.
        say(permissionText(fromUtf8(connection.failedPath)));
        return PermissionDenied;
    case InstrumentLink::OpenFailure::NoDevice:
        say(CommandLineTool::tr("没有找到微欧计（USB 1a86:e429）"));
        return NoInstrument;
    case InstrumentLink::OpenFailure::OpenFailed:
        say(CommandLineTool::tr("无法打开 %1：%2").arg(fromUtf8(connection.failedPath), fromUtf8(connection.error)));
        return NoInstrument;
    case InstrumentLink::OpenFailure::HeldElsewhere:
        say(CommandLineTool::tr("%1 正被另一个程序使用").arg(fromUtf8(connection.failedPath)));
        return InUse;
    case InstrumentLink::OpenFailure::None:
        break;
    }
    // Opened, but nothing answered the status request.
    if (device.isEmpty())
        say(CommandLineTool::tr("找到 %1 个 USB 1a86:e429 设备节点，但没有一个应答状态请求")
                    .arg(instrument.nodeCount()));
    else
        say(CommandLineTool::tr("%1 没有应答状态请求").arg(device));
    return NoInstrument;
}

// --- Rows ------------------------------------------------------------------------------------------

// One CSV line of a sample that is a row.
QByteArray liveLine(int number, const protocol::LiveDecoding &decoded)
{
    return liveCsvLine(number, QDateTime::currentDateTime(), decoded.modeRange.automatic,
                       QString::fromUtf8(protocol::rangeText(decoded.modeRange.rangeCode)),
                       protocol::liveReadingText(decoded.reading), protocol::liveShownValue(decoded.reading));
}

// What became of one live sample.
enum class SampleOutcome {
    Row,      // decoded into a row
    Invalid,   // a reply that is not a row (wrong header, no unit): the window drops
               // such a sample and goes on
    ReadError, // a read failed (-1) on a node still there, and neither timed out: dropped as well
    NoAnswer, // a read got nothing within its timeout: the instrument stopped answering
    NodeGone, // a read failed and the node is gone: the cable was pulled
};

SampleOutcome outcome(const InstrumentLink::LiveSample &sample, protocol::LiveDecoding &decoded)
{
    if (sample.nodeGone)
        return SampleOutcome::NodeGone;
    if (!sample.performed || sample.interrupted)
        return SampleOutcome::NoAnswer;
    // The window's link-loss rule: a read that timed out ends the log even when the
    // other read failed.
    if (protocol::isLinkLost(sample.measurementResult, sample.modeRangeResult, sample.nodeGone))
        return SampleOutcome::NoAnswer;
    switch (sample.kind) {
    case protocol::LiveKind::NoAnswer:
        return SampleOutcome::NoAnswer;
    case protocol::LiveKind::Reading:
    case protocol::LiveKind::Overload:
        decoded = sample.decoded;
        return SampleOutcome::Row;
    case protocol::LiveKind::FailedRead:
        return SampleOutcome::ReadError;
    case protocol::LiveKind::InvalidUnit:
    case protocol::LiveKind::InvalidReply:
        break;
    }
    return SampleOutcome::Invalid;
}

// Writes lines; on failure says why. A reader that went away is not a failure.
bool writeLine(DurableCsvWriter &out, const QByteArray &line, const QString &output)
{
    if (out.appendLine(line))
        return true;
    if (!out.readerGone())
        say(CommandLineTool::tr("无法写入 %1：%2")
                    .arg(outputName(output), diskfile::systemError(out.errorNumber())));
    return false;
}

int finishOutput(DurableCsvWriter &out, const QString &output, int status)
{
    const bool failedBefore = !out.isOpen();
    if (!out.finish() && !failedBefore && status == Success) {
        say(CommandLineTool::tr("无法写入 %1：%2")
                    .arg(outputName(output), diskfile::systemError(out.errorNumber())));
        return Failure;
    }
    return status;
}

// Opens where the CSV goes and writes its header (an appended file has one already).
// `next` is the number of the first row. On failure, says why and returns the exit
// status (Success when standard output's reader has already gone); -1 when open.
int openOutput(DurableCsvWriter &out, const Options &options, const QByteArray &header, qint64 &next)
{
    constexpr int Open = -1;
    next = 1;
    const QString &output = options.output;
    if (output.isEmpty()) {
        if (out.openStandardOutput(header))
            return Open;
        if (out.readerGone())
            return Success;
        say(CommandLineTool::tr("无法写入 %1：%2").arg(outputName(output), diskfile::systemError(out.errorNumber())));
        return Failure;
    }
    if (!options.append) {
        if (out.createFile(output, header))
            return Open;
        if (out.alreadyExists())
            say(CommandLineTool::tr("%1 已存在，不会被覆盖；要在其中的行之后继续写入，请使用 --append").arg(output));
        else
            say(CommandLineTool::tr("无法创建 %1：%2").arg(output, diskfile::systemError(out.errorNumber())));
        return Failure;
    }
    if (!out.append(output, header)) {
        say(CommandLineTool::tr("无法追加到 %1：%2").arg(output, out.errorString()));
        return Failure;
    }
    // Numbering goes on from the last row; a file with the header only starts at 1.
    const QByteArray last = out.lastLine();
    if (last.isEmpty() || last + '\n' == header)
        return Open;
    bool ok = false;
    const qint64 number = last.left(last.indexOf(',')).toLongLong(&ok);
    if (!ok || number < 0 || number > MaxCount) {
        out.close();
        say(CommandLineTool::tr("无法追加到 %1：最后一行不以行号开头").arg(output));
        return Failure;
    }
    next = number + 1;
    return Open;
}

// The progress line on a terminal: rows, elapsed time, last reading, redrawn in place.
class Progress
{
public:
    explicit Progress(bool enabled)
        : enabled(enabled)
    {
    }
    void show(qint64 rows, Clock::duration elapsed, const QString &last)
    {
        if (!enabled)
            return;
        const QString time = clockText(elapsed);
        const QByteArray line = "\r" + CommandLineTool::tr("%1 行 · 已用 %2 · 最新 %3").arg(rows).arg(time, last).toUtf8()
                + "\033[K";
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
        std::fflush(stderr);
        shown = true;
    }
    // While the log waits for the instrument to come back.
    void showWaiting(qint64 rows, Clock::duration elapsed, const QString &since)
    {
        if (!enabled)
            return;
        const QByteArray line = "\r" + CommandLineTool::tr("%1 行 · 已用 %2 · 等待仪器重新连接（自 %3 起）")
                                               .arg(rows)
                                               .arg(clockText(elapsed), since)
                                               .toUtf8()
                + "\033[K";
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
        std::fflush(stderr);
        shown = true;
    }
    void end()
    {
        if (shown)
            std::fputs("\n", stderr);
        shown = false;
    }

private:
    static QString clockText(Clock::duration elapsed)
    {
        const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
        return QStringLiteral("%1:%2:%3")
                .arg(seconds / 3600)
                .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }

    bool enabled;
    bool shown = false;
};

// Ends publishing: waits for the broker up to the drain time. The first SIGINT or
// SIGTERM meanwhile ends the wait at once; the rows are in the file either way, and
// the summary is said.
void finishPublishing(RowPublisher &publisher, const QString &file)
{
    if (!publisher.enabled())
        return;
    StopRequest &stop = stopRequest();
    bool done = false; // under stop.mutex
    {
        std::lock_guard<std::mutex> lock(stop.mutex);
        stop.requested = false; // a signal that ended the run is not one for the drain
        stop.graceful = true;
    }
    std::thread watcher([&] {
        std::unique_lock<std::mutex> lock(stop.mutex);
        stop.changed.wait(lock, [&] { return stop.requested || done; });
        if (!done)
            publisher.endDrain();
    });
    publisher.finish(file);
    {
        std::lock_guard<std::mutex> lock(stop.mutex);
        done = true;
        stop.changed.notify_all();
    }
    watcher.join();
    setGraceful(false);
}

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
WaitEnd waitForInstrument(Instrument &instrument, const Options &options, Clock::time_point until,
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
        if (instrument.open(options.device.toStdString()).answered) {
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

// --- Commands --------------------------------------------------------------------------------

int listNodes(const Options &options)
{
    Instrument instrument;
    const std::vector<InstrumentLink::NodeProbe> nodes = instrument.probe(options.device.toStdString());
    bool answers = false;
    bool refused = false;
    bool held = false;
    QByteArray lines;
    for (const InstrumentLink::NodeProbe &node : nodes) {
        const QString path = fromUtf8(node.path);
        QString state;
        switch (node.state) {
        case InstrumentLink::NodeState::Answers:
            state = CommandLineTool::tr("%1：应答，存储记录 %2 条").arg(path).arg(node.storedCount);
            answers = true;
            break;
        case InstrumentLink::NodeState::NoAnswer:
        case InstrumentLink::NodeState::InUse: // only for a link with an open session; this one has none
            state = CommandLineTool::tr("%1：无应答").arg(path);
            break;
        case InstrumentLink::NodeState::CannotOpen:
            state = node.permissionDenied
                    ? CommandLineTool::tr("%1：无法打开：权限不足（见 %2 中的 udev 规则 70-micro-ohm-meter.rules）")
                              .arg(path, program::readmePath())
                    : CommandLineTool::tr("%1：无法打开：%2").arg(path, fromUtf8(node.error));
            refused = refused || node.permissionDenied;
            break;
        case InstrumentLink::NodeState::HeldElsewhere:
            // Not asked: its holder's exchanges must not be disturbed.
            state = CommandLineTool::tr("%1：正被另一个程序使用").arg(path);
            held = true;
            break;
        }
        lines += state.toUtf8() + '\n';
    }
    std::fwrite(lines.constData(), 1, std::size_t(lines.size()), stdout);
    std::fflush(stdout);
    if (answers)
        return Success;
    if (nodes.empty())
        say(CommandLineTool::tr("没有找到微欧计（USB 1a86:e429）"));
    if (held)
        return InUse;
    return refused ? PermissionDenied : NoInstrument;
}

// The message of a link lost during a live sample; `rows` < 0 when no row count is due.
void sayLinkLost(SampleOutcome lost, const Instrument &instrument, qint64 rows)
{
    const QString node = fromUtf8(instrument.connection().path);
    if (lost == SampleOutcome::NodeGone)
        say(rows < 0 ? CommandLineTool::tr("仪器已断开：%1 已不存在（连接中断）").arg(node)
                     : CommandLineTool::tr("仪器已断开：%1 已不存在（连接中断），已写入 %2 行").arg(node).arg(rows));
    else
        say(rows < 0 ? CommandLineTool::tr("仪器停止应答（连接中断）")
                     : CommandLineTool::tr("仪器停止应答（连接中断），已写入 %1 行").arg(rows));
}

int readOnce(const Options &options)
{
    Instrument instrument;
    if (const int status = openInstrument(instrument, options.device))
        return status;
    protocol::LiveDecoding decoded;
    const SampleOutcome result = outcome(instrument.takeSample(), decoded);
    if (result == SampleOutcome::NoAnswer || result == SampleOutcome::NodeGone) {
        sayLinkLost(result, instrument, -1);
        return LinkLost;
    }
    if (result == SampleOutcome::Invalid) {
        say(CommandLineTool::tr("仪器的应答无效，没有读数"));
        return Failure;
    }
    if (result == SampleOutcome::ReadError) {
        say(CommandLineTool::tr("读取仪器的应答时出错，没有读数"));
        return Failure;
    }
    DurableCsvWriter out;
    qint64 next = 1;
    if (const int failed = openOutput(out, options, liveCsvHeader(), next); failed >= 0)
        return failed;
    if (!writeLine(out, liveLine(1, decoded), QString()))
        return finishOutput(out, QString(), out.readerGone() ? Success : Failure);
    return finishOutput(out, QString(), Success);
}

int logSamples(const Options &options)
{
    // The URL, the CA file and the password are checked before the instrument is opened.
    RowPublisher publisher;
    QString publishError;
    if (!publisher.configure(options.publish, publishError))
        return usageError(publishError);
    Instrument instrument;
    if (const int status = openInstrument(instrument, options.device))
        return status;
    DurableCsvWriter out;
    qint64 next = 1;
    if (const int failed = openOutput(out, options, liveCsvHeader(), next); failed >= 0)
        return failed;
    // Rows go to the file first; the publisher sends them from there on its own thread.
    publisher.start(instrumentText(instrument, options.simulated), options.simulated, out.filePath(),
                    QStringLiteral("reading"), liveCsvHeader());

    Progress progress(!options.output.isEmpty() && isatty(STDERR_FILENO));
    int status = Success;
    setGraceful(true);
    const Clock::time_point start = Clock::now();
    const auto interval = std::chrono::milliseconds(options.intervalMs);
    const bool timed = options.durationS > 0.0;
    const Clock::time_point end =
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.durationS));
    Clock::time_point tick = start;
    qint64 samples = 0;
    qint64 rows = 0;
    qint64 invalid = 0;
    qint64 skipped = 0;
    // Samples that failed one after another: a read error or an invalid reply each.
    int failedInRow = 0;
    int readErrorsInRow = 0;
    // With --reconnect, a lost link is waited out; false when the log ends instead.
    const auto instrumentBack = [&] {
        if (!options.reconnect)
            return false;
        Clock::time_point until = Clock::time_point::max();
        if (options.reconnectS > 0.0)
            until = Clock::now()
                    + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.reconnectS));
        if (timed)
            until = std::min(until, end);
        switch (waitForInstrument(instrument, options, until, publisher, progress, rows, start)) {
        case WaitEnd::Back:
            status = Success;
            failedInRow = 0;
            readErrorsInRow = 0;
            tick = Clock::now(); // the grid starts again from here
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
        if ((options.count > 0 && samples >= options.count) || (timed && tick >= end))
            break;
        if (waitUntil(tick))
            break;
        protocol::LiveDecoding decoded;
        const SampleOutcome result = outcome(instrument.takeSample(), decoded);
        ++samples;
        if (result == SampleOutcome::NoAnswer || result == SampleOutcome::NodeGone) {
            progress.end();
            sayLinkLost(result, instrument, rows);
            status = LinkLost;
            if (instrumentBack())
                continue;
            break;
        }
        if (result == SampleOutcome::Invalid || result == SampleOutcome::ReadError) {
            // A wrong header, an unknown unit or a failed read: not a row, the log goes
            // on, unless nothing but failures came for FailuresToGiveUp samples.
            ++invalid;
            ++failedInRow;
            if (result == SampleOutcome::ReadError)
                ++readErrorsInRow;
            if (failedInRow >= FailuresToGiveUp) {
                progress.end();
                say(CommandLineTool::tr("连续 %1 个样本失败：%2 次读取出错，%3 个应答无效（连接中断），已写入 %4 行")
                            .arg(failedInRow)
                            .arg(readErrorsInRow)
                            .arg(failedInRow - readErrorsInRow)
                            .arg(rows));
                status = LinkLost;
                if (instrumentBack())
                    continue;
                break;
            }
        } else {
            failedInRow = 0;
            readErrorsInRow = 0;
            const QByteArray line = liveLine(int(next + rows), decoded);
            if (!writeLine(out, line, options.output)) {
                progress.end();
                status = out.readerGone() ? Success : Failure;
                break;
            }
            publisher.row(out.filePath(), liveCsvHeader(), QStringLiteral("reading"), line);
            ++rows;
            progress.show(rows, Clock::now() - start, protocol::liveReadingText(decoded.reading));
        }
        // Samples are due on a fixed grid (start + k * interval), so the log does not
        // drift. A sample that is due while a slow reply is awaited is taken as soon as
        // possible; the grid points a reply let pass entirely are skipped and counted.
        tick += interval;
        const Clock::duration behind = Clock::now() - tick;
        if (behind >= interval) {
            const auto passed = behind / interval;
            tick += passed * interval;
            skipped += passed;
        }
    }
    setGraceful(false);
    progress.end();
    status = finishOutput(out, options.output, status);
    say(CommandLineTool::tr("共写入 %1 行；%2 个样本应答无效，未写入").arg(rows).arg(invalid));
    if (skipped > 0)
        say(CommandLineTool::tr("等待慢应答期间错过了 %1 个采样时刻").arg(skipped));
    // The rows are on disk: what the broker did not take is reported, not an error.
    finishPublishing(publisher, options.output);
    return status;
}

// Beside a file of stored records: the number of the first row of its last download.
QString lastDownloadMarker(const QString &output)
{
    return output + QStringLiteral(".download");
}

// The texts of the records of the file's last download, in order: the rows from the
// number its marker gives, or every row when there is no marker (a file written
// before markers were kept). False when the file cannot be read.
bool lastDownloadTexts(const QString &output, QStringList &texts)
{
    texts.clear();
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    qint64 first = 1;
    QFile marker(lastDownloadMarker(output));
    if (marker.open(QIODevice::ReadOnly)) {
        bool ok = false;
        first = marker.readLine(32).trimmed().toLongLong(&ok);
        if (!ok || first < 1)
            first = 1;
    }
    file.readLine(); // the header
    QList<QPair<qint64, QString>> rows;
    while (!file.atEnd()) {
        QStringList fields;
        if (!splitCsvRecord(file.readLine(MaxJournalRecordBytes), fields) || fields.size() < 2)
            return false;
        rows.append({fields.at(0).toLongLong(), fields.at(1)});
    }
    for (const auto &row : rows) {
        if (row.first >= first)
            texts << row.second;
    }
    // A marker beyond the file's rows is not this file's: all rows then.
    if (!rows.isEmpty() && first > rows.last().first + 1) {
        texts.clear();
        for (const auto &row : rows)
            texts << row.second;
    }
    return true;
}

int download(const Options &options)
{
    Instrument instrument;
    if (const int status = openInstrument(instrument, options.device))
        return status;
    const int count = instrument.recordCount();
    if (count > protocol::MaxStoredRecords) {
        say(CommandLineTool::tr("仪器报告 %1 条存储记录，超过可上传的 %2 条").arg(count).arg(protocol::MaxStoredRecords));
        return Failure;
    }
    QVector<protocol::StoredRecord> records;
    if (count > 0) {
        std::vector<unsigned char> block;
        // As in the window: a failed last read is a failed transfer, anything else is
        // for the block's checks to judge.
        // A report cut short fails the upload as a failed read does.
        if (instrument.readStoredBlock(count, block).failed) {
            if (!instrument.nodePresent())
                say(CommandLineTool::tr("上传存储记录时仪器已断开：%1 已不存在（连接中断）")
                            .arg(fromUtf8(instrument.connection().path)));
            else
                say(CommandLineTool::tr("上传存储记录时仪器停止应答（连接中断）"));
            return LinkLost;
        }
        const protocol::StoredDecoding decoded = protocol::decodeStoredBlock(block, count);
        if (!decoded.complete) {
            say(CommandLineTool::tr("存储记录上传失败：数据块未通过检查"));
            return Failure;
        }
        records = protocol::storedRecords(decoded);
    }
    // --append: when the records of the file's last download are the start of the
    // instrument's records, only the rest is new; otherwise the instrument's memory has
    // been cleared (or changed) since, and the whole upload is a new download.
    int known = 0;
    bool newDownload = true;
    if (options.append && QFileInfo::exists(options.output)) {
        QStringList earlier;
        if (lastDownloadTexts(options.output, earlier)) {
            bool prefix = earlier.size() <= records.size();
            for (int k = 0; prefix && k < earlier.size(); ++k)
                prefix = earlier.at(k) == records.at(k).text;
            if (prefix) {
                known = earlier.size();
                newDownload = false;
                say(CommandLineTool::tr("%1 条记录已在 %2 中（上次下载的）；追加 %3 条新记录")
                            .arg(known)
                            .arg(options.output)
                            .arg(records.size() - known));
            } else {
                say(CommandLineTool::tr("仪器的存储中已没有 %1 上次下载的 %2 条记录；追加全部 %3 条记录")
                            .arg(options.output)
                            .arg(earlier.size())
                            .arg(records.size()));
            }
        }
    }
    DurableCsvWriter out;
    qint64 next = 1;
    if (const int failed = openOutput(out, options, storedCsvHeader(), next); failed >= 0)
        return failed;
    // All records in one write: the file never holds part of an upload.
    QByteArray lines;
    for (int k = known; k < records.size(); ++k)
        lines += storedCsvLine(int(next + k - known), records.at(k).text, records.at(k).value);
    const bool written = lines.isEmpty() || writeLine(out, lines, options.output);
    const int status = finishOutput(out, options.output, written || out.readerGone() ? Success : Failure);
    if (status == Success && newDownload && !options.output.isEmpty()) {
        // Where this download begins, for the next --append.
        QSaveFile marker(lastDownloadMarker(options.output));
        if (!marker.open(QIODevice::WriteOnly) || marker.write(QByteArray::number(next) + '\n') < 0 || !marker.commit())
            say(CommandLineTool::tr("无法写入 %1：%2").arg(marker.fileName(), marker.errorString()));
    }
    return status;
}

// One inspection result by the capture rule: the results header and its row.
int capture(const Options &options, CaptureRequest request)
{
    // Under a test plan: a whole part, its points in turn (cli/cliplancapture.h).
    std::optional<PlanCapture> plan;
    if (!options.plan.isEmpty()) {
        plan = PlanCapture::prepare(options.plan, request.dut, options.temperature, say);
        if (!plan)
            return UsageError;
        request.settings = plan->settings(request.settings);
    }
    RowPublisher publisher;
    QString publishError;
    if (!publisher.configure(options.publish, publishError))
        return usageError(publishError);
    // However the run ends, after the file's last word: the result is on disk whatever
    // the broker does, and what it did not take is reported, not an error.
    auto publishingEnds = qScopeGuard([&] { finishPublishing(publisher, options.output); });
    Instrument instrument;
    if (const int status = openInstrument(instrument, options.device))
        return status;
    // A file is opened (or refused: it exists without --append) before the part is
    // touched; standard output gets the header with the row, so a run that ends without
    // a result prints nothing there.
    DurableCsvWriter out;
    qint64 next = 1;
    // The row continues the chain of the file's last row, and only of a file whose rows
    // all verify: an edited file, or one of the first format, is not appended to.
    QByteArray chain = results::firstChain();
    if (options.append && QFileInfo::exists(options.output)) {
        results::File existing;
        results::Problem problem;
        const auto translate = [](const char *source) { return QCoreApplication::translate("Report", source); };
        if (!results::readFile(options.output, existing, problem, translate)) {
            if (problem.line > 0)
                say(CommandLineTool::tr("无法追加到 %1：第 %2 行未通过验证：%3")
                            .arg(options.output)
                            .arg(problem.line)
                            .arg(problem.message));
            else
                say(CommandLineTool::tr("无法追加到 %1：%2").arg(options.output, problem.message));
            return Failure;
        }
        if (existing.format != 2) {
            say(CommandLineTool::tr("无法追加到 %1：这是格式 1 的结果文件（行未链接），请把新结果写入新文件")
                        .arg(options.output));
            return Failure;
        }
        chain = existing.chainHead;
    }
    if (!options.output.isEmpty()) {
        if (const int failed = openOutput(out, options, inspection::resultsCsvHeader(), next); failed >= 0)
            return failed;
    }
    request.instrument = instrumentText(instrument, options.simulated);
    request.intervalMs = options.intervalMs;
    // Online while the part is measured; the result goes from the file once written.
    publisher.start(request.instrument, options.simulated, out.filePath(), QStringLiteral("result"),
                    inspection::resultsCsvHeader());
    SampleOutcome lost = SampleOutcome::NoAnswer;
    int failedInRow = 0;
    int readErrorsInRow = 0;
    const auto takeSample = [&] {
        CaptureSample sample;
        protocol::LiveDecoding decoded;
        const SampleOutcome taken = outcome(instrument.takeSample(), decoded);
        switch (taken) {
        case SampleOutcome::Row:
            failedInRow = readErrorsInRow = 0;
            sample.kind = CaptureSample::Kind::Reading;
            sample.value = protocol::liveShownValue(decoded.reading);
            break;
        case SampleOutcome::ReadError:
            ++readErrorsInRow;
            Q_FALLTHROUGH();
        case SampleOutcome::Invalid:
            // No value and no lift; as in a log, ten of them in a row end the run.
            sample.kind = ++failedInRow >= FailuresToGiveUp ? CaptureSample::Kind::LinkLost
                                                            : CaptureSample::Kind::Invalid;
            break;
        case SampleOutcome::NoAnswer:
        case SampleOutcome::NodeGone:
            lost = taken;
            sample.kind = CaptureSample::Kind::LinkLost;
            break;
        }
        return sample;
    };
    const auto sayLost = [&](qint64 rows) {
        if (failedInRow >= FailuresToGiveUp)
            say(CommandLineTool::tr("连续 %1 个样本失败：%2 次读取出错，%3 个应答无效（连接中断），已写入 %4 行")
                        .arg(failedInRow)
                        .arg(readErrorsInRow)
                        .arg(failedInRow - readErrorsInRow)
                        .arg(std::max<qint64>(rows, 0)));
        else
            sayLinkLost(lost, instrument, rows);
    };
    if (plan) {
        // The header goes out before the first point: every run from here leaves rows.
        if (options.output.isEmpty()) {
            if (const int failed = openOutput(out, options, inspection::resultsCsvHeader(), next); failed >= 0)
                return failed;
        }
        // A signal ends the part (INCOMPLETE, its row written) after the sample in progress.
        setGraceful(true);
        qint64 rows = 0;
        PlanCaptureIo io;
        io.takeSample = [&] {
            if (stopRequested())
                return CaptureSample{CaptureSample::Kind::Stop, {}};
            return takeSample();
        };
        io.writeLine = [&](const QByteArray &line) {
            if (!writeLine(out, line, options.output))
                return false;
            ++rows;
            publisher.row(out.filePath(), inspection::resultsCsvHeader(), QStringLiteral("result"), line);
            return true;
        };
        io.say = say;
        const PlanCapture::Result ran = plan->run(request, next, chain, io);
        switch (ran.end) {
        case PlanCapture::Result::End::PartEnded: {
            const int written = finishOutput(out, options.output, Success);
            return written == Success ? partStatus(ran.verdict) : written;
        }
        case PlanCapture::Result::End::LinkLost:
            sayLost(rows);
            return finishOutput(out, options.output, LinkLost);
        case PlanCapture::Result::End::Stopped: {
            // As a single capture ends on a signal, once the part's row is out.
            const int status = finishOutput(out, options.output, Success);
            publishingEnds.dismiss();
            finishPublishing(publisher, options.output);
            dieOfStopSignal();
            return status;
        }
        case PlanCapture::Result::End::OutputFailed:
            break;
        }
        return finishOutput(out, options.output, out.readerGone() ? Success : Failure);
    }
    const CaptureOutcome result = captureOne(request, takeSample);
    if (result.end == CaptureOutcome::End::LinkLost) {
        sayLost(-1);
        return finishOutput(out, options.output, LinkLost);
    }
    const inspection::Capture &captured = result.record.capture;
    if (result.end == CaptureOutcome::End::NoContact)
        say(CommandLineTool::tr("%1 秒内探针没有接触被测件：没有读数").arg(request.settings.timeoutSeconds));
    else
        // Without limits the value is recorded but not judged: said in words, not as a mark.
        say(CommandLineTool::tr("%1 %2（N=%3）")
                    .arg(result.verdict == inspection::Verdict::NotJudged ? CommandLineTool::tr("未判定")
                                                                          : inspection::verdictText(result.verdict),
                         inspection::capturedText(captured))
                    .arg(captured.figures.samples));

    if (options.output.isEmpty()) {
        if (const int failed = openOutput(out, options, inspection::resultsCsvHeader(), next); failed >= 0)
            return failed;
    }
    inspection::ResultRecord record = result.record;
    record.number = int(next);
    const QByteArray line = inspection::resultsCsvLine(record, chain);
    if (!writeLine(out, line, options.output))
        return finishOutput(out, options.output, out.readerGone() ? Success : Failure);
    publisher.row(out.filePath(), inspection::resultsCsvHeader(), QStringLiteral("result"), line);
    int status = Success;
    switch (result.verdict) {
    case inspection::Verdict::Pass:
    case inspection::Verdict::NotJudged:
        break;
    case inspection::Verdict::FailLow:
    case inspection::Verdict::FailHigh:
    case inspection::Verdict::Fail: // a part's verdict: never a capture's
        status = CaptureFailed;
        break;
    case inspection::Verdict::Unstable:
    case inspection::Verdict::Incomplete:
        status = NotCaptured;
        break;
    }
    const int written = finishOutput(out, options.output, Success);
    return written == Success ? status : written;
}

int serveRemote(const Options &options)
{
    // From here a signal ends the server cleanly, also while the instrument is opened.
    setGraceful(true);
    Instrument instrument;
    if (const int status = openInstrument(instrument, options.device))
        return status;
    // The event loop quits on a signal; a signal that came already quits it at once.
    std::thread([] {
        waitForStop();
        QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
    }).detach();
    ServeSettings settings;
    settings.address = options.listen;
    settings.port = options.port;
    settings.modbusPort = options.modbusPort;
    settings.maxClients = options.maxClients;
    settings.intervalMs = options.intervalMs;
    return serve(instrument, settings, say);
}

// Hands the run over to `program` beside this executable, with the same arguments. Never
// looked up on PATH.
int handOver(const char *program, const QString &missingMessage, char *argv[])
{
    const QString sibling = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(program);
    if (!QFileInfo(sibling).isExecutable()) {
        say(missingMessage.arg(sibling));
        return Failure;
    }
    const QByteArray path = QFile::encodeName(sibling);
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    execv(path.constData(), argv);
    const int error = errno;
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    say(CommandLineTool::tr("无法启动 %1：%2").arg(sibling, QString::fromLocal8Bit(std::strerror(error))));
    return Failure;
}

// --simulated in the real build: the simulated build beside this executable takes over.
int runSimulated(char *argv[])
{
    return handOver(SimulatedProgram, CommandLineTool::tr("--simulated 需要 %1，但它没有随本程序安装"), argv);
}

// report: the report program beside this executable makes the PDF. --simulated is
// accepted and left out: a report reads a results file and needs no instrument.
int runReport(int argc, char *argv[])
{
    std::vector<char *> arguments;
    for (int i = 0; i < argc; ++i) {
        if (i == 0 || std::strcmp(argv[i], "--simulated") != 0)
            arguments.push_back(argv[i]);
    }
    arguments.push_back(nullptr);
    return handOver(ReportProgram, CommandLineTool::tr("report 需要 %1，但它没有随本程序安装"), arguments.data());
}

} // namespace

int run(int argc, char *argv[], Build build, const hidraw::NodeCheck &checkNode)
{
    // Before any thread exists, so that every thread inherits the mask.
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN); // a closed pipe shows as EPIPE from write
    diskfile::ignoreFileSizeSignal(); // a file-size limit shows as EFBIG, like a full disk
    qInstallMessageHandler(handleLibraryMessage);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(ProgramName));
    QCoreApplication::setApplicationVersion(program::version());
    // The logger speaks English, like the window at its start.
    QTranslator translator;
    if (translator.load(QStringLiteral(":/lang_en.qm")))
        QCoreApplication::installTranslator(&translator);

    QCommandLineParser parser;
    parser.setApplicationDescription(CommandLineTool::tr(
        "在命令行中读取 USB 微欧计（1a86:e429），输出 CSV。\n"
        "\n"
        "命令：\n"
        "  list      每个仪器节点一行：应答（及存储记录数）、无应答，或无法打开及原因\n"
        "  read      取一个实时样本：输出 CSV 表头和一行\n"
        "  log       每隔 --interval 毫秒取一个样本，直到 --count 个样本、--duration 秒，\n"
        "            或收到 SIGINT/SIGTERM 为止\n"
        "  download  上传仪器中的存储记录\n"
        "  serve     在 TCP 端口上以 SCPI 命令提供仪器（默认 127.0.0.1:5025），\n"
        "            直到收到 SIGINT/SIGTERM 为止\n"
        "  report    由结果文件生成 PDF 报告：report RESULTS.csv --output REPORT.pdf [--title TEXT]\n"
        "  capture   按捕获规则取一个被测件的稳定读数并判定：输出结果表头和一行\n"
        "  verify    验证结果文件：verify FILE...，每个完好的文件输出行数和链头\n"
        "\n"
        "退出状态：0 成功（capture：合格或未设限值），1 其他错误，2 用法错误，\n"
        "3 没有找到仪器或没有仪器应答（或 --device 不是 hidraw 设备节点），4 权限不足，\n"
        "5 运行中连接中断（包括连续 10 个样本失败），6 仪器正被另一个程序使用，\n"
        "7 capture 判定不合格（FAIL-LO、FAIL-HI），8 capture 超时前没有稳定读数（UNSTABLE），\n"
        "9 verify、report：结果文件中有一行未通过验证（被改动、删除、插入或调换的行），已指出该行。"));
    parser.setApplicationDescription(parser.applicationDescription()
                                     + CommandLineTool::tr("\n\n测试计划：\n"
                                                           "  plan check FILE  检查测试计划文件（JSON）：可用时退出 0，"
                                                           "否则退出 2 并给出文件、测试点和原因"));
    parser.setApplicationDescription(
            parser.applicationDescription()
            + CommandLineTool::tr("\n  capture --plan FILE --dut ID [--temperature C]\n"
                                  "                   按计划测一个被测件：在标准错误上依次提示接触每个测试点，写出各测试点的\n"
                                  "                   结果行和被测件的结果行；退出 0 合格（PASS），7 不合格（FAIL），\n"
                                  "                   8 未完成（INCOMPLETE：某个测试点超时前没有稳定读数，其后的测试点不再测）"));
    parser.addPositionalArgument(QStringLiteral("command"), CommandLineTool::tr("list、read、log、download、serve、report 或 capture"),
                                 QStringLiteral("<command>"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption deviceOption(QStringLiteral("device"), CommandLineTool::tr("使用这个 hidraw 节点，不自动查找仪器。"),
                                          QStringLiteral("PATH"));
    const QCommandLineOption simulatedOption(QStringLiteral("simulated"), CommandLineTool::tr("连接模拟仪器，而不是真实仪器。"));
    const QCommandLineOption intervalOption(QStringLiteral("interval"),
                                            CommandLineTool::tr("log、capture：两个样本之间的毫秒数，%1 到 %2（默认 %3）。")
                                                    .arg(protocol::MinSampleIntervalMs)
                                                    .arg(protocol::MaxSampleIntervalMs)
                                                    .arg(protocol::DefaultSampleIntervalMs),
                                            QStringLiteral("MS"));
    const QCommandLineOption countOption(QStringLiteral("count"), CommandLineTool::tr("log：取 N 个样本后结束。"),
                                         QStringLiteral("N"));
    const QCommandLineOption durationOption(QStringLiteral("duration"), CommandLineTool::tr("log：经过这么多秒后结束。"),
                                            QStringLiteral("SECONDS"));
    const QCommandLineOption outputOption(
            QStringLiteral("output"),
            CommandLineTool::tr("log、download、capture：把 CSV 写入新文件 FILE，而不是标准输出；report：把 PDF 写入新文件 FILE。"
                                "已有的文件不会被覆盖。"),
            QStringLiteral("FILE"));
    const QCommandLineOption appendOption(
            QStringLiteral("append"),
            CommandLineTool::tr("log、download、capture：在 --output 文件已有的行之后继续写入，行号接着编。"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           CommandLineTool::tr("也显示设备层的诊断消息（每次打开、写入、读取失败）。"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        CommandLineTool::tr("serve：TCP 端口，0 到 65535（默认 5025；0 表示任一空闲端口）。"),
                                        QStringLiteral("N"));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          CommandLineTool::tr("serve：监听的 IP 地址（默认 127.0.0.1，只有本机可以连接）。"),
                                          QStringLiteral("ADDRESS"));
    const QCommandLineOption modbusPortOption(
            QStringLiteral("modbus-port"),
            CommandLineTool::tr("serve：同时在这个 TCP 端口上提供 Modbus TCP 服务器，0 到 65535（0 表示任一空闲端口；"
                                "502 需要 root 权限）。有客户端连接时每隔 --interval 毫秒取一个样本。"),
            QStringLiteral("N"));
    const QCommandLineOption maxClientsOption(
            QStringLiteral("max-clients"),
            CommandLineTool::tr("serve：每个服务器最多同时连接的客户端数，1 到 1000（默认 16）。"),
            QStringLiteral("N"));
    const QCommandLineOption publishOption(
            QStringLiteral("publish"),
            CommandLineTool::tr("log、capture：把每一行（读数或结果）也发布到 MQTT 服务器，URL 为 "
                                "mqtt://[用户@]主机[:端口]/主题 或 mqtts://...（TLS）；密码取自环境变量 "
                                "MICRO_OHM_METER_MQTT_PASSWORD。需要 --output（文件是重发的依据）。"),
            QStringLiteral("URL"));
    const QCommandLineOption caFileOption(QStringLiteral("cafile"),
                                          CommandLineTool::tr("mqtts：用这个 PEM 文件中的 CA 证书验证服务器（默认用系统的证书）。"),
                                          QStringLiteral("FILE"));
    const QCommandLineOption drainOption(QStringLiteral("publish-drain"),
                                         CommandLineTool::tr("--publish：结束时最多等待这么多秒，让服务器收完剩余的行（0 到 3600，默认 10）。"),
                                         QStringLiteral("SECONDS"));
    const QCommandLineOption reconnectOption(
            QStringLiteral("reconnect"),
            CommandLineTool::tr("log：连接中断后等待仪器重新连接（udev 热插拔事件，以及每秒一次检查），最多 SECONDS 秒"
                                "（不给数字：只要记录还在进行就一直等待），然后在同一个文件中继续写入，行号接着编。"),
            QStringLiteral("SECONDS"));
    const QCommandLineOption titleOption(QStringLiteral("title"), CommandLineTool::tr("report：报告的标题。"),
                                         QStringLiteral("TEXT"));
    const QCommandLineOption dutOption(QStringLiteral("dut"), CommandLineTool::tr("capture：被测件编号。"),
                                       QStringLiteral("ID"));
    const QCommandLineOption pointOption(QStringLiteral("point"), CommandLineTool::tr("capture：测试点（例如 J1）。"),
                                         QStringLiteral("P"));
    const QCommandLineOption operatorOption(QStringLiteral("operator"), CommandLineTool::tr("capture：操作员。"),
                                            QStringLiteral("NAME"));
    const QCommandLineOption lowOption(QStringLiteral("low"),
                                       CommandLineTool::tr("capture：下限，如 11.9m、45u、1.2k（欧姆；与 --high 一起给出）。"),
                                       QStringLiteral("X"));
    const QCommandLineOption highOption(QStringLiteral("high"), CommandLineTool::tr("capture：上限（与 --low 一起给出）。"),
                                        QStringLiteral("Y"));
    const QCommandLineOption samplesOption(QStringLiteral("samples"),
                                           CommandLineTool::tr("capture：稳定窗口的读数个数 N，%1 到 %2（默认 %3）。")
                                                   .arg(inspection::CaptureSettings::MinSamples)
                                                   .arg(inspection::CaptureSettings::MaxSamples)
                                                   .arg(inspection::CaptureSettings().samples),
                                           QStringLiteral("N"));
    const QCommandLineOption spreadOption(QStringLiteral("spread"),
                                          CommandLineTool::tr("capture：N 个读数的极差不超过其平均值的这个百分比（默认 0.1）。"),
                                          QStringLiteral("PERCENT"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           CommandLineTool::tr("capture：接触这么多秒仍不稳定即为 UNSTABLE；这么多秒没有接触也结束（默认 10）。"),
                                           QStringLiteral("SECONDS"));
    const QCommandLineOption planOption(
            QStringLiteral("plan"),
            CommandLineTool::tr("capture：按这个测试计划（JSON）测一个被测件：依次提示接触每个测试点（在标准错误上），"
                                "写出每个测试点的结果行和被测件的结果行。测试点和限值取自计划，不能与 --point、--low、"
                                "--high 一起使用；计划有 capture 设置时取代 --samples、--spread、--timeout。"),
            QStringLiteral("FILE"));
    const QCommandLineOption temperatureOption(
            QStringLiteral("temperature"),
            CommandLineTool::tr("capture --plan：被测件的温度（摄氏度，如 23.5）。计划按温度修正时必须给出，否则不接受。"),
            QStringLiteral("C"));
    for (const QCommandLineOption &option :
         {deviceOption, simulatedOption, intervalOption, countOption, durationOption, outputOption, appendOption,
          verboseOption, portOption, listenOption, publishOption, caFileOption, drainOption, titleOption, dutOption,
          pointOption, operatorOption, lowOption, highOption, samplesOption, spreadOption, timeoutOption,
          modbusPortOption, maxClientsOption})
        parser.addOption(option);
    parser.addOption(reconnectOption);
    parser.addOption(planOption);
    parser.addOption(temperatureOption);

    // --reconnect takes an optional number: "--reconnect 60" becomes "--reconnect=60",
    // a bare "--reconnect" "--reconnect=" (no limit).
    QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--"))
            break;
        if (arguments.at(i) != QLatin1String("--reconnect"))
            continue;
        bool number = false;
        if (i + 1 < arguments.size())
            arguments.at(i + 1).toDouble(&number);
        arguments[i] = QStringLiteral("--reconnect=") + (number ? arguments.takeAt(i + 1) : QString());
    }
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        const QByteArray text = parser.helpText().toUtf8();
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
        return Success;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", ProgramName, qPrintable(program::version()));
        return Success;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(CommandLineTool::tr("缺少命令（list、read、log、download、serve、report 或 capture）"));
    // The report command reads a results file, not the instrument: its program checks the
    // rest of the arguments.
    if (positional.first() == QLatin1String("report") || positional.first() == QLatin1String("verify"))
        return runReport(argc, argv);
    // `plan check FILE` reads a test plan, not the instrument.
    if (positional.first() == QLatin1String("plan")) {
        if (!parser.optionNames().isEmpty())
            return usageError(CommandLineTool::tr("选项 --%1 不适用于 %2 命令").arg(parser.optionNames().first(), positional.first()));
        if (positional.size() != 3 || positional.at(1) != QLatin1String("check"))
            return usageError(CommandLineTool::tr("用法：plan check FILE"));
        return checkPlan(positional.at(2), say);
    }
    if (positional.size() > 1)
        return usageError(CommandLineTool::tr("只能给出一个命令，多余的参数：%1").arg(positional.mid(1).join(QLatin1Char(' '))));
    Options options;
    options.command = positional.first();
    const QStringList commands{QStringLiteral("list"), QStringLiteral("read"), QStringLiteral("log"),
                               QStringLiteral("download"), QStringLiteral("serve"), QStringLiteral("capture")};
    if (!commands.contains(options.command))
        return usageError(CommandLineTool::tr("未知命令：%1").arg(options.command));

    // Options that the command does not take.
    const auto applies = [&](const QCommandLineOption &option, const QStringList &to) {
        return !parser.isSet(option) || to.contains(options.command);
    };
    for (const auto &[option, to] :
         {std::pair<QCommandLineOption, QStringList>{intervalOption, {QStringLiteral("log"), QStringLiteral("capture"), QStringLiteral("serve")}},
          {countOption, {QStringLiteral("log")}},
          {reconnectOption, {QStringLiteral("log")}},
          {durationOption, {QStringLiteral("log")}},
          {titleOption, {QStringLiteral("report")}},
          {outputOption, {QStringLiteral("log"), QStringLiteral("download"), QStringLiteral("capture")}},
          {appendOption, {QStringLiteral("log"), QStringLiteral("download"), QStringLiteral("capture")}},
          {portOption, {QStringLiteral("serve")}},
          {listenOption, {QStringLiteral("serve")}},
          {modbusPortOption, {QStringLiteral("serve")}},
          {maxClientsOption, {QStringLiteral("serve")}},
          {publishOption, {QStringLiteral("log"), QStringLiteral("capture")}},
          {caFileOption, {QStringLiteral("log"), QStringLiteral("capture")}},
          {drainOption, {QStringLiteral("log"), QStringLiteral("capture")}},
          {dutOption, {QStringLiteral("capture")}},
          {pointOption, {QStringLiteral("capture")}},
          {operatorOption, {QStringLiteral("capture")}},
          {lowOption, {QStringLiteral("capture")}},
          {highOption, {QStringLiteral("capture")}},
          {samplesOption, {QStringLiteral("capture")}},
          {spreadOption, {QStringLiteral("capture")}},
          {timeoutOption, {QStringLiteral("capture")}},
          {planOption, {QStringLiteral("capture")}},
          {temperatureOption, {QStringLiteral("capture")}}}) {
        if (!applies(option, to))
            return usageError(CommandLineTool::tr("选项 --%1 不适用于 %2 命令").arg(option.names().first(), options.command));
    }

    if (parser.isSet(deviceOption)) {
        options.device = parser.value(deviceOption);
        if (options.device.isEmpty())
            return usageError(CommandLineTool::tr("--device 需要一个设备节点路径"));
    }
    if (parser.isSet(intervalOption)) {
        bool ok = false;
        options.intervalMs = parser.value(intervalOption).toInt(&ok);
        if (!ok || options.intervalMs < protocol::MinSampleIntervalMs || options.intervalMs > protocol::MaxSampleIntervalMs)
            return usageError(CommandLineTool::tr("--interval 必须是 %1 到 %2 之间的整数毫秒数，而不是 “%3”")
                                      .arg(protocol::MinSampleIntervalMs)
                                      .arg(protocol::MaxSampleIntervalMs)
                                      .arg(parser.value(intervalOption)));
    }
    if (parser.isSet(countOption) && parser.isSet(durationOption))
        return usageError(CommandLineTool::tr("--count 和 --duration 不能同时使用"));
    if (parser.isSet(countOption)) {
        bool ok = false;
        options.count = parser.value(countOption).toLongLong(&ok);
        if (!ok || options.count < 1 || options.count > MaxCount)
            return usageError(CommandLineTool::tr("--count 必须是 1 到 %1 之间的整数，而不是 “%2”")
                                      .arg(MaxCount)
                                      .arg(parser.value(countOption)));
    }
    if (parser.isSet(durationOption)) {
        bool ok = false;
        options.durationS = parser.value(durationOption).toDouble(&ok);
        if (!ok || !std::isfinite(options.durationS) || options.durationS <= 0.0 || options.durationS > MaxDurationS)
            return usageError(CommandLineTool::tr("--duration 必须是大于 0、至多 %1 的秒数，而不是 “%2”")
                                      .arg(qint64(MaxDurationS))
                                      .arg(parser.value(durationOption)));
    }
    if (parser.isSet(reconnectOption)) {
        options.reconnect = true;
        const QString text = parser.value(reconnectOption);
        if (!text.isEmpty()) {
            bool ok = false;
            options.reconnectS = text.toDouble(&ok);
            if (!ok || !std::isfinite(options.reconnectS) || options.reconnectS <= 0.0 || options.reconnectS > MaxDurationS)
                return usageError(CommandLineTool::tr("--reconnect 的秒数必须大于 0、至多 %1，而不是 “%2”")
                                          .arg(qint64(MaxDurationS))
                                          .arg(text));
        }
    }
    if (parser.isSet(outputOption)) {
        options.output = parser.value(outputOption);
        if (options.output.isEmpty())
            return usageError(CommandLineTool::tr("--output 需要一个文件名"));
        if (options.output == QLatin1String("-"))
            options.output.clear();
    }
    options.append = parser.isSet(appendOption);
    if (options.append && options.output.isEmpty())
        return usageError(CommandLineTool::tr("--append 需要 --output 文件"));
    {
        LibraryMessages &messages = libraryMessages();
        std::lock_guard<std::mutex> lock(messages.mutex);
        messages.verbose = parser.isSet(verboseOption);
    }

    if (parser.isSet(portOption)) {
        bool ok = false;
        const uint port = parser.value(portOption).toUInt(&ok);
        if (!ok || port > 65535)
            return usageError(CommandLineTool::tr("--port 必须是 0 到 65535 之间的整数，而不是 “%1”")
                                      .arg(parser.value(portOption)));
        options.port = quint16(port);
    }
    if (parser.isSet(modbusPortOption)) {
        bool ok = false;
        const uint port = parser.value(modbusPortOption).toUInt(&ok);
        if (!ok || port > 65535)
            return usageError(CommandLineTool::tr("--modbus-port 必须是 0 到 65535 之间的整数，而不是 “%1”")
                                      .arg(parser.value(modbusPortOption)));
        options.modbusPort = int(port);
    }
    if (parser.isSet(maxClientsOption)) {
        bool ok = false;
        options.maxClients = parser.value(maxClientsOption).toInt(&ok);
        if (!ok || options.maxClients < 1 || options.maxClients > 1000)
            return usageError(CommandLineTool::tr("--max-clients 必须是 1 到 1000 之间的整数，而不是 “%1”")
                                      .arg(parser.value(maxClientsOption)));
    }
    if (parser.isSet(listenOption)) {
        // An IP address only: a host name would be looked up on the network.
        const QHostAddress address(parser.value(listenOption));
        if (address.isNull())
            return usageError(CommandLineTool::tr("--listen 需要一个 IP 地址，而不是 “%1”").arg(parser.value(listenOption)));
        options.listen = address.toString();
    }

    if (parser.isSet(publishOption)) {
        options.publish.url = parser.value(publishOption);
        if (options.publish.url.isEmpty())
            return usageError(CommandLineTool::tr("--publish 需要一个 mqtt:// 或 mqtts:// 地址"));
        if (options.output.isEmpty())
            return usageError(CommandLineTool::tr("--publish 需要 --output FILE：服务器没有确认的行要从这个文件重发"));
    }
    options.publish.caFile = parser.value(caFileOption);
    if (parser.isSet(caFileOption) && options.publish.caFile.isEmpty())
        return usageError(CommandLineTool::tr("--cafile 需要一个文件名"));
    if (parser.isSet(drainOption)) {
        if (!parser.isSet(publishOption))
            return usageError(CommandLineTool::tr("--publish-drain 需要 --publish"));
        bool ok = false;
        options.publish.drainSeconds = parser.value(drainOption).toDouble(&ok);
        if (!ok || !std::isfinite(options.publish.drainSeconds) || options.publish.drainSeconds < 0.0
            || options.publish.drainSeconds > 3600.0)
            return usageError(CommandLineTool::tr("--publish-drain 必须是 0 到 3600 之间的秒数，而不是 “%1”")
                                      .arg(parser.value(drainOption)));
    }
    if (parser.isSet(planOption)) {
        options.plan = parser.value(planOption);
        if (options.plan.isEmpty())
            return usageError(CommandLineTool::tr("--plan 需要一个测试计划文件"));
        // The plan names the points and their limits.
        for (const QCommandLineOption &option : {pointOption, lowOption, highOption}) {
            if (parser.isSet(option))
                return usageError(CommandLineTool::tr("--%1 不能与 --plan 一起使用：测试点和限值取自计划")
                                          .arg(option.names().first()));
        }
    }
    if (parser.isSet(temperatureOption)) {
        if (options.plan.isEmpty())
            return usageError(CommandLineTool::tr("--temperature 需要 --plan"));
        options.temperature = parser.value(temperatureOption);
    }
    CaptureRequest request;
    request.dut = parser.value(dutOption);
    request.point = parser.value(pointOption);
    request.operatorName = parser.value(operatorOption);
    // Ids and names go into the results file as printable text, never as a formula.
    for (const auto &[text, option] : {std::pair<QString, QCommandLineOption>{request.dut, dutOption},
                                       {request.point, pointOption},
                                       {request.operatorName, operatorOption}}) {
        const typed::TextCheck check = typed::checkRecordText(text);
        if (!check.ok())
            return usageError(CommandLineTool::tr("--%1 “%2” 无法记录：%3")
                                      .arg(option.names().first(), typed::withoutUnprintable(text),
                                           typed::textRefusalText(check.refusal)));
    }
    if (parser.isSet(lowOption) != parser.isSet(highOption))
        return usageError(CommandLineTool::tr("--low 和 --high 必须一起给出"));
    if (parser.isSet(lowOption)) {
        const QString lowText = parser.value(lowOption);
        const QString highText = parser.value(highOption);
        const typed::LimitPair pair = typed::parseLimits(lowText, highText);
        for (const auto &[refusal, option] : {std::pair<typed::Refusal, QCommandLineOption>{pair.lowRefusal, lowOption},
                                              {pair.highRefusal, highOption}}) {
            if (refusal != typed::Refusal::None)
                return usageError(CommandLineTool::tr("--%1 必须是电阻值，如 11.9m、45u、1.2k，而不是 “%2”：%3")
                                          .arg(option.names().first(), parser.value(option), typed::refusalText(refusal)));
        }
        if (pair.lowAboveHigh)
            return usageError(CommandLineTool::tr("--low %1 高于 --high %2：下限必须不高于上限（不会交换两个限值）")
                                      .arg(lowText, highText));
        request.limits = trend::Limits::between(pair.low, pair.high);
    }
    if (parser.isSet(samplesOption)) {
        bool ok = false;
        request.settings.samples = parser.value(samplesOption).toInt(&ok);
        if (!ok || request.settings.samples < inspection::CaptureSettings::MinSamples
            || request.settings.samples > inspection::CaptureSettings::MaxSamples)
            return usageError(CommandLineTool::tr("--samples 必须是 %1 到 %2 之间的整数，而不是 “%3”")
                                      .arg(inspection::CaptureSettings::MinSamples)
                                      .arg(inspection::CaptureSettings::MaxSamples)
                                      .arg(parser.value(samplesOption)));
    }
    if (parser.isSet(spreadOption)) {
        bool ok = false;
        request.settings.spreadPercent = parser.value(spreadOption).toDouble(&ok);
        if (!ok || !(request.settings.spreadPercent > 0.0)
            || request.settings.spreadPercent > inspection::CaptureSettings::MaxSpreadPercent)
            return usageError(CommandLineTool::tr("--spread 必须是大于 0、不超过 %1 的百分比，而不是 “%2”")
                                      .arg(inspection::CaptureSettings::MaxSpreadPercent)
                                      .arg(parser.value(spreadOption)));
    }
    if (parser.isSet(timeoutOption)) {
        bool ok = false;
        request.settings.timeoutSeconds = parser.value(timeoutOption).toDouble(&ok);
        if (!ok || !(request.settings.timeoutSeconds > 0.0)
            || request.settings.timeoutSeconds > inspection::CaptureSettings::MaxTimeoutSeconds)
            return usageError(CommandLineTool::tr("--timeout 必须是大于 0、不超过 %1 的秒数，而不是 “%2”")
                                      .arg(inspection::CaptureSettings::MaxTimeoutSeconds)
                                      .arg(parser.value(timeoutOption)));
    }

    if (parser.isSet(simulatedOption) && build == Build::Real)
        return runSimulated(argv);
    options.simulated = build == Build::Simulated;

    // hidapi is never handed a path that is not a hidraw node (hid_open_path of
    // anything else crashes Debian 12's hidapi).
    if (!options.device.isEmpty()) {
        const std::string why = checkNode(options.device.toStdString());
        if (!why.empty()) {
            say(CommandLineTool::tr("%1 不是 hidraw 设备节点：%2").arg(options.device, fromUtf8(why)));
            return NoInstrument;
        }
    }

    std::thread(takeSignals).detach();
    int status = Success;
    if (options.command == QLatin1String("list"))
        status = listNodes(options);
    else if (options.command == QLatin1String("read"))
        status = readOnce(options);
    else if (options.command == QLatin1String("log"))
        status = logSamples(options);
    else if (options.command == QLatin1String("serve"))
        status = serveRemote(options);
    else if (options.command == QLatin1String("capture"))
        status = capture(options, request);
    else
        status = download(options);
    {
        LibraryMessages &messages = libraryMessages();
        std::lock_guard<std::mutex> lock(messages.mutex);
        flushRepeatsLocked(messages); // a count still due
    }
    return status;
}

} // namespace cli
