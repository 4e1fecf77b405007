// micro-ohm-meter-report: `micro-ohm-meter-cli report RESULTS.csv --output REPORT.pdf
// [--title TEXT]` and `micro-ohm-meter-cli verify FILE...`. The logger hands these
// commands over to this program with its arguments unchanged, so its messages carry the
// logger's name. It needs no instrument and no display: Qt draws the PDF on the
// offscreen platform.

#include "report/reportwriter.h"
#include "typed/recordtext.h"
#include "results/resultsformat.h"
#include "base/exitstatus.h"
#include "base/programinfo.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTranslator>

#include <cstdio>

namespace {

const char ProgramName[] = "micro-ohm-meter-cli";

// The logger's exit statuses: 9 is a results file refused by its checks (a row that
// does not verify).
using program::Failure;
using program::NotVerified;
using program::Success;
using program::UsageError;

void say(const QString &message)
{
    const QByteArray line = QByteArray(ProgramName) + ": " + message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

// Qt's own notes (no XDG_RUNTIME_DIR on a server, font fallbacks) are not the program's
// messages: standard error carries only what went wrong with the report.
void quietQt(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg || type == QtCriticalMsg)
        say(message);
}

void print(const QString &message)
{
    const QByteArray line = message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
}

// verify: every file read with every check of the results format, row by row, keeping
// no row. An intact file gives its rows and its chain head; a refused one the first line
// that does not verify.
int verify(const QStringList &paths, const report::Texts &tx)
{
    int status = Success;
    for (const QString &path : paths) {
        results::Facts file;
        results::Problem problem;
        if (!results::readFileRows(path, file, problem, [&tx](const char *source) { return tx(results::ReaderContext, source); }, nullptr,
                                   false)) {
            if (problem.line > 0) {
                say(tx(QT_TRANSLATE_NOOP("Report", "%1 第 %2 行：%3")).arg(path).arg(problem.line).arg(problem.message));
                status = NotVerified;
            } else {
                say(tx(QT_TRANSLATE_NOOP("Report", "无法读取 %1：%2")).arg(path, problem.message));
                if (status == Success)
                    status = Failure;
            }
            continue;
        }
        if (file.format == 1)
            print(tx(QT_TRANSLATE_NOOP("Report", "%1：格式 1，%2 行，没有链值，无法验证"))
                          .arg(path)
                          .arg(file.rows));
        else
            print(tx(QT_TRANSLATE_NOOP("Report", "%1：%2 行，已验证，链头 %3"))
                          .arg(path)
                          .arg(file.rows)
                          .arg(QString::fromLatin1(file.chainHead)));
    }
    std::fflush(stdout);
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    // Only fonts and a PDF writer: the offscreen platform serves with or without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietQt);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(ProgramName));
    QCoreApplication::setApplicationVersion(program::version());
    const report::Texts tx(report::languageFromEnvironment());
    // The words of the libraries below (why a name cannot be printed, for one) in the
    // report's language too, not in their Chinese source texts.
    QTranslator english;
    if (tx.language() == report::Language::English && english.load(QStringLiteral(":/lang_en.qm")))
        QCoreApplication::installTranslator(&english);

    QCommandLineParser parser;
    parser.setApplicationDescription(tx(QT_TRANSLATE_NOOP("Report", "由结果文件生成 PDF 检验报告，不需要仪器。")));
    parser.addPositionalArgument(QStringLiteral("report"), QString(), QStringLiteral("report"));
    parser.addPositionalArgument(QStringLiteral("results"), tx(QT_TRANSLATE_NOOP("Report", "结果文件（CSV）")),
                                 QStringLiteral("RESULTS.csv"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption outputOption(
            QStringLiteral("output"), tx(QT_TRANSLATE_NOOP("Report", "把报告写入 FILE（不覆盖已有文件）。")),
            QStringLiteral("FILE"));
    const QCommandLineOption titleOption(QStringLiteral("title"),
                                         tx(QT_TRANSLATE_NOOP("Report", "报告的标题（默认：检验报告）。")),
                                         QStringLiteral("TEXT"));
    const QCommandLineOption preparedOption(
            QStringLiteral("prepared-by"),
            tx(QT_TRANSLATE_NOOP("Report", "编制人的姓名和职务，印在其签字线旁（如 \"Wang Fang, QA\"）。")),
            QStringLiteral("TEXT"));
    const QCommandLineOption approvedOption(
            QStringLiteral("approved-by"),
            tx(QT_TRANSLATE_NOOP("Report", "批准人的姓名和职务，印在其签字线旁。")), QStringLiteral("TEXT"));
    parser.addOption(outputOption);
    parser.addOption(titleOption);
    parser.addOption(preparedOption);
    parser.addOption(approvedOption);

    const auto usage = [&](const QString &message) {
        say(message);
        say(tx(QT_TRANSLATE_NOOP("Report", "用法：%1 report RESULTS.csv --output REPORT.pdf [--title TEXT] [--prepared-by TEXT] [--approved-by TEXT]"))
                    .arg(QLatin1String(ProgramName)));
        say(tx(QT_TRANSLATE_NOOP("Report", "或：%1 verify RESULTS.csv...")).arg(QLatin1String(ProgramName)));
        return UsageError;
    };
    if (!parser.parse(QCoreApplication::arguments()))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        const QByteArray text = parser.helpText().toUtf8();
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
        return Success;
    }
    QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty() && positional.first() == QLatin1String("verify")) {
        positional.removeFirst();
        if (parser.isSet(outputOption) || parser.isSet(titleOption) || parser.isSet(preparedOption)
            || parser.isSet(approvedOption))
            return usage(tx(QT_TRANSLATE_NOOP("Report", "verify 只接受结果文件，不接受选项")));
        if (positional.isEmpty())
            return usage(tx(QT_TRANSLATE_NOOP("Report", "verify 需要至少一个结果文件")));
        return verify(positional, tx);
    }
    if (!positional.isEmpty() && positional.first() == QLatin1String("report"))
        positional.removeFirst();
    if (positional.size() != 1)
        return usage(tx(QT_TRANSLATE_NOOP("Report", "report 需要一个结果文件")));
    if (!parser.isSet(outputOption) || parser.value(outputOption).isEmpty())
        return usage(tx(QT_TRANSLATE_NOOP("Report", "report 需要 --output FILE")));

    report::ReportOptions options;
    // Printed on the report: printable text, as every name in a record (a line end or a
    // right-to-left override in a title would change what the signed page shows).
    for (const auto &[option, into] : {std::pair<const QCommandLineOption *, QString *>{&titleOption, &options.title},
                                       {&preparedOption, &options.preparedBy},
                                       {&approvedOption, &options.approvedBy}}) {
        const QString text = parser.value(*option).trimmed();
        const typed::TextCheck check = typed::checkRecordText(text);
        if (!check.ok())
            return usage(tx(QT_TRANSLATE_NOOP("Report", "--%1 无法印在报告上：%2"))
                                 .arg(option->names().first(), typed::textRefusalText(check.refusal)));
        *into = text;
    }
    options.language = tx.language();
    options.replace = false;
    QString error;
    bool refused = false;
    if (!report::writeReport(positional.first(), parser.value(outputOption), options, error, &refused)) {
        say(error);
        return refused ? NotVerified : Failure;
    }
    return Success;
}
