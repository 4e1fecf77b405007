// micro-ohm-meter-report: `micro-ohm-meter-cli report RESULTS.csv --output REPORT.pdf
// [--title TEXT]`. The logger hands the report command over to this program with its
// arguments unchanged, so its messages carry the logger's name. It needs no instrument
// and no display: Qt draws the PDF on the offscreen platform.

#include "report/reportwriter.h"
#include "base/programinfo.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

namespace {

const char ProgramName[] = "micro-ohm-meter-cli";

enum Status { Success = 0, Failure = 1, UsageError = 2 };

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
    parser.addOption(outputOption);
    parser.addOption(titleOption);

    const auto usage = [&](const QString &message) {
        say(message);
        say(tx(QT_TRANSLATE_NOOP("Report", "用法：%1 report RESULTS.csv --output REPORT.pdf [--title TEXT]"))
                    .arg(QLatin1String(ProgramName)));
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
    if (!positional.isEmpty() && positional.first() == QLatin1String("report"))
        positional.removeFirst();
    if (positional.size() != 1)
        return usage(tx(QT_TRANSLATE_NOOP("Report", "report 需要一个结果文件")));
    if (!parser.isSet(outputOption) || parser.value(outputOption).isEmpty())
        return usage(tx(QT_TRANSLATE_NOOP("Report", "report 需要 --output FILE")));

    report::ReportOptions options;
    options.title = parser.value(titleOption);
    options.language = tx.language();
    options.replace = false;
    QString error;
    if (!report::writeReport(positional.first(), parser.value(outputOption), options, error)) {
        say(error);
        return Failure;
    }
    return Success;
}
