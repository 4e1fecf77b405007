// The inspection window's controller driven alone, in a process without a GUI: what it
// reports, in which order, against the results file on disk at the moment it reports it.
// A row is on disk (the file's last line, byte for byte) before it is listed, and passed
// on after; a row whose write failed is still listed, numbered after the rows listed. A
// refused field stops the capture, and the reason is the controller's.

#include "device/shownvalue.h"
#include "export/durablecsvwriter.h"
#include "inspection/inspectioncontroller.h"
#include "results/resultsformat.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Drives an InspectionController through its setters, armPart and addLiveReading on a clock the
// tests move by hand, and checks what its signals report. One test turns the signals into text
// lines through watch, each made while the signal is being emitted, and compares the whole list,
// so a changed order fails as surely as a missing report. Another feeds fields that must block a
// capture, and the last moves the clock back and reads the results file again. The tests share no
// state: each run builds its own temporary folder and controller, sets the fields up first, arms a
// part, then calls touch.
const InspectionController::RecordTexts FieldNames = {QStringLiteral("编号"), QStringLiteral("测试点"),
                                                      QStringLiteral("操作员"), QStringLiteral("批号")};

// Replaces what the file held. A failed open, or a write that returns fewer bytes than asked (-1
// on error), ends the whole test program through qFatal, since a run on a half-made fixture would
// prove nothing.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The last line with its line end kept. An empty path or a file that can't be opened gives an
// empty array, which watch then reports as "not on disk" instead of stopping the test.
QByteArray lastLineOf(const QString &path)
{
    if (path.isEmpty())
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    // The search starts at the last byte but one, to step over the newline that closes the file.
    // For "a\nb\n" (4 bytes) it starts at index 2, finds the newline at 1 and returns "b\n". With
    // a single line nothing is found, and -1 + 1 = 0 takes the file from its start.
    const int start = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
    return bytes.mid(start);
}

// The probes lifted, then held on `reading` for five readings, half a second apart.
void touch(InspectionController &c, QDateTime &clock, const QString &reading)
{
    // The assignment inside the call moves the caller's clock, as it is passed by reference: one
    // touch is six steps of 500 ms, so the clock ends 3 s later and a second touch carries on from
    // there.
    c.addLiveReading(clock = clock.addMSecs(500), protocol::overloadValue());
    for (int i = 0; i < 5; ++i)
        c.addLiveReading(clock = clock.addMSecs(500), protocol::parseShownValue(reading));
}

// Every report of the controller as a line; a listed row says whether the file's last
// line was that row, byte for byte, when it was listed.
void watch(InspectionController &c, QStringList *events)
{
    // Connected without a receiver object, the lambda runs directly inside the emission. That is
    // what makes the look at the file count: a queued call would read it later, when a row written
    // too late could already be there.
    QObject::connect(&c, &InspectionController::rowListed, [&c, events](const results::Row &row, const QDateTime &, int) {
        const QByteArray body = results::rowBody(row);
        // The comma closes the last field of the body, so a longer value that merely begins the
        // same way doesn't match. What follows the body on the line is not compared.
        const bool onDisk = lastLineOf(c.results().filePath()).startsWith(body + ',');
        *events << QStringLiteral("listed %1 %2 %3 %4 %5 %6")
                           .arg(row.number)
                           .arg(QString::fromLatin1(results::kindWord(row.kind)), row.dut, row.point,
                                QString::fromLatin1(results::verdictWord(row.verdict)),
                                onDisk ? QStringLiteral("on disk") : QStringLiteral("not on disk"));
    });
    // c.part() is read during the signal, not afterwards: the expected armed "" means that the
    // part is already disarmed when the result is reported.
    QObject::connect(&c, &InspectionController::singleRecorded, [&c, events](const results::Row &, const QString &dut) {
        *events << QStringLiteral("single %1, armed \"%2\"").arg(dut, c.part());
    });
    QObject::connect(&c, &InspectionController::pointRecorded, [events](const plans::PointResult &p, bool partEnds) {
        *events << QStringLiteral("point %1%2").arg(p.point, partEnds ? QStringLiteral(", part ends") : QString());
    });
    QObject::connect(&c, &InspectionController::partEnded, [&c, events](const plans::PartResult &p, InspectionController::PartEnd why) {
        *events << QStringLiteral("part %1 %2 %3, armed \"%4\"")
                           .arg(p.dut, QString::fromLatin1(results::verdictWord(p.verdict)))
                           .arg(int(why))
                           .arg(c.part());
    });
    QObject::connect(&c, &InspectionController::resultRecorded,
                     [events](const results::Row &row) { *events << QStringLiteral("recorded %1").arg(row.number); });
    // The line as written is cut at its first comma, which leaves the row number, so "written 2"
    // can be matched with "listed 2" and "recorded 2".
    QObject::connect(&c, &InspectionController::resultWritten, [events](const QString &, const QByteArray &, const QByteArray &line) {
        *events << QStringLiteral("written %1").arg(QString::fromLatin1(line.left(line.indexOf(','))));
    });
    QObject::connect(&c, &InspectionController::fileChanged,
                     [&c, events] { *events << (c.fileFailed() ? QStringLiteral("file failed") : QStringLiteral("file")); });
    QObject::connect(&c, &InspectionController::planChosen,
                     [&c, events] { *events << QStringLiteral("plan %1").arg(c.plan() ? c.plan()->name : QStringLiteral("none")); });
}

} // namespace

