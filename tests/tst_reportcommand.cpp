// `micro-ohm-meter-cli report` and `verify`: the logger hands the commands over to the
// report program beside it, which runs without a display, follows LANG, never replaces a
// file, makes the PDF with the mode of any new file, and refuses a file that is not a
// results file or does not verify with its line (exit 9). verify tells an intact file by
// its rows and chain head from an edited, cut, inserted, reordered or torn one.

#include "results/resultsformat.h"
#include "chainedresults.h"

#include "testsupport.h"

#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using testsupport::chained;

const QString Cli = QStringLiteral(OHM_CLI_DIR "/micro-ohm-meter-cli");

// A row of the file up to its chain.
QByteArray body(int number, const QByteArray &reading, const QByteArray &ohms, const QByteArray &verdict)
{
    return QByteArray::number(number) + ",2026-12-16T10:15:0" + QByteArray::number(number)
           + ".000+08:00,point,C-100" + QByteArray::number(number) + ",,,J1,Li Wei," + reading + ',' + ohms + ','
           + verdict + ",0.0099,0.0101,5,,,,,,,/dev/hidraw3,micro-ohm-meter 1.1.0";
}

const QByteArray Results = chained({body(1, "10.070mΩ", "0.01007", "PASS"), body(2, "10.150mΩ", "0.01015", "FAIL-HI")});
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
    // The runtime folder CTest names exists, as a session's does: Qt complains about a
    // missing one on standard error, where the program's own messages go.
    void initTestCase()
    {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty()) {
            QVERIFY(QDir().mkpath(QFile::decodeName(runtime)));
            QVERIFY(QFile::setPermissions(QFile::decodeName(runtime),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
    }
    void writesReport_data();
    void writesReport();
    void refused_data();
    void refused();
    void verify_data();
    void verify();
    void onlyRegularFiles();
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
    // A report needs no instrument: --simulated is accepted and changes nothing.
    QTest::newRow("--simulated accepted") << "en_GB.UTF-8" << QStringList{"--simulated"}
                                          << QStringList{"Inspection report", "page 2 of 2"};
    // The signers, as the manual page gives them, handed over with the rest.
    QTest::newRow("signers") << "en_GB.UTF-8"
                             << QStringList{"--prepared-by", "Wang Fang, QA engineer", "--approved-by", "Li Ming, QA manager"}
                             << QStringList{"Prepared by", "Wang Fang, QA engineer", "Li Ming, QA manager"};
}

void TestReportCommand::writesReport()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, title);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    ::umask(022);
    const Run run = runCli(QStringList{"report", write(dir, "results.csv", Results), "--output", pdf} + title, lang);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // No message of the program (a sanitizer build may add its own statistics).
    QVERIFY2(!run.err.contains("micro-ohm-meter-cli:"), run.err.constData());
    const QString text = pdfText(pdf);
    for (const QString &snippet : expected)
        QVERIFY2(text.contains(snippet), qPrintable(QStringLiteral("no “%1” in:\n%2").arg(snippet, text)));
    // A new file like any other: 0666 less the umask (022 here).
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(pdf).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0644));
}

