// Table texts turned into exact ohms: the decimal shift must never pick up binary
// noise, and anything that is not a shown reading must be refused.

#include "device/shownvalue.h"

#include <QtTest>

#include <cmath>

// Feeds texts to parseShownValue and checks the two forms drawn from its result, the plain decimal
// text of ohmsText and the double of ohmsValue. A result is either a number, an overload (valid
// but without a number) or not valid; the last two give an empty text and NaN. The final test also
// enters through shownValue, which takes the digits and a unit code.
class TestShownValue : public QObject
{
    Q_OBJECT
private slots:
    void exactOhms_data();
    void exactOhms();
    void refused_data();
    void refused();
    void fromDecoderParts();
};

void TestShownValue::exactOhms_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("ohms");
    QTest::addColumn<double>("value");
    QTest::newRow("milli") << QStringLiteral("12.345m\u03a9") << "0.012345" << 0.012345;
    QTest::newRow("micro") << QStringLiteral("123.4\u03bc\u03a9") << "0.0001234" << 0.0001234;
    QTest::newRow("ohm") << QStringLiteral("1.552\u03a9") << "1.552" << 1.552;
    QTest::newRow("kilo trailing zeros") << QStringLiteral("10.00k\u03a9") << "10000" << 10000.0;
    QTest::newRow("kilo fraction") << QStringLiteral("1.5k\u03a9") << "1500" << 1500.0;
    QTest::newRow("kilo three decimals") << QStringLiteral("65.535k\u03a9") << "65535" << 65535.0;
    QTest::newRow("zero") << QStringLiteral("0.000m\u03a9") << "0" << 0.0;
    // The three decimals and the six places of micro add up to nine, and the text stays a plain
    // decimal without an exponent.
    QTest::newRow("smallest micro") << QStringLiteral("0.001\u03bc\u03a9") << "0.000000001" << 1e-9;
    QTest::newRow("no point") << QStringLiteral("7\u03a9") << "7" << 7.0;
    QTest::newRow("leading zeros kept out") << QStringLiteral("00.50\u03a9") << "0.5" << 0.5;
    // Kilo moves the point three places and uses up three of the four decimals, so 0.0005 becomes
    // 0.5 and not a whole number.
    QTest::newRow("kilo to whole with fraction left") << QStringLiteral("0.0005k\u03a9") << "0.5" << 0.5;
}

void TestShownValue::exactOhms()
{
    QFETCH(QString, shown);
    QFETCH(QString, ohms);
    QFETCH(double, value);
    const protocol::ShownValue parsed = protocol::parseShownValue(shown);
    QVERIFY(parsed.valid);
    QVERIFY(!parsed.overload);
    QCOMPARE(protocol::ohmsText(parsed), ohms);
    // The nearest double to the exact decimal: bit for bit what the compiler makes of
    // the literal.
    QCOMPARE(protocol::ohmsValue(parsed), value);
}

void TestShownValue::refused_data()
{
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QString();
    QTest::newRow("no unit") << QStringLiteral("12.345");
    QTest::newRow("unit only") << QStringLiteral("m\u03a9");
    QTest::newRow("latin omega look-alike") << QStringLiteral("12.3mO");
    // Looks like the accepted U+03A9 but is another code point, so no unit is recognised; the
    // micro sign in the next row differs from the accepted U+03BC in the same way.
    QTest::newRow("ohm sign U+2126") << QStringLiteral("12.3m\u2126");
    QTest::newRow("micro sign U+00B5") << QStringLiteral("12.3\u00b5\u03a9");
    QTest::newRow("two points") << QStringLiteral("1.2.3\u03a9");
    QTest::newRow("sign") << QStringLiteral("-1.2\u03a9");
    QTest::newRow("space before unit") << QStringLiteral("1.2 \u03a9");
    QTest::newRow("lower-case ol") << QStringLiteral("ol");
}

void TestShownValue::refused()
{
    QFETCH(QString, shown);
    const protocol::ShownValue parsed = protocol::parseShownValue(shown);
    QVERIFY(!parsed.valid);
    QVERIFY(protocol::ohmsText(parsed).isEmpty());
    QVERIFY(std::isnan(protocol::ohmsValue(parsed)));
}

void TestShownValue::fromDecoderParts()
{
    const protocol::ShownValue overload = protocol::parseShownValue(QStringLiteral("OL"));
    // An overload is a shown reading, so it is valid, yet it has no ohms to give.
    QVERIFY(overload.valid && overload.overload);
    QVERIFY(protocol::ohmsText(overload).isEmpty());
    QVERIFY(std::isnan(protocol::ohmsValue(overload)));

    // Code 1 is milliohm, so 12.35 moves three places to 0.01235; code 2 is ohm and leaves 123.5
    // as it is.
    QCOMPARE(protocol::ohmsText(protocol::shownValue(QStringLiteral("12.35"), 1)), QStringLiteral("0.01235"));
    QCOMPARE(protocol::ohmsText(protocol::shownValue(QStringLiteral("123.5"), 2)), QStringLiteral("123.5"));
    // Unit codes without a unit make no value.
    for (int code : {3, 5, 15, -1})
        QVERIFY(!protocol::shownValue(QStringLiteral("1.000"), code).valid);
}

QTEST_GUILESS_MAIN(TestShownValue)
#include "tst_shownvalue.moc"
