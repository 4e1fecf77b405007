// The output report length read from a HID report descriptor: the length the link
// pads its 7-byte frames to.

#include "device/reportdescriptor.h"

#include <QByteArray>
#include <QtTest>

class TestReportDescriptor : public QObject
{
    Q_OBJECT

private slots:
    void outputWriteLength_data()
    {
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<int>("length");

        // Vendor page, 64-byte input and output reports without report IDs, as HID
        // bridge chips of this kind declare them.
        QTest::newRow("64-byte output report, unnumbered: 65")
            << QByteArray::fromHex("06 00 FF 09 01 A1 01 09 02 15 00 26 FF 00 75 08 95 40 81 02"
                                   " 09 03 15 00 26 FF 00 75 08 95 40 91 02 C0")
            << 65;
        QTest::newRow("32-byte output report: 33")
            << QByteArray::fromHex("06 00 FF 09 01 A1 01 75 08 95 20 91 02 95 40 81 02 C0") << 33;
        QTest::newRow("input report only: none")
            << QByteArray::fromHex("06 00 FF 09 01 A1 01 75 08 95 40 81 02 C0") << 0;
        // A keyboard: 5 LED bits and 3 padding bits make one output byte.
        QTest::newRow("keyboard LEDs, 5 + 3 bits: 2")
            << QByteArray::fromHex("05 01 09 06 A1 01 05 08 19 01 29 05 75 01 95 05 91 02 75 03 95 01 91 01 C0")
            << 2;
        QTest::newRow("numbered reports: the longest with its ID byte")
            << QByteArray::fromHex("06 00 FF 09 01 A1 01 85 01 75 08 95 07 91 02 85 02 75 08 95 3F 91 02 C0")
            << 64;
        QTest::newRow("two output items in one report add up")
            << QByteArray::fromHex("06 00 FF 09 01 A1 01 75 08 95 08 91 02 75 10 95 04 91 02 C0") << 17;
        QTest::newRow("push and pop restore the report size")
            << QByteArray::fromHex("A1 01 75 08 95 04 A4 75 10 95 10 B4 91 02 C0") << 5;
        QTest::newRow("4-byte item data and a long item are skipped correctly")
            << QByteArray::fromHex("A1 01 27 FF FF 00 00 FE 02 10 AA BB 75 08 95 0A 91 02 C0") << 11;
        QTest::newRow("an item running past the end: none")
            << QByteArray::fromHex("A1 01 75 08 95 40 91 02 27 FF") << 0;
        QTest::newRow("empty descriptor: none") << QByteArray() << 0;
    }

    void outputWriteLength()
    {
        QFETCH(QByteArray, descriptor);
        QFETCH(int, length);
        // An exact copy, so that AddressSanitizer sees any read past the end.
        std::vector<unsigned char> bytes(descriptor.begin(), descriptor.end());
        QCOMPARE(int(reportdescriptor::outputWriteLength(bytes.data(), bytes.size())), length);
    }

    // The length a frame is written with: the declared output report when a HID device
    // can have it at its speed, else the 7-byte frame alone.
    void frameWriteLength_data()
    {
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<double>("speed"); // Mbit/s; 0 unknown
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("capped");

        const QByteArray report64 = QByteArray::fromHex("06 00 FF 09 01 A1 01 75 08 95 40 91 02 C0");
        const QByteArray report65 = QByteArray::fromHex("06 00 FF 09 01 A1 01 75 08 95 41 91 02 C0");
        const QByteArray report1024 = QByteArray::fromHex("06 00 FF 09 01 A1 01 75 08 96 00 04 91 02 C0");
        const QByteArray report1025 = QByteArray::fromHex("06 00 FF 09 01 A1 01 75 08 96 01 04 91 02 C0");
        // 12 bytes: Report Size and Report Count of 2^32 - 1 each, one Output item:
        // (2^32 - 1)^2 bits, about 2.3e18 bytes.
        const QByteArray huge = QByteArray::fromHex("77 FF FF FF FF 97 FF FF FF FF 91 02");
        // Two such items in one report: the bit count must not wrap round to a small one.
        const QByteArray wraps = QByteArray::fromHex("77 FF FF FF FF 97 FF FF FF FF 91 02 91 02 91 02 91 02"
                                                     " 91 02 91 02 91 02 91 02 91 02");

        QTest::newRow("64-byte report at full speed: 65") << report64 << 12.0 << 65 << false;
        QTest::newRow("65-byte report at full speed: 7") << report65 << 12.0 << 7 << true;
        QTest::newRow("65-byte report at high speed: 66") << report65 << 480.0 << 66 << false;
        QTest::newRow("1024-byte report, speed unknown: 1025") << report1024 << 0.0 << 1025 << false;
        QTest::newRow("1025-byte report at high speed: 7") << report1025 << 480.0 << 7 << true;
        QTest::newRow("2.3e18 bytes claimed in 12 bytes: 7") << huge << 480.0 << 7 << true;
        QTest::newRow("claims that would wrap round: 7") << wraps << 0.0 << 7 << true;
        QTest::newRow("no output report: 7") << QByteArray::fromHex("A1 01 75 08 95 40 81 02 C0") << 12.0 << 7
                                             << false;
        QTest::newRow("a report shorter than the frame: 7")
                << QByteArray::fromHex("A1 01 75 08 95 03 91 02 C0") << 12.0 << 7 << false;
    }

    void frameWriteLength()
    {
        QFETCH(QByteArray, descriptor);
        QFETCH(double, speed);
        QFETCH(int, length);
        QFETCH(bool, capped);
        std::vector<unsigned char> bytes(descriptor.begin(), descriptor.end());
        bool wasCapped = !capped;
        QCOMPARE(int(reportdescriptor::frameWriteLength(bytes.data(), bytes.size(), speed, 7, &wasCapped)), length);
        QCOMPARE(wasCapped, capped);
    }

    // Only hidraw nodes are looked up, and a missing one gives nothing.
    void readNodeDescriptor()
    {
        QCOMPARE(reportdescriptor::readNodeDescriptor("/dev/hidraw999999"), std::string());
        QCOMPARE(reportdescriptor::readNodeDescriptor("/dev/../etc/passwd"), std::string());
        QCOMPARE(reportdescriptor::readNodeDescriptor("/dev/hidraw..x"), std::string());
        QCOMPARE(reportdescriptor::readNodeUsbSpeed("/dev/hidraw999999"), 0.0);
        QCOMPARE(reportdescriptor::readNodeUsbSpeed("/dev/../etc/passwd"), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestReportDescriptor)
#include "tst_reportdescriptor.moc"
