#include "report/reportwriter.h"

#include "report/reportpainter.h"
#include "base/programinfo.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>

#include "platform/durablefile.h"

#include <cerrno>
#include <cstring>

namespace report {

int reportPageCount(int resultCount)
{
    return page::layoutFor(resultCount).pages;
}

// Qt's PDF engine keeps the fonts it embeds in a QHash and writes them in the hash's
// order, which follows the process's random hash seed. Hashes made while this lives use
// seed 0, so that the fonts come out in the same order in every run.
class FixedHashOrder
{
public:
    FixedHashOrder()
        : previous(qGlobalQHashSeed())
    {
        qSetGlobalQHashSeed(0);
    }
    ~FixedHashOrder() { qSetGlobalQHashSeed(previous == 0 ? 0 : -1); }

private:
    int previous;
};

bool writeReportPdf(const ResultsFile &file, QIODevice *device, const ReportOptions &options)
{
    const FixedHashOrder fixedOrder;
    QPdfWriter writer(device);
    writer.setResolution(page::Resolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    const Texts tx(options.language);
    writer.setTitle(options.title.isEmpty() ? tx(QT_TRANSLATE_NOOP("Report", "检验报告")) : options.title);
    writer.setCreator(program::nameAndVersion());
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    ReportPainter report(painter, file, options);
    const bool drawn = report.draw(writer);
    return painter.end() && drawn;
}

bool writeReport(const QString &resultsPath, const QString &pdfPath, const ReportOptions &options, QString &error,
                 bool *refused)
{
    const Texts tx(options.language);
    ResultsFile file;
    ReadError readError;
    if (refused)
        *refused = false;
    if (!readResultsFile(resultsPath, file, readError, tx)) {
        if (refused)
            *refused = readError.line > 0;
        error = readError.line > 0
                        ? tx(QT_TRANSLATE_NOOP("Report", "%1 第 %2 行：%3"))
                                  .arg(resultsPath)
                                  .arg(readError.line)
                                  .arg(readError.message)
                        : tx(QT_TRANSLATE_NOOP("Report", "无法读取 %1：%2")).arg(resultsPath, readError.message);
        return false;
    }
    if (options.replace) {
        QSaveFile out(pdfPath);
        if (!out.open(QIODevice::WriteOnly)) {
            error = tx(QT_TRANSLATE_NOOP("Report", "无法创建 %1：%2")).arg(pdfPath, out.errorString());
            return false;
        }
        if (!writeReportPdf(file, &out, options) || !out.commit()) {
            out.cancelWriting();
            error = tx(QT_TRANSLATE_NOOP("Report", "无法写入 %1：%2")).arg(pdfPath, out.errorString());
            return false;
        }
        return true;
    }
    // Written whole beside the target, synced, then linked to the target's name: link()
    // never replaces a file, so a file that appeared meanwhile is kept too.
    if (QFileInfo::exists(pdfPath)) {
        error = tx(QT_TRANSLATE_NOOP("Report", "%1 已存在，不覆盖")).arg(pdfPath);
        return false;
    }
    QTemporaryFile out(QFileInfo(pdfPath).absolutePath() + QStringLiteral("/.report-XXXXXX.pdf"));
    if (!out.open()) {
        error = tx(QT_TRANSLATE_NOOP("Report", "无法创建 %1：%2")).arg(pdfPath, out.errorString());
        return false;
    }
    // A temporary file is made for its owner alone; the report is a file like any other
    // the program makes.
    if (!writeReportPdf(file, &out, options) || !out.flush() || !durablefile::makeOrdinary(out.handle())
        || !durablefile::syncPath(out.fileName())) {
        error = tx(QT_TRANSLATE_NOOP("Report", "无法写入 %1：%2")).arg(pdfPath, out.errorString());
        return false;
    }
    if (!durablefile::linkNew(out.fileName(), pdfPath)) {
        const int failure = errno;
        error = failure == EEXIST ? tx(QT_TRANSLATE_NOOP("Report", "%1 已存在，不覆盖")).arg(pdfPath)
                                  : tx(QT_TRANSLATE_NOOP("Report", "无法创建 %1：%2"))
                                            .arg(pdfPath, QString::fromLocal8Bit(std::strerror(failure)));
        return false;
    }
    return true;
}

} // namespace report