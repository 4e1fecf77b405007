// The session log's CSV lines and the durable file writer shared with the
// command-line logger: exact lines for the readings the instrument shows, RFC 4180
// quoting, local time with its offset, and files that are never replaced, never left
// with part of a line, and never leak a descriptor.

#include "export/csvformat.h"
#include "export/durablecsvwriter.h"
#include "fulldisk.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>


namespace {

using testsupport::fileBytes;

// Makes the process's local time the POSIX zone `tz` (no zone database needed) for as
// long as it lives.
class LocalZone
{
public:
    // Both members are read before the body overwrites TZ. They are initialised in the order they
    // are declared, so the saved value is the one from before this object existed.
    explicit LocalZone(const QByteArray &tz) : previous(qgetenv("TZ")), hadPrevious(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        // The C library keeps the zone it last parsed, and localtime_r() need not look at TZ
        // again. Without this call a conversion could still use the former zone.
        tzset();
    }
    // Puts TZ back and has the C library reread it, so tests that run later in the same process
    // see the zone they would have had. Guards that overlap must end in reverse order of creation,
    // as locals in nested scopes do.
    ~LocalZone()
    {
        if (hadPrevious)
            qputenv("TZ", previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray previous;
    // qgetenv() gives an empty array both for an unset TZ and for one set to nothing. The two mean
    // different things to the C library, so this flag decides between restoring the value and
    // removing the variable.
    bool hadPrevious;
};

// Counts this process's open descriptors as entries of Linux's /proc/self/fd. QDir::System is
// needed because links to pipes, sockets and the like would otherwise be left out. Reading the
// folder takes a descriptor itself, so the number is meant for comparing two calls, not for use
// alone.
int openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

const QString MilliOhm = QStringLiteral("m\u03a9");

} // namespace

// Qt Test runs these slots in one process. A slot ending in _data fills a table, and the slot it
// is named after runs once per row. The time zone, the file size limit and the descriptors belong
// to the whole process, so a test that changes one has to put it back before it ends.
class TestCsvLog : public QObject
{
    Q_OBJECT
private slots:
    void liveLines_data();
    void liveLines();
    void storedLines_data();
    void storedLines();
    void fieldsQuotedAsRfc4180_data();
    void fieldsQuotedAsRfc4180();
    void timestampCarriesOffset_data();
    void timestampCarriesOffset();
    void headersAndFileName();

    void writesHeaderAndLines();
    void neverReplacesAFile();
    void folderThatCannotBeMade_data();
    void folderThatCannotBeMade();
    void fullDiskLeavesOnlyWholeLines();
    void appendWithoutFileFails();
    void createFileNeverReplaces();
    void appendToAFile_data();
    void appendToAFile();
    void longestLine_data();
    void longestLine();
    void closedFilesReleaseTheirDescriptors();
};

void TestCsvLog::liveLines_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QByteArray>("line");

