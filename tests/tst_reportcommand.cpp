// `micro-ohm-meter-cli report`: the logger hands the command over to the report program
// beside it, which runs without a display, follows LANG, never replaces a file and
// refuses a file that is not a results file with its line.

#include "testsupport.h"

#include <QtTest>

namespace {

const QString Cli = QStringLiteral(OHM_CLI_DIR "/micro-ohm-meter-cli");

const QByteArray Results =
        "number,time,dut,point,operator,reading,ohms,verdict,low_ohms,high_ohms,samples,std_ohms,"
        "slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,reference_c,instrument,program\n"
        "1,2026-12-16T10:15:02.123+08:00,C-1001,J1,Li Wei,10.070mΩ,0.01007,PASS,0.0099,0.0101,5,,,,,,,/dev/hidraw3,micro-ohm-meter 1.1.0\n"
        "2,2026-12-16T10:15:09.870+08:00,C-1002,J1,Li Wei,10.150mΩ,0.01015,FAIL-HI,0.0099,0.0101,5,,,,,,,/dev/hidraw3,micro-ohm-meter 1.1.0\n";
// The second row with one field too few.
const QByteArray Broken = Results.left(Results.indexOf("\n2,")) + "\n2,2026-12-16T10:15:09.870+08:00,C-1002\n";

using testsupport::Run;

// Runs the logger with no display at all and the given LANG.
Run runCli(const QStringList &arguments, const QString &lang)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("LANG"), lang);
    return testsupport::runProgram(Cli, arguments, env);
}

QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

QString pdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("pdftotext (poppler-utils) failed on %s", qPrintable(path));
    return QString::fromUtf8(process.readAllStandardOutput()).replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

} // namespace

class TestReportCommand : public QObject
{
    Q_OBJECT

private slots:
    void writesReport_data();
    void writesReport();
    void refused_data();
    void refused();
};

void TestReportCommand::writesReport_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("title");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("English, own title") << "en_GB.UTF-8" << QStringList{"--title", "Busbar joints, lot 42"}
                                        << QStringList{"Busbar joints, lot 42", "Yield 50.0 %", "page 2 of 2"};
    QTest::newRow("Chinese, default title") << "zh_CN.UTF-8" << QStringList{}
                                            << QStringList{"检验报告", "合格率 50.0 %", "第 2 页，共 2 页"};
    QTest::newRow("no LANG: English") << "" << QStringList{} << QStringList{"Inspection report", "page 1 of 2"};
}

void TestReportCommand::writesReport()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, title);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    const Run run = runCli(QStringList{"report", write(dir, "results.csv", Results), "--output", pdf} + title, lang);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // No message of the program (a sanitizer build may add its own statistics).
    QVERIFY2(!run.err.contains("micro-ohm-meter-cli:"), run.err.constData());
    const QString text = pdfText(pdf);
    for (const QString &snippet : expected)
        QVERIFY2(text.contains(snippet), qPrintable(QStringLiteral("no “%1” in:\n%2").arg(snippet, text)));
}

void TestReportCommand::refused_data()
{
    QTest::addColumn<QStringList>("arguments"); // RESULTS, BROKEN, PDF, EXISTING replaced
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("named"); // in the message

    QTest::newRow("broken row") << QStringList{"report", "BROKEN", "--output", "PDF"} << 1 << "line 3: ";
    QTest::newRow("existing output") << QStringList{"report", "RESULTS", "--output", "EXISTING"} << 1 << "exists";
    QTest::newRow("no such results file") << QStringList{"report", "MISSING", "--output", "PDF"} << 1 << "cannot read";
    QTest::newRow("no output") << QStringList{"report", "RESULTS"} << 2 << "--output";
    QTest::newRow("no results file") << QStringList{"report", "--output", "PDF"} << 2 << "one results file";
    QTest::newRow("title given to read") << QStringList{"read", "--title", "x"} << 2 << "--title";
}

void TestReportCommand::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString existing = write(dir, "existing.pdf", "not mine to replace");
    const QMap<QString, QString> paths{{"RESULTS", write(dir, "results.csv", Results)},
                                       {"BROKEN", write(dir, "broken.csv", Broken)},
                                       {"MISSING", dir.filePath("missing.csv")},
                                       {"PDF", dir.filePath("report.pdf")},
                                       {"EXISTING", existing}};
    for (QString &argument : arguments)
        argument = paths.value(argument, argument);
    const Run run = runCli(arguments, QStringLiteral("C.UTF-8"));
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(run.err).contains(named), run.err.constData());
    QVERIFY(run.err.startsWith("micro-ohm-meter-cli: "));
    // Nothing written, nothing replaced.
    QVERIFY(!QFileInfo::exists(dir.filePath("report.pdf")));
    QFile kept(existing);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("not mine to replace"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

QTEST_MAIN(TestReportCommand)
#include "tst_reportcommand.moc"