void TestReportCommand::refused_data()
{
    QTest::addColumn<QStringList>("arguments"); // RESULTS, BROKEN, PDF, EXISTING replaced
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("named"); // in the message

    QTest::newRow("broken row: 9") << QStringList{"report", "BROKEN", "--output", "PDF"} << 9 << "line 3: ";
    QTest::newRow("existing output") << QStringList{"report", "RESULTS", "--output", "EXISTING"} << 1 << "exists";
    QTest::newRow("no such results file") << QStringList{"report", "MISSING", "--output", "PDF"} << 1 << "cannot read";
    QTest::newRow("no output") << QStringList{"report", "RESULTS"} << 2 << "--output";
    QTest::newRow("no results file") << QStringList{"report", "--output", "PDF"} << 2 << "one results file";
    QTest::newRow("title given to read") << QStringList{"read", "--title", "x"} << 2 << "--title";
    // A signer's name is printable text; the reason in the language of the run, whole.
    QTest::newRow("a formula as the preparer")
            << QStringList{"report", "RESULTS", "--output", "PDF", "--prepared-by", "=cmd"} << 2
            << "--prepared-by cannot be printed on the report: It cannot start with =, +, - or @";
    QTest::newRow("a right-to-left override in the approver")
            << QStringList{"report", "RESULTS", "--output", "PDF", "--approved-by", QStringLiteral("Li\u202EMing")} << 2
            << "--approved-by cannot be printed on the report: It contains a bidirectional formatting character";
    QTest::newRow("a line end in the title")
            << QStringList{"report", "RESULTS", "--output", "PDF", "--title", "Monthly\nPASS"} << 2
            << "--title cannot be printed on the report: It contains a control character";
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

void TestReportCommand::verify_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // on standard output (0) or standard error

    const QList<QByteArray> rows{body(1, "10.070mΩ", "0.01007", "PASS"), body(2, "10.150mΩ", "0.01015", "FAIL-HI"),
                                 body(3, "9.850mΩ", "0.00985", "FAIL-LO"), body(4, "10.000mΩ", "0.01", "PASS")};
    const QByteArray intact = chained(rows);
    const QList<QByteArray> lines = intact.split('\n'); // header, four rows, ""
    const auto join = [](QList<QByteArray> list) { return list.join('\n'); };
    QTest::newRow("intact") << intact << 0
                            << QStringLiteral("4 rows verified, chain head ") + QString::fromLatin1(intact.right(65).left(64));
    // The last row removed: what is left verifies, but its head is another one.
    QList<QByteArray> cut = lines;
    cut.removeAt(4);
    QTest::newRow("last row removed: another head")
            << join(cut) << 0 << QStringLiteral("3 rows verified, chain head ") + QString::fromLatin1(lines[3].right(64));
    QTest::newRow("edited") << QByteArray(intact).replace(",FAIL-LO,", ",PASS,") << 9 << "line 4: the chain does not verify";
    QList<QByteArray> removed = lines;
    removed.removeAt(2);
    QTest::newRow("removed") << join(removed) << 9 << "line 3: the chain does not verify";
    QList<QByteArray> inserted = lines;
    inserted.insert(3, lines[2]);
    QTest::newRow("inserted") << join(inserted) << 9 << "line 4: the chain does not verify";
    QList<QByteArray> reordered = lines;
    reordered.swapItemsAt(2, 3);
    QTest::newRow("reordered") << join(reordered) << 9 << "line 3: the chain does not verify";
    QTest::newRow("torn") << intact.left(intact.size() - 30) << 9 << "line 5: the last line has no line end";
    QTest::newRow("first format") << QByteArray("number,time,dut,point,operator,reading,ohms,verdict,low_ohms,high_ohms,"
                                                "samples,std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,"
                                                "reference_c,instrument,program\n"
                                                "1,2026-12-16T10:15:02.123+08:00,C-1,J1,op,1.000Ω,1,—,,,5,,,,,,,x,y\n")
                                  << 0 << "format 1, 1 rows: no chain, cannot be verified";
}

void TestReportCommand::verify()
{
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = write(dir, "results.csv", file);
    const Run run = runCli({QStringLiteral("verify"), path}, QStringLiteral("C.UTF-8"));
    QCOMPARE(run.exitCode, exitCode);
    const QString out = QString::fromUtf8(run.out);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2((exitCode == 0 ? out : err).contains(said), qPrintable(out + err));
    QVERIFY2((exitCode == 0 ? out : err).contains(path), qPrintable(out + err));
}

void TestReportCommand::onlyRegularFiles()
{
    // A device that never ends and a FIFO nobody writes: refused at once, nothing read.
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo.csv")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const QString good = write(dir, "results.csv", Results);
    for (const QString &path : {QStringLiteral("/dev/zero"), QFile::decodeName(fifo)}) {
        for (const QStringList &arguments : {QStringList{"verify", good, path},
                                             QStringList{"report", path, "--output", dir.filePath("r.pdf")}}) {
            const Run run = runCli(arguments, QStringLiteral("C.UTF-8"));
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains("not a regular file"), run.err.constData());
        }
    }
    QVERIFY(!QFileInfo::exists(dir.filePath("r.pdf")));
}

QTEST_MAIN(TestReportCommand)
#include "tst_reportcommand.moc"
