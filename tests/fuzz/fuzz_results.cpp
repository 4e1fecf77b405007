// libFuzzer target for the results file's reader: any bytes as a results file, of any
// format. Besides memory errors it aborts when a file the reader accepts breaks one of
// the reader's promises: rows numbered 1, 2, 3 on increasing lines, a chain head that is
// the last row's chain, and every point's verdict the one its ohms and limits give.

#include "results/resultsformat.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    results::File file;
    results::Problem problem;
    const bool read = results::parse(bytes, file, problem, [](const char *source) { return QString::fromUtf8(source); });
    if (!read) {
        require(problem.line >= 1 && !problem.message.isEmpty());
        require(file.rows.isEmpty());
        return 0;
    }
    require(file.format >= 1 && file.format <= results::CurrentFormat);
    require(file.rows.size() == file.lines.size());
    for (int i = 0; i < file.rows.size(); ++i) {
        const results::Row &row = file.rows[i];
        require(row.number == i + 1);
        require(file.lines[i] >= 2 && (i == 0 || file.lines[i] > file.lines[i - 1]));
        if (row.kind == results::Kind::Point && row.verdict != results::Verdict::Unstable)
            require(results::pointVerdict(row, file.format) == row.verdict);
        if (file.format >= 2)
            require(row.chain.size() == 64);
    }
    // Each chained format starts its chain from its own first link.
    if (file.format >= 2)
        require(file.chainHead == (file.rows.isEmpty() ? results::firstChain(file.format) : file.rows.last().chain));
    else
        require(file.chainHead.isEmpty());
    return 0;
}
