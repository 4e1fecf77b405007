/*
 * Bounds a sampling run, paces it, and reduces a raw instrument reply to an outcome that a command
 * can act on. readCountOrDuration supplies the limits that a SampleGrid is built from; the grid
 * says when the next sample is due and when the run ends. A sample taken in between goes through
 * outcome, and a row it yields is printed by liveLine. Failed samples are tallied by
 * FailuresInRow, while a lost link is reported through sayLinkLost. The functions that check
 * arguments or open the instrument say the reason themselves and hand back an exit status.
 */
#include "cli/clisampling.h"

#include "cli/cli.h"
#include "cli/cliconsole.h"
#include "cli/clidevice.h"
#include "cli/clioutput.h"
#include "base/platformtexts.h"
#include "device/instrumentidentity.h"
#include "device/protocol.h"
#include "device/shownvalue.h"
#include "device/storedrecord.h"
#include "export/csvformat.h"

#include <QCommandLineParser>
#include <QDateTime>

#include <cmath>

namespace cli {

namespace {

QString permissionText(const QString &node)
{
    return PlatformTexts::samplingOpenRefused(node);
}

} // namespace

// An option that is not set leaves its variable untouched, so the caller has to pass both in as 0.
// After a usage error the variable may hold the rejected value and must not be used.
int readCountOrDuration(const QCommandLineParser &parser, qint64 &count, double &durationS)
{
    const QString countName = QStringLiteral("count");
    const QString durationName = QStringLiteral("duration");
    if (parser.isSet(countName) && parser.isSet(durationName))
        return usageError(CommandLineTool::tr("--count 和 --duration 不能同时使用"));
    if (parser.isSet(countName)) {
        bool ok = false;
        count = parser.value(countName).toLongLong(&ok);
        if (!ok || count < 1 || count > MaxCount)
            return usageError(CommandLineTool::tr("--count 必须是 1 到 %1 之间的整数，而不是 “%2”")
                                      .arg(MaxCount)
                                      .arg(parser.value(countName)));
    }
    if (parser.isSet(durationName)) {
        bool ok = false;
        durationS = parser.value(durationName).toDouble(&ok);
        if (!ok || !std::isfinite(durationS) || durationS <= 0.0 || durationS > MaxDurationS)
            return usageError(CommandLineTool::tr("--duration 必须是大于 0、至多 %1 的秒数，而不是 “%2”")
                                      .arg(qint64(MaxDurationS))
                                      .arg(parser.value(durationName)));
    }
    return Success;
}

// end is computed from timed, which works because timed is declared before it in the class.
// Without a duration end equals start, and is not consulted because over and endTime test timed
// first.
SampleGrid::SampleGrid(Clock::time_point start, std::chrono::milliseconds interval, qint64 count, double durationS)
    : tick(start)
    , interval(interval)
    , count(count)
    , timed(durationS > 0.0)
    , end(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timed ? durationS : 0.0)))
{
}

// Example with an interval of 500 ms and a sample due at 0 whose reply ends at 1700: tick moves to
// 500 and is 1200 behind, so two more intervals are added. The next sample is due at 1500, which
// is already past and so taken at once, and 2 is returned for the points 500 and 1000.
qint64 SampleGrid::advance()
{
    tick += interval;
    const Clock::duration behind = Clock::now() - tick;
    // Negative when the reply came in time, which also ends here. Past this line the interval is a
    // divisor, so it has to be greater than zero.
    if (behind < interval)
        return 0;
    const auto passed = behind / interval;
    tick += passed * interval;
    return qint64(passed);
}

QString instrumentText(Instrument &instrument, bool simulated)
{
    return InstrumentIdentity::of(instrument.nodeStrings(), instrument.connection().path, simulated).recordText();
}

// The result of the open is turned into one message and one exit status. A connection that did not
// answer but reports no failure leaves the switch and gets one of the messages at the end,
// depending on whether a device was named.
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

// The timestamp is the moment the line is built, not one carried by the sample, so call this right
// after the sample was taken.
QByteArray liveLine(int number, const protocol::LiveDecoding &decoded)
{
    return liveCsvLine(number, QDateTime::currentDateTime(), decoded.modeRange.automatic,
                       QString::fromUtf8(protocol::rangeText(decoded.modeRange.rangeCode)),
                       protocol::liveReadingText(decoded.reading), protocol::liveShownValue(decoded.reading));
}

// The order of the tests decides the result: a vanished node is reported as such even if the reads
// also failed or timed out. decoded is written for a Row and left alone otherwise, so it may still
// hold the previous sample's values.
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
    // An overload is a valid answer of the instrument and becomes a row like a reading does.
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

// An outcome other than NodeGone gets the message that the instrument stopped answering. A row
// count of 0 is still printed; a negative one leaves it out.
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

// readErrors is a part of failed, not a second tally beside it. With 3 read errors and 7 invalid
// replies in a row, failed is 10 and readErrors 3, so this returns true and say reports 10, 3 and
// 7.
bool FailuresInRow::count(SampleOutcome taken)
{
    switch (taken) {
    case SampleOutcome::Row:
        reset();
        return false;
    case SampleOutcome::ReadError:
        ++readErrors;
        Q_FALLTHROUGH();
    case SampleOutcome::Invalid:
        ++failed;
        break;
    case SampleOutcome::NoAnswer:
    case SampleOutcome::NodeGone:
        break;
    }
    return givenUp();
}

void FailuresInRow::say(qint64 rows) const
{
    // The qualification is needed because the member say hides the free function of the same name.
    cli::say(CommandLineTool::tr("连续 %1 个样本失败：%2 次读取出错，%3 个应答无效（连接中断），已写入 %4 行")
                     .arg(failed)
                     .arg(readErrors)
                     .arg(failed - readErrors)
                     .arg(rows));
}

} // namespace cli