    // The stamp for 10:15:02.123 local time in the zone liveLines() sets. POSIX zones count hours
    // west of Greenwich as positive, so CST-8 lies east and is written +08:00.
    const QByteArray time = "2026-12-16T10:15:02.123+08:00";
    QTest::newRow("milliohms, automatic") << 1 << true << QStringLiteral("10m\u03a9") << QStringLiteral("12.345m\u03a9")
                                          << "1," + time + ",auto,10m\xce\xa9,12.345m\xce\xa9,0.012345\n";
    // The expected bytes are UTF-8: ce bc is the Greek small mu and ce a9 the capital omega. The
    // ohms column is plain decimal without a prefix: 123.4 micro-ohms is 123.4 / 1000000 =
    // 0.0001234.
    QTest::newRow("microohms, manual") << 2 << false << QStringLiteral("100\u03bc\u03a9")
                                       << QStringLiteral("123.4\u03bc\u03a9")
                                       << "2," + time + ",manual,100\xce\xbc\xce\xa9,123.4\xce\xbc\xce\xa9,0.0001234\n";
    QTest::newRow("ohms") << 3 << true << QStringLiteral("10\u03a9") << QStringLiteral("1.552\u03a9")
                          << "3," + time + ",auto,10\xce\xa9,1.552\xce\xa9,1.552\n";
    QTest::newRow("kiloohms to a whole number") << 40 << true << QStringLiteral("100k\u03a9")
                                                << QStringLiteral("10.00k\u03a9")
                                                << "40," + time + ",auto,100k\xce\xa9,10.00k\xce\xa9,10000\n";
    // OL has no value, yet the comma before the ohms column stays, so the line still has the six
    // fields of the header.
    QTest::newRow("overload: no ohms") << 172800 << false << QStringLiteral("1m\u03a9") << QStringLiteral("OL")
                                       << "172800," + time + ",manual,1m\xce\xa9,OL,\n";
    // The reading is kept as it was shown even though it does not parse as a resistance. The empty
    // range gives two commas in a row.
    QTest::newRow("a text that is no reading: no ohms") << 5 << true << QString() << QStringLiteral("12.3 mV")
                                                        << "5," + time + ",auto,,12.3 mV,\n";
}

void TestCsvLog::liveLines()
{
    QFETCH(int, number);
    QFETCH(bool, automatic);
    QFETCH(QString, range);
    QFETCH(QString, reading);
    QFETCH(QByteArray, line);

    // The zone has to be in force before the QDateTime below is built, because a Qt::LocalTime
    // value is tied to an instant through the zone of that moment.
    LocalZone zone("CST-8");
    const QDateTime time(QDate(2026, 12, 16), QTime(10, 15, 2, 123), Qt::LocalTime);
    QCOMPARE(liveCsvLine(number, time, automatic, range, reading, protocol::parseShownValue(reading)), line);
}

void TestCsvLog::storedLines_data()
{
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QByteArray>("line");

    // 0.512 / 1000 = 0.000512, written out in full with no exponent.
    QTest::newRow("milliohms") << QStringLiteral("0.512m\u03a9") << QByteArray("7,0.512m\xce\xa9,0.000512\n");
    QTest::newRow("kiloohms") << QStringLiteral("1.5k\u03a9") << QByteArray("7,1.5k\xce\xa9,1500\n");
    QTest::newRow("overload") << QStringLiteral("OL") << QByteArray("7,OL,\n");
}

void TestCsvLog::storedLines()
{
    QFETCH(QString, reading);
    QFETCH(QByteArray, line);
    QCOMPARE(storedCsvLine(7, reading, protocol::parseShownValue(reading)), line);
}

void TestCsvLog::fieldsQuotedAsRfc4180_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");

    QTest::newRow("plain") << QStringLiteral("10m\u03a9") << QByteArray("10m\xce\xa9");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("comma") << QStringLiteral("1,5") << QByteArray("\"1,5\"");
    QTest::newRow("quote doubled") << QStringLiteral("a\"b") << QByteArray("\"a\"\"b\"");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QByteArray("\"a\nb\"");
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << QByteArray("\"a\rb\"");
    // RFC 4180 counts spaces as part of a field, so they need no quotes and must not be trimmed.
    // What forces quoting in this table is a comma, a quote, a line feed or a carriage return.
    QTest::newRow("spaces kept, not quoted") << QStringLiteral(" a ") << QByteArray(" a ");
}

void TestCsvLog::fieldsQuotedAsRfc4180()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    QCOMPARE(csvField(text), field);
    // And a reader gets the text back from the line, beside another field.
    const testsupport::Csv csv = testsupport::parseCsv("1," + field + '\n');
    QVERIFY2(csv.wellFormed(), qPrintable(csv.error));
    // The parsed result must be one row of two fields. A line break inside the quotes that was
    // taken for the end of the record would show up here as a second row.
    QCOMPARE(csv.rows, (QList<QStringList>{{QStringLiteral("1"), text}}));
    // Inside a whole line too.
    QCOMPARE(storedCsvLine(1, text, protocol::ShownValue()), "1," + field + ",\n");
}

