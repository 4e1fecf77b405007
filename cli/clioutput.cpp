/*
 * Opens the logger's CSV destination, passes finished lines to the DurableCsvWriter and turns
 * failures into messages and exit statuses. A run calls openOutput first, which also gives the
 * number of its first row, then writeLine for its rows, and finishOutput at the end. Progress
 * works apart from this on standard error: both kinds of progress text go through draw, which
 * remembers that a line is showing so that end can close it.
 */
#include "cli/clioutput.h"

#include "cli/cli.h"
#include "cli/cliconsole.h"
#include "export/diskfile.h"
#include "export/durablecsvwriter.h"

#include <cstdio>

namespace cli {

QString outputName(const QString &output)
{
    return output.isEmpty() ? CommandLineTool::tr("标准输出") : output;
}

bool writeLine(DurableCsvWriter &out, const QByteArray &line, const QString &output)
{
    if (out.appendLine(line))
        return true;
    if (!out.readerGone())
        say(CommandLineTool::tr("无法写入 %1：%2")
                    .arg(outputName(output), out.errorNumber() ? diskfile::systemError(out.errorNumber())
                                                               : out.errorString()));
    return false;
}

int finishOutput(DurableCsvWriter &out, const QString &output, int status)
{
    // Asked before finish(), because a writer that is already closed here failed or was given up
    // earlier, and the last step must not be reported as a new failure.
    const bool failedBefore = !out.isOpen();
    if (!out.finish() && !failedBefore && status == Success) {
        say(CommandLineTool::tr("无法写入 %1：%2")
                    .arg(outputName(output), diskfile::systemError(out.errorNumber())));
        return Failure;
    }
    return status;
}

int openOutput(DurableCsvWriter &out, const OutputOptions &options, const QByteArray &header, qint64 &next)
{
    // Kept apart from the exit statuses returned below, so a caller goes on only when it gets
    // exactly this value.
    constexpr int Open = -1;
    next = 1;
    const QString &output = options.file;
    if (output.isEmpty()) {
        if (out.openStandardOutput(header))
            return Open;
        // A reader that left before the header was written ends the run quietly with Success.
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
    // The header carries its line end and the last line does not, so '\n' is added for the
    // comparison.
    if (last.isEmpty() || last + '\n' == header)
        return Open;
    bool ok = false;
    const qint64 number = last.left(last.indexOf(',')).toLongLong(&ok);
    // A last row starting "41," makes the next row 42. The range is checked before adding one, so
    // the sum cannot overflow.
    if (!ok || number < 0 || number > MaxCount) {
        out.close();
        say(CommandLineTool::tr("无法追加到 %1：最后一行不以行号开头").arg(output));
        return Failure;
    }
    next = number + 1;
    return Open;
}

namespace {

QString clockText(Clock::duration elapsed)
{
    // Part seconds are cut off and the hours do not wrap at 24: 3725 s gives 1:02:05.
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

void Progress::show(qint64 rows, Clock::duration elapsed, const QString &last)
{
    if (enabled)
        draw(CommandLineTool::tr("%1 行 · 已用 %2 · 最新 %3").arg(rows).arg(clockText(elapsed), last));
}

void Progress::showWaiting(qint64 rows, Clock::duration elapsed, const QString &since)
{
    if (enabled)
        draw(CommandLineTool::tr("%1 行 · 已用 %2 · 等待仪器重新连接（自 %3 起）").arg(rows).arg(clockText(elapsed), since));
}

void Progress::draw(const QString &text)
{
    // The carriage return goes back to the start of the line, and the escape sequence erases what
    // a longer earlier text left behind.
    const QByteArray line = "\r" + text.toUtf8() + "\033[K";
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
    shown = true;
}

void Progress::end()
{
    if (shown)
        std::fputs("\n", stderr);
    shown = false;
}

} // namespace cli
