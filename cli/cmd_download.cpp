// `download`: the records stored in the instrument; with --append, only those the
// file's last download did not have.

#include "cli/clicommand.h"
#include "base/csvrecord.h"
#include "base/sidefile.h"
#include "cli/cliconsole.h"
#include "cli/clidevice.h"
#include "cli/clisampling.h"
#include "device/storedrecord.h"
#include "export/csvformat.h"
#include "export/durablecsvwriter.h"
#include "publish/publishmessage.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace cli {
namespace {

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
        if (!csv::splitCsvRecord(file.readLine(MaxJournalRecordBytes), fields, MaxJournalColumns) || fields.size() < 2)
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

// all: --all, every record appended without looking at the file's last download.
int download(const CommonOptions &options, bool all)
{
    const QString &output = options.output.file;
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
    // been cleared (or changed) since, and the whole upload is a new download. Records
    // carry nothing but their reading: a memory cleared and filled again with the same
    // readings cannot be told from the old records, so the assumption is said, and
    // --all appends everything.
    int known = 0;
    bool newDownload = true;
    if (all && options.output.append) {
        say(CommandLineTool::tr("--all：追加全部 %1 条记录，不与 %2 上次下载的记录比较").arg(records.size()).arg(output));
    } else if (options.output.append && QFileInfo::exists(output)) {
        QStringList earlier;
        if (lastDownloadTexts(output, earlier)) {
            bool prefix = earlier.size() <= records.size();
            for (int k = 0; prefix && k < earlier.size(); ++k)
                prefix = earlier.at(k) == records.at(k).text;
            if (prefix) {
                known = earlier.size();
                newDownload = false;
                say(CommandLineTool::tr("%1 条记录已在 %2 中（上次下载的）；追加 %3 条新记录")
                            .arg(known)
                            .arg(output)
                            .arg(records.size() - known));
                if (known > 0)
                    say(CommandLineTool::tr("这是假定：仪器的前 %1 条记录读数相同、顺序相同，就是上次下载的那些记录；"
                                            "若仪器的存储在此期间清除过，请用 --all 追加全部 %2 条记录")
                                .arg(known)
                                .arg(records.size()));
            } else {
                say(CommandLineTool::tr("仪器的存储中已没有 %1 上次下载的 %2 条记录；追加全部 %3 条记录")
                            .arg(output)
                            .arg(earlier.size())
                            .arg(records.size()));
            }
        }
    }
    DurableCsvWriter out;
    qint64 next = 1;
    if (const int failed = openOutput(out, options.output, storedCsvHeader(), next); failed >= 0)
        return failed;
    // All records in one write: the file never holds part of an upload.
    QByteArray lines;
    for (int k = known; k < records.size(); ++k)
        lines += storedCsvLine(int(next + k - known), records.at(k).text, records.at(k).value);
    const bool written = lines.isEmpty() || writeLine(out, lines, output);
    const int status = finishOutput(out, output, written || out.readerGone() ? Success : Failure);
    if (status == Success && newDownload && !output.isEmpty()) {
        // Where this download begins, for the next --append; never written through a
        // link planted at its name.
        const QString marker = lastDownloadMarker(output);
        if (!sidefile::replaceWhole(marker, QByteArray::number(next) + '\n'))
            say(CommandLineTool::tr("无法写入 %1：%2").arg(marker, QString::fromLocal8Bit(std::strerror(errno))));
    }
    return status;
}

} // namespace

Command downloadCommand()
{
    Command command;
    command.name = QStringLiteral("download");
    command.summary = CommandLineTool::tr("上传仪器中的存储记录");
    command.shared = QStringList{QStringLiteral("device"), QStringLiteral("output"), QStringLiteral("append")};
    command.options = {QCommandLineOption(
            QStringLiteral("all"),
            CommandLineTool::tr("download --append：追加仪器中的全部记录，不与文件上次下载的记录比较"
                                "（仪器的存储清除过，又存入了相同的读数时）。"))};
    command.prepare = [](const Invocation &invocation, Work &work) {
        const CommonOptions options = invocation.common;
        const bool all = invocation.parser.isSet(QStringLiteral("all"));
        if (all && !options.output.append)
            return usageError(CommandLineTool::tr("--all 需要 --append"));
        work = [options, all] { return download(options, all); };
        return int(Success);
    };
    return command;
}

} // namespace cli