void TestCsvLog::timestampCarriesOffset_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");

    QTest::newRow("east, whole hours") << QByteArray("CST-8")
                                       << QDateTime(QDate(2026, 12, 16), QTime(10, 15, 2, 123), Qt::LocalTime)
                                       << "2026-12-16T10:15:02.123+08:00";
    QTest::newRow("UTC, milliseconds padded") << QByteArray("UTC0")
                                              << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 7), Qt::LocalTime)
                                              << "2026-01-02T03:04:05.007+00:00";
    // The offset's sign is the reverse of the one in the POSIX string: NST+3:30 is three and a
    // half hours behind UTC and is written -03:30.
    QTest::newRow("west, half hours") << QByteArray("NST+3:30")
                                      << QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59, 999), Qt::LocalTime)
                                      << "2026-12-16T23:59:59.999-03:30";
    // One hour ahead of UTC, with summer time from the last Sunday in March to the last Sunday in
    // October. The two rows that use it differ just by date, so they show that the offset is taken
    // for the day being written: +02:00 in July, +01:00 in December.
    const QByteArray central = "CET-1CEST,M3.5.0,M10.5.0/3";
    QTest::newRow("summer time") << central << QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::LocalTime)
                                 << "2026-07-01T12:00:00.000+02:00";
    QTest::newRow("winter time") << central << QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::LocalTime)
                                 << "2026-12-01T12:00:00.000+01:00";
    QTest::newRow("a UTC time shown in local time") << QByteArray("CST-8")
                                                    << QDateTime(QDate(2026, 12, 16), QTime(2, 15, 2, 123), Qt::UTC)
                                                    << "2026-12-16T10:15:02.123+08:00";
    QTest::newRow("invalid: empty") << QByteArray("UTC0") << QDateTime() << QString();
}

void TestCsvLog::timestampCarriesOffset()
{
    QFETCH(QByteArray, tz);
    QFETCH(QDateTime, time);
    QFETCH(QString, text);

    LocalZone zone(tz);
    // The time was made under the test's own zone: carry its wall-clock reading over.
    const QDateTime inZone = time.timeSpec() == Qt::LocalTime ? QDateTime(time.date(), time.time(), Qt::LocalTime)
                                                              : time;
    // The invalid row passes through the rebuild above as well. A default QDateTime reports
    // Qt::LocalTime, and its null date and time make another invalid one, so csvTimestamp() still
    // gets invalid input and must return an empty text.
    QCOMPARE(csvTimestamp(inZone), text);
}

void TestCsvLog::headersAndFileName()
{
    QCOMPARE(liveCsvHeader(), QByteArray("number,time,mode,range,reading,ohms\n"));
    QCOMPARE(storedCsvHeader(), QByteArray("number,reading,ohms\n"));
    LocalZone zone("CST-8");
    // Milliseconds are cut off, not rounded: 09:05:02.999 gives 090502, not 090503.
    QCOMPARE(csvFileBaseName(QStringLiteral("live"), QDateTime(QDate(2026, 12, 16), QTime(9, 5, 2, 999), Qt::LocalTime)),
             QStringLiteral("live_20261216_090502"));
    // The name uses local time even for a time given in UTC: 01:00 UTC is 09:00 in this zone.
    QCOMPARE(csvFileBaseName(QStringLiteral("stored"), QDateTime(QDate(2026, 12, 16), QTime(1, 0), Qt::UTC)),
             QStringLiteral("stored_20261216_090000"));
}

// --- The writer ------------------------------------------------------------------

