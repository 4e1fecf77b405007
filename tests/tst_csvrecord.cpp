// The one CSV reader (base/csvrecord.h): records of RFC 4180 and the faults it refuses,
// each case read whole and again in pieces of every size from one byte up, as the
// results reader reads a file, so that a record cut anywhere by a piece comes out the
// same; and one journal record split with a carriage return or a field limit.

#include "base/csvrecord.h"

#include <QtTest>

using csv::Fault;
using csv::RecordReader;

namespace {

struct Outcome {
    QList<QStringList> records;
    QList<int> lines;
    Fault fault = Fault::None;
    int faultLine = 0;
};

// Reads `bytes` handing the reader at most `piece` new bytes at a time (0: all at once);
// the bytes of a record a piece ends in move to the front, as in the results reader.
Outcome readInPieces(const QByteArray &bytes, int piece)
{
    Outcome out;
    QByteArray buffer;
    int offered = 0;
    int line = 1;
    for (;;) {
        const int step = piece > 0 ? piece : bytes.size();
        buffer += bytes.mid(offered, step);
        offered = std::min<int>(bytes.size(), offered + step);
        const bool more = offered < bytes.size();
        RecordReader reader(buffer.constData(), buffer.size(), line, more);
        for (;;) {
            const RecordReader::Step s = reader.next();
            if (s == RecordReader::Step::Record) {
                QStringList fields;
                for (const csv::Field &f : reader.fields())
                    fields << f.text();
                out.records << fields;
                out.lines << reader.line();
                continue;
            }
            if (s == RecordReader::Step::Fault) {
                out.fault = reader.fault();
                out.faultLine = reader.faultLine();
                return out;
            }
            if (s == RecordReader::Step::End && !more)
                return out;
            break; // More, or End of a piece
        }
        buffer.remove(0, int(reader.start()));
        line = reader.line();
    }
}

} // namespace

class TestCsvRecord : public QObject
{
    Q_OBJECT

private slots:
    void records_data();
    void records();
    void journalRecord();
};

void TestCsvRecord::records_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("expected");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("faultLine");

    using L = QList<QStringList>;
    QTest::newRow("plain and empty fields")
            << QByteArray("a,b,\n,,\n") << L{{"a", "b", ""}, {"", "", ""}} << QList<int>{1, 2} << int(Fault::None) << 0;
    QTest::newRow("quoted comma, doubled quote, line feed inside")
            << QByteArray("\"x,y\",\"say \"\"hi\"\"\"\n\"two\nlines\",z\nlast\n")
            << L{{"x,y", "say \"hi\""}, {"two\nlines", "z"}, {"last"}} << QList<int>{1, 2, 4} << int(Fault::None) << 0;
    QTest::newRow("empty quoted field, quote pair at a piece edge")
            << QByteArray("\"\",\"\"\"\"\n") << L{{"", "\""}} << QList<int>{1} << int(Fault::None) << 0;
    QTest::newRow("UTF-8 passes as bytes") << QByteArray("12.345mΩ,—\n") << L{{"12.345mΩ", "—"}} << QList<int>{1}
                                           << int(Fault::None) << 0;
    QTest::newRow("no bytes") << QByteArray() << L{} << QList<int>{} << int(Fault::None) << 0;
    // Faults, at the line they are on.
    QTest::newRow("last record without its line end")
            << QByteArray("a\nb") << L{{"a"}} << QList<int>{1} << int(Fault::NoLineEnd) << 2;
    QTest::newRow("quote never closed: the record's first line")
            << QByteArray("a\n\"b\nc\nd\n") << L{{"a"}} << QList<int>{1} << int(Fault::UnclosedQuote) << 2;
    QTest::newRow("text after the closing quote, on the line it is on")
            << QByteArray("\"a\nb\"c,d\n") << L{} << QList<int>{} << int(Fault::TextAfterQuote) << 2;
    QTest::newRow("quote inside a plain field") << QByteArray("ok\na\"b\n") << L{{"ok"}} << QList<int>{1}
                                                << int(Fault::StrayCharacter) << 2;
    QTest::newRow("carriage return line end refused") << QByteArray("a,b\r\n") << L{} << QList<int>{}
                                                      << int(Fault::StrayCharacter) << 1;
    QTest::newRow("carriage return after a quoted field refused")
            << QByteArray("\"a\"\r\n") << L{} << QList<int>{} << int(Fault::TextAfterQuote) << 1;
}

void TestCsvRecord::records()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, expected);
    QFETCH(QList<int>, lines);
    QFETCH(int, fault);
    QFETCH(int, faultLine);
    for (int piece = 0; piece <= bytes.size(); ++piece) {
        const Outcome out = readInPieces(bytes, piece);
        const QByteArray at = "in pieces of " + QByteArray::number(piece);
        QVERIFY2(out.records == expected, at.constData());
        QVERIFY2(out.lines == lines, at.constData());
        QVERIFY2(int(out.fault) == fault, at.constData());
        QVERIFY2(out.faultLine == faultLine, at.constData());
    }
}

void TestCsvRecord::journalRecord()
{
    QStringList fields;
    // A journal line as a spreadsheet saves it: "\r\n" taken, quotes undone.
    QVERIFY(csv::splitCsvRecord("7,\"a,b\",\"\"\"q\"\"\"\r\n", fields, 64));
    QCOMPARE(fields, (QStringList{"7", "a,b", "\"q\""}));
    QVERIFY(csv::splitCsvRecord("7,last", fields, 64));
    QCOMPARE(fields, (QStringList{"7", "last"}));
    // Three fields against a limit of two; a stray quote; two records in one.
    QVERIFY(!csv::splitCsvRecord("1,2,3\n", fields, 2));
    QVERIFY(csv::splitCsvRecord("1,2\n", fields, 2));
    QVERIFY(!csv::splitCsvRecord("1,a\"b\n", fields, 64));
    QVERIFY(!csv::splitCsvRecord("1\n2\n", fields, 64));
}

QTEST_APPLESS_MAIN(TestCsvRecord)
#include "tst_csvrecord.moc"