// QtTest finds the tests through the private slots. A slot ending in _data runs before its
// namesake, which is then called once for each row it added.
class TestInspectionController : public QObject
{
    Q_OBJECT

private slots:
    void reportsInOrderAgainstTheFile_data();
    void reportsInOrderAgainstTheFile();
    void refusedFieldsStopTheCapture_data();
    void refusedFieldsStopTheCapture();
    void clockSetBackKeepsTheRowsInOrder();
};

// The expected lists hold the exact text made by watch. Part rows have two spaces after the id
// because their point is empty, as in "listed 3 part EX-0001  FAIL on disk". The unwritable run
// ends at "recorded 1": without a row on disk there is no "written" line.
void TestInspectionController::reportsInOrderAgainstTheFile_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QStringList>("expected");
    // PartEnd: 0 completed, 1 a new scan, 2 aborted.
    QTest::newRow("single result") << "single"
                                   << QStringList{"file", "listed 1 point C-1 J1 PASS on disk", "single C-1, armed \"\"",
                                                  "recorded 1", "written 1"};
    // The folder is a regular file: nothing can be written, the verdict is still listed.
    QTest::newRow("single result, results file not writable")
            << "unwritable" << QStringList{"file failed", "listed 1 point C-1 J1 PASS not on disk", "single C-1, armed \"\"",
                                           "recorded 1"};
    // 12.5 mΩ is above the high limit of 12.4 mΩ: FAIL-HI, and the part FAIL.
    QTest::newRow("plan: two points, then the part")
            << "plan"
            << QStringList{"plan Module",
                           "file", "listed 1 point EX-0001 J1 PASS on disk", "recorded 1", "written 1", "point J1",
                           "file", "listed 2 point EX-0001 J2 FAIL-HI on disk", "recorded 2", "written 2",
                           "point J2, part ends",
                           "file", "listed 3 part EX-0001  FAIL on disk", "recorded 3", "written 3",
                           "part EX-0001 FAIL 0, armed \"\""};
    // A new id in the middle of a part ends it INCOMPLETE (its row first), then starts.
    QTest::newRow("plan: a new scan ends the part")
            << "rescan"
            << QStringList{"plan Module",
                           "file", "listed 1 point EX-0001 J1 PASS on disk", "recorded 1", "written 1", "point J1",
                           "file", "listed 2 part EX-0001  INCOMPLETE on disk", "recorded 2", "written 2",
                           "part EX-0001 INCOMPLETE 1, armed \"\"", "armed EX-0002"};
}