void TestCsvLog::writesHeaderAndLines()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("a/b/sessions")); // made with its parents
    DurableCsvWriter writer;
    QVERIFY2(writer.create(folder, QStringLiteral("live_20261216_101502"), liveCsvHeader()),
             qPrintable(writer.errorString()));
    QVERIFY(writer.isOpen());
    QCOMPARE(writer.filePath(), folder + QStringLiteral("/live_20261216_101502.csv"));
    // Every line is in the file as soon as appendLine returns: nothing is held back.
    QCOMPARE(fileBytes(writer.filePath()), liveCsvHeader());
    QVERIFY(writer.appendLine("1,a\n"));
    QCOMPARE(fileBytes(writer.filePath()), liveCsvHeader() + "1,a\n");
    // One call may carry several whole lines.
    QVERIFY(writer.appendLine("2,b\n3,c\n"));
    QCOMPARE(fileBytes(writer.filePath()), liveCsvHeader() + "1,a\n2,b\n3,c\n");
    writer.close();
    QVERIFY(!writer.isOpen());
    // Contents are compared again once the disk work is done, to show that closing and syncing
    // change nothing in the file.
    DurableCsvWriter::waitForDisk();
    QCOMPARE(fileBytes(folder + QStringLiteral("/live_20261216_101502.csv")), liveCsvHeader() + "1,a\n2,b\n3,c\n");
}

void TestCsvLog::neverReplacesAFile()
{
    QTemporaryDir dir;
    // With the plain name and -2 both taken, the writer has to go on to -3. Each file holds its
    // own name as its content, so the checks at the end would notice if either had been
    // overwritten or swapped.
    for (const char *taken : {"live_1.csv", "live_1-2.csv"}) {
        QFile file(dir.filePath(QString::fromLatin1(taken)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(taken);
    }
    DurableCsvWriter writer;
    QVERIFY(writer.create(dir.path(), QStringLiteral("live_1"), "h\n"));
    QCOMPARE(writer.filePath(), dir.filePath(QStringLiteral("live_1-3.csv")));
    // Creating again closes the first file and takes the next free name.
    QVERIFY(writer.create(dir.path(), QStringLiteral("live_1"), "h\n"));
    QCOMPARE(writer.filePath(), dir.filePath(QStringLiteral("live_1-4.csv")));
    writer.close();
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("live_1.csv"))), QByteArray("live_1.csv"));
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("live_1-2.csv"))), QByteArray("live_1-2.csv"));
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("live_1-3.csv"))), QByteArray("h\n"));
}

void TestCsvLog::folderThatCannotBeMade_data()
{
    QTest::addColumn<QString>("folder"); // below the test folder, which holds a file "plain"

    // A file where the folder should be stops root as well as anyone (unlike modes).
    QTest::newRow("the folder is a file") << "plain";
    QTest::newRow("a parent is a file") << "plain/sessions";
}

