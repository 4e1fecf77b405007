// `micro-ohm-meter-cli plan check FILE`: 0 for a plan that can be used, 2 with the file,
// the point and the reason for one that cannot; no instrument is needed.

#include "testsupport.h"

#include <QtTest>

namespace {

// Runs the built command line program as a separate process on small plan files and compares its
// error text, output and exit code exactly. check_data() holds the plans and expected texts with
// two placeholders, <plan> for the file's path and %1 for its SHA-256. check() writes the plan to
// a fresh folder, fills both in and goes through runCli(), which decodes what the process printed.
const QString Cli = QStringLiteral(OHM_CLI_DIR "/micro-ohm-meter-cli");

// The logger's output as text.
struct Run {
    int exitCode = -1; // -1 when it crashed or never ended
    QString out;
    QString err;
};

Run runCli(const QStringList &arguments)
{
    const testsupport::Run ran = testsupport::runProgram(Cli, arguments);
    Run run;
    // No row expects -1, so a crash fails the exit code comparison whatever code came with it.
    run.exitCode = ran.crashed ? -1 : ran.exitCode;
    // Decoded as UTF-8 because the expected texts hold “ ”, Ω and the like.
    run.out = QString::fromUtf8(ran.out);
    run.err = QString::fromUtf8(ran.err);
    return run;
}

} // namespace

class TestPlanCommand : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with check() by the _data suffix and runs check() once for each row.
    void check_data();
    void check();
};

void TestPlanCommand::check_data()
{
    // Rows stream their values in this column order and with these types; a bare literal arrives
    // as a QString, so the file has to be a QByteArray.
    QTest::addColumn<QByteArray>("file");      // written to plan.json; empty: no file
    QTest::addColumn<QStringList>("arguments"); // <plan> stands for its path
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err"); // <plan> stands for its path

    // J2 gives the limits by percent: 2 % of 12.1m is 0.242m, hence 11.858m to 12.342m, printed in
    // ohms as 0.011858 to 0.012342.
    const QByteArray good = R"({"name": "A7 module busbar welds", "id_pattern": "^A7-[0-9]{6}$", "points": [
        {"name": "J1", "low": "11.9m", "high": "12.4m"},
        {"name": "J2", "nominal": "12.1m", "percent": 2, "zero": "0.015m"}]})";
    QTest::newRow("good plan") << good << QStringList{"plan", "check", "<plan>"} << 0
                               << "<plan>: “A7 module busbar welds”, 2 points, SHA-256 %1\n"
                                  "  J1  0.0119 to 0.0124 Ω, zero 0 Ω\n"
                                  "  J2  0.011858 to 0.012342 Ω, zero 0.000015 Ω\n"
                               << "";
    const QByteArray motor = R"({"name": "Motor", "id_pattern": "^M$", "points": [
        {"name": "U1-U2", "low": "11m", "high": "13m"}, {"name": "V1-V2", "low": "11m", "high": "13m"},
        {"name": "W1-W2", "low": "11m", "high": "13m"}],
        "balance": [{"points": ["U1-U2", "V1-V2", "W1-W2"], "max_percent": 2.5}]})";
    QTest::newRow("phases in balance") << motor << QStringList{"plan", "check", "<plan>"} << 0
                                       << "<plan>: “Motor”, 3 points, SHA-256 %1\n"
                                          "  U1-U2  0.011 to 0.013 Ω, zero 0 Ω\n"
                                          "  V1-V2  0.011 to 0.013 Ω, zero 0 Ω\n"
                                          "  W1-W2  0.011 to 0.013 Ω, zero 0 Ω\n"
                                          "  balance U1-U2, V1-V2, W1-W2: imbalance at most 2.5 %\n"
                                       << "";
    QByteArray unknownPhase = motor;
    // The match includes "low", so only the point's definition is renamed; the balance group still
    // asks for W1-W2. replace() changes nothing when its text is absent, so rewording the motor
    // plan means rewording this too.
    unknownPhase.replace(R"("W1-W2", "low")", R"("W2-W1", "low")");
    QTest::newRow("balance of a point not in the plan")
            << unknownPhase << QStringList{"plan", "check", "<plan>"} << 2 << ""
            << "micro-ohm-meter-cli: <plan>: “W1-W2” in “balance #1” is not a point of the plan\n";
    QByteArray swapped = good;
    swapped.replace(R"("nominal": "12.1m", "percent": 2)", R"("low": "12.4m", "high": "11.9m")");
    QTest::newRow("low above high") << swapped << QStringList{"plan", "check", "<plan>"} << 2 << ""
                                    << "micro-ohm-meter-cli: <plan>: point J2: low is above high\n";
    QByteArray comma = good;
    // Only J1's low limit contains this text, so J1 is the point named.
    comma.replace("11.9m", "11,9m");
    QTest::newRow("decimal comma") << comma << QStringList{"plan", "check", "<plan>"} << 2 << ""
                                   << "micro-ohm-meter-cli: <plan>: point J1: “low” is “11,9m”: Use “.” as the decimal point, not “,”.\n";
    // The empty array makes check() skip the writing, so the path passed on leads to nothing.
    QTest::newRow("missing file") << QByteArray() << QStringList{"plan", "check", "<plan>"} << 2 << ""
                                  << "micro-ohm-meter-cli: <plan>: cannot be read: No such file or directory\n";
    // The good plan is still written, but no argument names it.
    QTest::newRow("no file named") << good << QStringList{"plan", "check"} << 2 << ""
                                   << "micro-ohm-meter-cli: usage: plan check FILE\n"
                                      "micro-ohm-meter-cli: Try “micro-ohm-meter-cli --help” for the usage.\n";
    // The plan itself is good, which leaves the option as the reason for exit code 2.
    QTest::newRow("an option") << good << QStringList{"plan", "check", "<plan>", "--device", "/dev/hidraw0"} << 2 << ""
                               << "micro-ohm-meter-cli: option --device does not apply to the plan command\n"
                                  "micro-ohm-meter-cli: Try “micro-ohm-meter-cli --help” for the usage.\n";
}

void TestPlanCommand::check()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plan.json"));
    // f closes at the end of this block, which flushes the plan to disk before the program is
    // started.
    if (!file.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    arguments.replaceInStrings(QStringLiteral("<plan>"), path);
    const Run run = runCli(arguments);
    // Compared first, since QCOMPARE leaves the function on a mismatch: an unexpected refusal then
    // shows its reason rather than just a wrong exit code.
    QCOMPARE(run.err, err.replace(QStringLiteral("<plan>"), path));
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
    out.replace(QStringLiteral("<plan>"), path);
    // arg() warns when there is no %1 to fill, as in the rows that expect no output. The “2.5 %”
    // of the balance line is untouched, no digit following its percent sign.
    QCOMPARE(run.out, out.contains(QLatin1String("%1")) ? out.arg(hash) : out);
    QCOMPARE(run.exitCode, exitCode);
}

QTEST_GUILESS_MAIN(TestPlanCommand)
#include "tst_plancommand.moc"