void TestInspectionController::reportsInOrderAgainstTheFile()
{
    QFETCH(QString, run);
    QFETCH(QStringList, expected);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString resultsFolder = folder.filePath(QStringLiteral("results"));
    // A path below a regular file can't be created as a folder, so this fails whatever rights the
    // user running the test has.
    if (run == QLatin1String("unwritable")) {
        write(resultsFolder, "not a folder");
        resultsFolder += QStringLiteral("/inside");
    }
    const QString plansFolder = folder.filePath(QStringLiteral("plans"));
    QVERIFY(QDir().mkpath(plansFolder));
    // The id pattern decides which runs are planned: EX-0001 and EX-0002 fit it, while C-1 doesn't
    // and is taken as a single result.
    write(plansFolder + QStringLiteral("/module.json"), R"({"name": "Module", "id_pattern": "^EX-[0-9]{4}$",
        "points": [{"name": "J1", "low": "11.9m", "high": "12.4m"}, {"name": "J2", "low": "11.9m", "high": "12.4m"}]})");

    InspectionController c(resultsFolder);
    c.loadPlans(plansFolder);
    // Checked here because a plan that failed to load would otherwise show up only later, as a
    // puzzling difference in the event list.
    QCOMPARE(int(c.availablePlans().size()), 1);
    c.setCaptureSettings(inspection::CaptureSettings());
    c.setLimits(QStringLiteral("11.9m"), QStringLiteral("12.4m"));
    c.setDecision(QString(), QStringLiteral("simple"));
    // The part field stays empty, as the id comes from armPart. J1 is the point of the single
    // results; in the planned runs the plan names the points.
    c.setRecordFields({QString(), QStringLiteral("J1"), QStringLiteral("Ann"), QString()}, FieldNames);
    c.setSampling(true);
    QStringList events;
    // Connected after the set-up calls, so whatever those report stays out of the list and the
    // first expected line belongs to the part being armed.
    watch(c, &events);

    QDateTime clock = QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00.000+01:00"), Qt::ISODateWithMs);
    const bool planned = run == QLatin1String("plan") || run == QLatin1String("rescan");
    const QString part = planned ? QStringLiteral("EX-0001") : QStringLiteral("C-1");
    QCOMPARE(int(c.armPart(part, QString()).outcome), int(InspectionController::Armed::Outcome::Armed));
    QCOMPARE(c.part(), part);
    touch(c, clock, QStringLiteral("12.200mΩ"));
    if (run == QLatin1String("plan"))
        touch(c, clock, QStringLiteral("12.500mΩ"));
    // One of the plan's two points is measured by now, so the part is still open. Its INCOMPLETE
    // row and the "part" line are reported before armPart returns; the "armed" line is added by
    // the test itself and so comes after them.
    if (run == QLatin1String("rescan")) {
        const InspectionController::Armed armed = c.armPart(QStringLiteral("EX-0002"), QString());
        QVERIFY(armed.endedPart);
        QCOMPARE(int(armed.outcome), int(InspectionController::Armed::Outcome::Armed));
        events << QStringLiteral("armed ") + c.part();
    }
    // No event loop has run since the part was armed, so the list matches only if the reports are
    // made directly within armPart and addLiveReading.
    QCOMPARE(events, expected);
    QCOMPARE(c.fileFailed(), run == QLatin1String("unwritable"));
    // Done before the locals go: c is destroyed first, then the QTemporaryDir, which deletes the
    // folder with the results file.
    DurableCsvWriter::waitForDisk();
}

// Each refused row spoils one thing and leaves the rest valid, so the reason can't come from
// another field. A limit pair in the wrong order and a missing low limit are both put down to the
// low limit.
void TestInspectionController::refusedFieldsStopTheCapture_data()
{
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("accuracy");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<QString>("reason"); // the start of blockingReason(); empty: a result is taken

    QTest::newRow("all stand") << "11.9m" << "12.4m" << "0.1%+3" << "guarded" << "Ann" << QString();
    QTest::newRow("no limits: stands, not judged") << "" << "" << "" << "simple" << "Ann" << QString();
    QTest::newRow("low above high") << "12.4m" << "11.9m" << "" << "simple" << "Ann" << QStringLiteral("下限：");
    QTest::newRow("high only") << "" << "12.4m" << "" << "simple" << "Ann" << QStringLiteral("下限：");
    QTest::newRow("decimal comma in the high limit") << "11.9m" << "12,4m" << "" << "simple" << "Ann"
                                                     << QStringLiteral("上限：");
    QTest::newRow("accuracy not P%+N") << "11.9m" << "12.4m" << "0.1" << "simple" << "Ann"
                                       << QStringLiteral("准确度“0.1”不是“P%+N”");
    QTest::newRow("guarded without an accuracy") << "11.9m" << "12.4m" << "" << "guarded" << "Ann"
                                                 << QStringLiteral("判定规则 guarded 需要准确度");
    QTest::newRow("operator with a control character") << "11.9m" << "12.4m" << "" << "simple" << "An\u0007n"
                                                       << QStringLiteral("操作员：");
}