void TestCsvLog::folderThatCannotBeMade()
{
    QFETCH(QString, folder);

    QTemporaryDir dir;
    {
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    DurableCsvWriter writer;
    QVERIFY(!writer.create(dir.filePath(folder), QStringLiteral("live_1"), "h\n"));
    QVERIFY(!writer.isOpen());
    QVERIFY(!writer.errorString().isEmpty());
    // A failed create() leaves the writer without a file, so a caller that ignores the failure
    // gets false from appendLine() too.
    QVERIFY(!writer.appendLine("1\n"));
    // Nothing else may be left behind by the failed attempt, neither a folder nor a file under
    // another name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"plain"});
}

// The kernel takes part of a line when the file reaches the size the process may
// write (RLIMIT_FSIZE; binding for root too), as it does on a full disk.
void TestCsvLog::fullDiskLeavesOnlyWholeLines()
{
    QTemporaryDir dir;
    DurableCsvWriter writer;
    QVERIFY(writer.create(dir.path(), QStringLiteral("live_1"), "header\n"));
    QVERIFY(writer.appendLine("1,first\n"));
    const QByteArray whole = "header\n1,first\n";

    testsupport::FullDisk disk;
    // The limit is on the file's total size. The two lines so far take 7 + 8 = 15 bytes, so the
    // limit is 19, and of the 9 bytes of "2,second\n" the kernel accepts four.
    QVERIFY(disk.limitTo(rlim_t(whole.size() + 4))); // room for "2,se" only
    const bool appended = writer.appendLine("2,second\n");
    const bool stillOpen = writer.isOpen();
    // QVERIFY leaves the function when it fails, so the two results are kept in variables and
    // checked after the limit has been lifted.
    QVERIFY(disk.restore());

    QVERIFY(!appended);
    QVERIFY(!stillOpen);
    // The reason is the kernel's (the limit, not a guessed full disk).
    QVERIFY2(writer.errorString().endsWith(QLatin1String("live_1.csv: File too large")), qPrintable(writer.errorString()));
    QCOMPARE(writer.errorNumber(), EFBIG);
    // The four bytes that did get in must be gone again: the writer has to cut the file back to
    // the end of the last whole line.
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("live_1.csv"))), whole);
    // There is room again by now, but the failure closed the file. A later line is refused, so the
    // file cannot go on with a gap where the second line was lost.
    QVERIFY(!writer.appendLine("3,third\n"));
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("live_1.csv"))), whole);
}

void TestCsvLog::appendWithoutFileFails()
{
    DurableCsvWriter writer;
    QVERIFY(!writer.isOpen());
    QVERIFY(writer.filePath().isEmpty());
    QVERIFY(!writer.appendLine("1\n"));
    QVERIFY(!writer.errorString().isEmpty());
}

// A file named by the user: made new, never replaced, whatever it holds.
void TestCsvLog::createFileNeverReplaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mine.csv"));
    DurableCsvWriter writer;
    QVERIFY2(writer.createFile(path, "h\n"), qPrintable(writer.errorString()));
    QVERIFY(writer.appendLine("1,a\n"));
    QVERIFY(writer.finish());
    QCOMPARE(fileBytes(path), QByteArray("h\n1,a\n"));

    // The file is refused even when it already holds exactly what would be written, and also when
    // it is empty.
    for (const QByteArray &earlier : {QByteArray("h\n1,a\n"), QByteArray()}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
        file.close();
        QVERIFY(!writer.createFile(path, "h\n"));
        QVERIFY(writer.alreadyExists());
        QVERIFY(!writer.isOpen());
        QCOMPARE(writer.errorString(), path + QStringLiteral(" already exists"));
        QCOMPARE(fileBytes(path), earlier);
    }
    // Unlike create(), createFile() does not move on to a numbered name when the one it was given
    // is taken.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"mine.csv"});
}

// append(): our header first and whole lines only, or the file is left alone.
void TestCsvLog::appendToAFile_data()
{
    QTest::addColumn<QByteArray>("before"); // "-": no file
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("lastLine");
    QTest::addColumn<QString>("why");

    QTest::newRow("rows") << QByteArray("n,v\n1,a\n12,b\n") << true << QByteArray("12,b") << QString();
    // With no rows yet, lastLine() returns the header itself, so a caller that continues from the
    // last row has to tell the two apart.
    QTest::newRow("the header only") << QByteArray("n,v\n") << true << QByteArray("n,v") << QString();
    QTest::newRow("no file") << QByteArray("-") << true << QByteArray() << QString();
    QTest::newRow("an empty file") << QByteArray() << true << QByteArray() << QString();
    QTest::newRow("another header") << QByteArray("n,w\n1,a\n") << false << QByteArray()
                                    << "does not start with the header n,v";
    QTest::newRow("shorter than the header") << QByteArray("n,") << false << QByteArray()
                                             << "does not start with the header n,v";
    QTest::newRow("a cut-off last row") << QByteArray("n,v\n1,a\n2,") << false << QByteArray()
                                        << "does not end with a whole line";
    // The last line is 70001 bytes with its line feed, more than the 65536 that append() can look
    // back over, so it is refused although the file is whole.
    QTest::newRow("a last line of 70000 bytes") << "n,v\n" + QByteArray(70000, 'x') + '\n' << false << QByteArray()
                                                << "last line";
}

void TestCsvLog::appendToAFile()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, lastLine);
    QFETCH(QString, why);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    if (before != "-") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    DurableCsvWriter writer;
    QCOMPARE(writer.append(path, "n,v\n"), accepted);
    if (!accepted) {
        QVERIFY2(writer.errorString().contains(why), qPrintable(writer.errorString()));
        QVERIFY(!writer.isOpen());
        QCOMPARE(fileBytes(path), before);
        return;
    }
    QCOMPARE(writer.lastLine(), lastLine);
    QVERIFY(writer.appendLine("99,z\n"));
    QVERIFY(writer.finish());
    // A missing or empty file gets the header first. One that already has it must not get it
    // twice.
    const QByteArray kept = before == "-" || before.isEmpty() ? QByteArray("n,v\n") : before;
    QCOMPARE(fileBytes(path), kept + "99,z\n");
}

// appendLine(): a line append() could not find again as the file's last line (64 KiB,
// '\n' included) is not written, and the lines before it are kept; one of 64 KiB is.
void TestCsvLog::longestLine_data()
{
    QTest::addColumn<int>("bytes"); // of the line, '\n' included
    QTest::addColumn<bool>("written");
    QTest::newRow("65536 bytes") << 65536 << true;
    QTest::newRow("65537 bytes") << 65537 << false;
}

void TestCsvLog::longestLine()
{
    QFETCH(int, bytes);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    DurableCsvWriter writer;
    QVERIFY(writer.createFile(path, "n,v\n"));
    QVERIFY(writer.appendLine("1,a\n"));
    // "2," and the line feed take 3 bytes, so the line is exactly `bytes` long: 65533 x's for the
    // 65536 row.
    const QByteArray line = "2," + QByteArray(bytes - 3, 'x') + '\n';
    // The limit holds for a line, not for a call: with "3,b\n" in front, the accepted call carries
    // 65540 bytes. When the long line is refused, the short one before it in the same call is not
    // written either.
    QCOMPARE(writer.appendLine("3,b\n" + line), written);
    if (!written) {
        QVERIFY2(writer.errorString().contains(QStringLiteral("a line of 65537 bytes")), qPrintable(writer.errorString()));
        QVERIFY(!writer.isOpen()); // closed by the failure
        QCOMPARE(fileBytes(path), QByteArray("n,v\n1,a\n"));
        return;
    }
    QVERIFY(writer.finish());
    // The next run continues after it.
    DurableCsvWriter next;
    QVERIFY2(next.append(path, "n,v\n"), qPrintable(next.errorString()));
    // lastLine() comes without its line feed, hence the chopped byte.
    QCOMPARE(next.lastLine(), line.chopped(1));
    QVERIFY(next.finish());
}

void TestCsvLog::closedFilesReleaseTheirDescriptors()
{
    QTemporaryDir dir;
    // Files closed by earlier tests may still be waiting for the disk with their descriptors open.
    // Counted here and released later, they would make the two counts differ.
    DurableCsvWriter::waitForDisk();
    const int before = openDescriptors();
    {
        DurableCsvWriter writer;
        for (int i = 0; i < 50; ++i) {
            // Each create() closes the file of the round before, so 49 files are closed this way
            // and the fiftieth by the destructor. The base name stays the same, so every round has
            // to find a new numbered name.
            QVERIFY(writer.create(dir.path(), QStringLiteral("f"), "h\n"));
            QVERIFY(writer.appendLine("1\n"));
        }
    } // the last one closed by the destructor
    DurableCsvWriter::waitForDisk();
    QCOMPARE(openDescriptors(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 50);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCsvLog)
#include "tst_csvlog.moc"