void TestInspectionController::refusedFieldsStopTheCapture()
{
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, accuracy);
    QFETCH(QString, rule);
    QFETCH(QString, operatorName);
    QFETCH(QString, reason);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    InspectionController c(folder.path());
    c.setCaptureSettings(inspection::CaptureSettings());
    c.setLimits(low, high);
    c.setDecision(accuracy, rule);
    // The third of the FieldNames is the word that the refusal of the operator's name is expected
    // to begin with, so the two must be changed together.
    c.setRecordFields({QStringLiteral("C-1"), QStringLiteral("J1"), operatorName, QString()}, FieldNames);
    c.setSampling(true);
    // startsWith alone isn't enough: every string starts with an empty one, so the rows that
    // expect no reason would pass with any. The second half demands that both are empty or neither
    // is.
    QVERIFY2(c.blockingReason().startsWith(reason) && c.blockingReason().isEmpty() == reason.isEmpty(),
             qPrintable(c.blockingReason()));

    int listed = 0;
    connect(&c, &InspectionController::rowListed, this, [&listed] { ++listed; });
    const InspectionController::Armed armed = c.armPart(QStringLiteral("C-1"), QString());
    QCOMPARE(int(armed.outcome), int(reason.isEmpty() ? InspectionController::Armed::Outcome::Armed
                                                       : InspectionController::Armed::Outcome::Blocked));
    // A blocked armPart must leave no part armed. The readings are sent all the same, to show that
    // a steady, in-limits contact then lists no row.
    QCOMPARE(c.part(), reason.isEmpty() ? QStringLiteral("C-1") : QString());
    QDateTime clock = QDateTime::currentDateTime();
    touch(c, clock, QStringLiteral("12.200mΩ"));
    QCOMPARE(listed, reason.isEmpty() ? 1 : 0);
    DurableCsvWriter::waitForDisk();
}

// The clock set back an hour between two results (a time server's correction): the
// second row is stamped with the first one's time, so the file still reads back whole.
void TestInspectionController::clockSetBackKeepsTheRowsInOrder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    InspectionController c(folder.filePath(QStringLiteral("results")));
    c.setCaptureSettings(inspection::CaptureSettings());
    c.setLimits(QStringLiteral("11.9m"), QStringLiteral("12.4m"));
    c.setDecision(QString(), QStringLiteral("simple"));
    c.setRecordFields({QString(), QStringLiteral("J1"), QStringLiteral("Ann"), QString()}, FieldNames);
    c.setSampling(true);
    QStringList listedTimes;
    QObject::connect(&c, &InspectionController::rowListed, [&listedTimes](const results::Row &, const QDateTime &time, int) {
        listedTimes << time.toUTC().toString(Qt::ISODateWithMs);
    });
    QDateTime clock = QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00.000+01:00"), Qt::ISODateWithMs);
    QCOMPARE(int(c.armPart(QStringLiteral("C-1"), QString()).outcome), int(InspectionController::Armed::Outcome::Armed));
    touch(c, clock, QStringLiteral("12.200mΩ")); // captured at 10:00:03.000+01:00
    // The clock goes from 10:00:03 back to 09:00:03, and the next touch ends at 09:00:06+01:00,
    // which is 08:00:06Z. The second row is nevertheless expected at 09:00:03Z, the time of the
    // first.
    clock = clock.addSecs(-3600);
    QCOMPARE(int(c.armPart(QStringLiteral("C-2"), QString()).outcome), int(InspectionController::Armed::Outcome::Armed));
    touch(c, clock, QStringLiteral("12.210mΩ"));
    DurableCsvWriter::waitForDisk();
    QCOMPARE(listedTimes, (QStringList{"2026-12-16T09:00:03.000Z", "2026-12-16T09:00:03.000Z"}));
    results::File read;
    results::Problem problem;
    QVERIFY2(results::readFile(c.results().filePath(), read, problem, [](const char *s) { return QString::fromUtf8(s); }),
             qPrintable(problem.message));
    QCOMPARE(read.rows.size(), 2);
    QCOMPARE(read.rows.at(1).dut, QStringLiteral("C-2"));
    // Compared as instants in milliseconds, not as text, so the way the file writes the UTC offset
    // doesn't matter.
    QCOMPARE(QDateTime::fromString(read.rows.at(1).time, Qt::ISODateWithMs).toMSecsSinceEpoch(),
             QDateTime::fromString(read.rows.at(0).time, Qt::ISODateWithMs).toMSecsSinceEpoch());
}

// Starts a QCoreApplication only; a controller that came to create a widget would abort here.
QTEST_GUILESS_MAIN(TestInspectionController)
#include "tst_inspectioncontroller.moc"
