// Publishing to an MQTT broker: the URL and the messages as pure functions, then the
// logger (its simulated build) and the publisher against a real broker (Debian's
// mosquitto on a free loopback port) with a subscriber that keeps a persistent session:
// every row arrives with its fields, a broker restart loses nothing, rows held only in
// the file are read back from it, the last will marks a killed logger offline, a broker
// that never answers does not slow sampling, and refusals say why.

#include "publish/journalfile.h"
#include "publish/mqttpublisher.h"
#include "base/csvrecord.h"
#include "publish/publishmessage.h"
#include "publish/publishurl.h"
#include "mqttbroker.h"
#include "spcfixture.h"
#include "testsupport.h"
#include "version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace mqtttest;

const QString SimulatedCli = QStringLiteral(OHM_CLI_DIR "/micro-ohm-meter-cli-simulated");
const QByteArray LiveHeader = "number,time,mode,range,reading,ohms\n";

// The simulated logger running `command` in `scenario`, `password` in the variable when
// not null.
void startCommand(QProcess &process, const QString &command, const QByteArray &scenario,
                  const QStringList &arguments, const QByteArray &password = QByteArray())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OHM_SIM_SCENARIO"), QString::fromUtf8(scenario));
    env.remove(QString::fromLatin1(PasswordVariable));
    if (!password.isNull())
        env.insert(QString::fromLatin1(PasswordVariable), QString::fromUtf8(password));
    process.setProcessEnvironment(env);
    process.start(SimulatedCli, QStringList{command} + arguments);
    process.waitForStarted();
}

// `log` with fast simulated timeouts.
void startLogger(QProcess &process, const QStringList &arguments, const QByteArray &password = QByteArray())
{
    startCommand(process, QStringLiteral("log"), "time-scale=0.05", arguments, password);
}

bool finishedCleanly(QProcess &process, int ms = 60000)
{
    if (!process.waitForFinished(ms)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The data lines of a CSV file, split into fields (our rows have no quoted commas).
QList<QStringList> csvRows(const QString &path)
{
    QFile file(path);
    QList<QStringList> rows;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    file.readLine(); // header
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            rows << QString::fromUtf8(line.chopped(1)).split(QLatin1Char(','));
    }
    return rows;
}

// The last status message the subscriber has seen; empty before the first.
QByteArray lastStatus(Subscription &subscriber)
{
    const QList<Subscription::Message> status = subscriber.of(QStringLiteral("status"));
    return status.isEmpty() ? QByteArray() : status.last().payload;
}

QList<int> oneTo(int n)
{
    QList<int> numbers;
    for (int i = 1; i <= n; ++i)
        numbers << i;
    return numbers;
}

// A throwaway certificate authority and a broker certificate for 127.0.0.1 signed by
// it, made with openssl in `dir`: ca.crt, server.crt, server.key (and other-ca.crt, an
// authority that signed nothing here).
bool makeCertificates(const QString &dir)
{
    const auto openssl = [&](const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(dir);
        process.start(QStringLiteral("openssl"), arguments);
        return process.waitForFinished(30000) && process.exitCode() == 0;
    };
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QFile ext(dir + QStringLiteral("/ext.cnf"));
    ext.open(QIODevice::WriteOnly);
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                   + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                 QStringLiteral("ca.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                                 QStringLiteral("-subj"), QStringLiteral("/CN=Bench test CA")})
            && openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                       + QStringList{QStringLiteral("-keyout"), QStringLiteral("other-ca.key"), QStringLiteral("-out"),
                                     QStringLiteral("other-ca.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                                     QStringLiteral("-subj"), QStringLiteral("/CN=Some other CA")})
            && openssl(QStringList{QStringLiteral("req")} + ec
                       + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                     QStringLiteral("server.csr"), QStringLiteral("-subj"),
                                     QStringLiteral("/CN=localhost")})
            && openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                        QStringLiteral("-CA"), QStringLiteral("ca.crt"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                        QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.crt"),
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("ext.cnf")});
}

} // namespace

class TestPublish : public QObject
{
    Q_OBJECT

private slots:
    void urls_data();
    void urls();
    void messages_data();
    void messages();
    void passwordInClear_data();
    void passwordInClear();
    void usageErrors_data();
    void usageErrors();
    void everyRowArrives();
    void appendedLogGoesOnNumbering();
    void capturedResultArrives();
    void planPartArrives();
    void controlChartAlarmArrives();
    void brokerRestartLosesNothing_data();
    void brokerRestartLosesNothing();
    void rowsReadBackFromFile_data();
    void rowsReadBackFromFile();
    void lastWillOnKill();
    void unreachableBrokerDoesNotSlowSampling_data();
    void unreachableBrokerDoesNotSlowSampling();
    void refusals_data();
    void refusals();
    void resumeFromMarker_data();
    void resumeFromMarker();
    void markerFollowsNoLink_data();
    void markerFollowsNoLink();
    void deletedMarkerIsSaid();
    void undeliveredSentByNextRun_data();
    void undeliveredSentByNextRun();
    void drainEndedBySignal_data();
    void drainEndedBySignal();
    void waitingForInstrument();
};

void TestPublish::urls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("error"); // a part of the reason; empty when accepted

    QTest::newRow("plain") << "mqtt://broker/bench" << false << "" << "broker" << 1883 << "bench" << "";
    QTest::newRow("tls, user, port, levels")
        << "mqtts://line4@broker.example:9000/plant/line4/bench-7/" << true << "line4" << "broker.example" << 9000
        << "plant/line4/bench-7" << "";
    QTest::newRow("tls default port") << "mqtts://10.0.0.5/b" << true << "" << "10.0.0.5" << 8883 << "b" << "";
    QTest::newRow("ipv6") << "mqtt://[::1]:1884/b" << false << "" << "::1" << 1884 << "b" << "";
    QTest::newRow("encoded user and topic") << "mqtt://qa%40site@h/a%20b" << false << "qa@site" << "h" << 1883
                                            << "a b" << "";
    QTest::newRow("password in URL") << "mqtt://u:secret@h/t" << false << "" << "" << 0 << ""
                                     << "no password in the URL";
    QTest::newRow("empty password") << "mqtt://u:@h/t" << false << "" << "" << 0 << "" << "no password in the URL";
    QTest::newRow("password as an encoded ':'") << "mqtt://bench4%3As3cret@h/t" << false << "" << "" << 0 << ""
                                                << "the user name holds ':' (%3A): no password in the URL";
    // QUrl quotes the whole URL in its reason; the password is masked there.
    QTest::newRow("malformed, with a password") << "mqtt://bench4:s3cret@127.0.0.1:99999/x" << false << "" << ""
                                                << 0 << "" << "mqtt://bench4:***@127.0.0.1:99999/x";
    QTest::newRow("malformed, with an encoded password")
        << "mqtt://bench4%3as3cret@127.0.0.1:99999/x" << false << "" << "" << 0 << ""
        << "mqtt://bench4%3a***@127.0.0.1:99999/x";
    QTest::newRow("broker's own topic") << "mqtt://h/$SYS/bench" << false << "" << "" << 0 << ""
                                        << "the topic may not start with $";
    QTest::newRow("broker's own topic, encoded") << "mqtt://h/%24bench" << false << "" << "" << 0 << ""
                                                 << "the topic may not start with $";
    QTest::newRow("$ inside the topic") << "mqtt://h/a/$b" << false << "" << "h" << 1883 << "a/$b" << "";
    QTest::newRow("other scheme") << "http://h/t" << false << "" << "" << 0 << ""
                                  << "must start with mqtt:// or mqtts://";
    QTest::newRow("no topic") << "mqtt://h" << false << "" << "" << 0 << "" << "names no topic";
    QTest::newRow("slash only") << "mqtt://h/" << false << "" << "" << 0 << "" << "names no topic";
    QTest::newRow("no host") << "mqtt:///t" << false << "" << "" << 0 << "" << "names no broker host";
    QTest::newRow("plus") << "mqtt://h/a/+/b" << false << "" << "" << 0 << "" << "wildcards";
    QTest::newRow("hash") << "mqtt://h/a/%23" << false << "" << "" << 0 << "" << "wildcards";
    QTest::newRow("hash as typed") << "mqtt://h/a/#" << false << "" << "" << 0 << "" << "wildcards";
    QTest::newRow("port 0") << "mqtt://h:0/t" << false << "" << "" << 0 << "" << "port must be 1 to 65535";
    QTest::newRow("query") << "mqtt://h/t?qos=2" << false << "" << "" << 0 << "" << "query or a fragment";
    QTest::newRow("line feed in topic") << "mqtt://h/a%0Ab" << false << "" << "" << 0 << "" << "control character";
    QTest::newRow("space") << "mqtt://h/a b" << false << "" << "" << 0 << "" << "space or a control character";
    QTest::newRow("topic of 1025 bytes") << "mqtt://h/" + QString(1025, QLatin1Char('t')) << false << "" << "" << 0
                                         << "" << "topic is longer than 1024 bytes";
    QTest::newRow("topic of 1024 bytes") << "mqtt://h/" + QString(1024, QLatin1Char('t')) << false << "" << "h"
                                         << 1883 << QString(1024, QLatin1Char('t')) << "";
    QTest::newRow("URL of 2049 characters") << "mqtt://h/" + QString(2040, QLatin1Char('t')) << false << "" << ""
                                            << 0 << "" << "longer than 2048 characters";
}

void TestPublish::urls()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    PublishUrl url;
    QString why;
    bool passwordInUrl = true;
    const bool ok = parsePublishUrl(text, url, why, &passwordInUrl);
    QVERIFY2(!why.contains(QLatin1String("s3cret")), qPrintable(why)); // never echoed
    // Where the password goes instead is the caller's to say (the logger's environment
    // variable, the window's dialog): flagged, not named here.
    QCOMPARE(passwordInUrl, error.contains(QLatin1String("no password in the URL")));
    QVERIFY2(!why.contains(QLatin1String(PasswordVariable)), qPrintable(why));
    if (!error.isEmpty()) {
        QVERIFY2(!ok, qPrintable(url.toString()));
        QVERIFY2(why.contains(error), qPrintable(why));
        return;
    }
    QVERIFY2(ok, qPrintable(why));
    QTEST(url.tls, "tls");
    QTEST(url.user, "user");
    QTEST(url.host, "host");
    QTEST(url.port, "port");
    QTEST(url.topic, "topic");
}

void TestPublish::messages_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("message");

    const QByteArray results = "number,time,kind,dut,plan,plan_sha256,point,operator,reading,ohms,verdict,low_ohms,"
                               "high_ohms,samples,std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,"
                               "reference_c,instrument,program,chain\n";
    const QByteArray chain = "87511fbdd218a89e91edaff6ea059d68f216c64464278097434861f7ff0478c5";
    QTest::newRow("result, quoted part id, limits off")
        << results
        << QByteArray("3,2026-12-16T09:12:00.250+01:00,point,\"A,\"\"7\"\"\",,,J1,Li,1234.5μΩ,0.0012345,NONE,,,5,2.1e-7,"
                      "-1.5e-8,,,,,/dev/hidraw5,micro-ohm-meter 1.2.0,") + chain + "\r\n"
        << QByteArray("{\"number\":3,\"time\":\"2026-12-16T09:12:00.250+01:00\",\"kind\":\"point\",\"dut\":\"A,\\\"7\\\"\","
                      "\"plan\":\"\",\"plan_sha256\":\"\",\"point\":\"J1\",\"operator\":\"Li\",\"reading\":\"1234.5μΩ\","
                      "\"ohms\":0.0012345,\"verdict\":\"NONE\",\"low_ohms\":null,\"high_ohms\":null,\"samples\":5,"
                      "\"std_ohms\":2.1e-7,\"slope_ohms_per_s\":-1.5e-8,\"zero_ohms\":null,\"temperature_c\":null,"
                      "\"alpha_per_c\":null,\"reference_c\":null,\"instrument\":\"/dev/hidraw5\","
                      "\"program\":\"micro-ohm-meter 1.2.0\",\"chain\":\"") + chain
           + "\",\"host\":\"bench-4\"}"; // the file's own instrument, named once
    // A part's verdict under a test plan: the plan and its SHA-256 as strings.
    QTest::newRow("part under a plan")
        << results
        << QByteArray("4,2026-12-16T09:13:00.000+01:00,part,A-7,busbar,") + chain + ",,Li,,,FAIL,,,,,,,,,,sim,p," + chain
                   + "\n"
        << QByteArray("{\"number\":4,\"time\":\"2026-12-16T09:13:00.000+01:00\",\"kind\":\"part\",\"dut\":\"A-7\","
                      "\"plan\":\"busbar\",\"plan_sha256\":\"") + chain
           + "\",\"point\":\"\",\"operator\":\"Li\",\"reading\":\"\",\"ohms\":null,\"verdict\":\"FAIL\","
             "\"low_ohms\":null,\"high_ohms\":null,\"samples\":null,\"std_ohms\":null,\"slope_ohms_per_s\":null,"
             "\"zero_ohms\":null,\"temperature_c\":null,\"alpha_per_c\":null,\"reference_c\":null,"
             "\"instrument\":\"sim\",\"program\":\"p\",\"chain\":\"" + chain + "\",\"host\":\"bench-4\"}";
    // Format 3 under non-binary statements: the conditional word as the file has it, U and
    // the referral constant as numbers, the accuracy, rule and lot as strings.
    QTest::newRow("format 3, CONDITIONAL-PASS with its U")
        << QByteArray("number,time,kind,dut,plan,plan_sha256,point,operator,reading,ohms,verdict,low_ohms,high_ohms,"
                      "samples,std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,reference_c,instrument,"
                      "program,referral_k,u_ohms,accuracy,decision_rule,lot,imbalance_percent,max_imbalance_percent,balance_points,chain\n")
        << QByteArray("5,2026-12-16T09:14:00.000+01:00,point,A-8,,,J1,Li,12.390mΩ,0.01239,CONDITIONAL-PASS,0.012,"
                      "0.0124,5,,,,25,0.003929273084,75,sim,p,234.5,0.0000178,0.1%+3,non-binary,L-7,,,,") + chain + "\n"
        << QByteArray("{\"number\":5,\"time\":\"2026-12-16T09:14:00.000+01:00\",\"kind\":\"point\",\"dut\":\"A-8\","
                      "\"plan\":\"\",\"plan_sha256\":\"\",\"point\":\"J1\",\"operator\":\"Li\",\"reading\":\"12.390mΩ\","
                      "\"ohms\":0.01239,\"verdict\":\"CONDITIONAL-PASS\",\"low_ohms\":0.012,\"high_ohms\":0.0124,"
                      "\"samples\":5,\"std_ohms\":null,\"slope_ohms_per_s\":null,\"zero_ohms\":null,\"temperature_c\":25,"
                      "\"alpha_per_c\":0.003929273084,\"reference_c\":75,\"instrument\":\"sim\",\"program\":\"p\","
                      "\"referral_k\":234.5,\"u_ohms\":0.0000178,\"accuracy\":\"0.1%+3\",\"decision_rule\":\"non-binary\","
                      "\"lot\":\"L-7\",\"imbalance_percent\":null,\"max_imbalance_percent\":null,\"balance_points\":\"\","
                      "\"chain\":\"") + chain + "\",\"host\":\"bench-4\"}";
    QTest::newRow("figure that is no number, control character")
        << LiveHeader << QByteArray("7,t\x01,auto,10mΩ,12.345mΩ,0x1F\n")
        << QByteArray("{\"number\":7,\"time\":\"t\\u0001\",\"mode\":\"auto\",\"range\":\"10mΩ\","
                      "\"reading\":\"12.345mΩ\",\"ohms\":null,\"instrument\":\"/dev/hidraw3\",\"host\":\"bench-4\"}");
    QTest::newRow("short row") << LiveHeader << QByteArray("9,2026-12-16T08:00:02.000+01:00\n")
                               << QByteArray("{\"number\":9,\"time\":\"2026-12-16T08:00:02.000+01:00\",\"mode\":null,"
                                             "\"range\":null,\"reading\":null,\"ohms\":null,"
                                             "\"instrument\":\"/dev/hidraw3\",\"host\":\"bench-4\"}");
}

void TestPublish::messages()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, line);
    QStringList columns;
    QStringList fields;
    QVERIFY(csv::splitCsvRecord(header, columns, MaxJournalColumns));
    QVERIFY(csv::splitCsvRecord(line, fields, MaxJournalColumns));
    const QByteArray message = rowMessage(columns, fields, {{QStringLiteral("instrument"), QStringLiteral("/dev/hidraw3")},
                                                            {QStringLiteral("host"), QStringLiteral("bench-4")}});
    QTEST(message, "message");
    QJsonParseError parseError;
    QJsonDocument::fromJson(message, &parseError);
    QCOMPARE(parseError.error, QJsonParseError::NoError);
}

// A password over plain mqtt:// leaves this machine unencrypted unless the broker is on
// loopback; mqtts://, a URL without a user (no password is sent) and no password at all
// send none in the clear.
void TestPublish::passwordInClear_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("inClear");
    QTest::newRow("user, LAN address") << "mqtt://line4@192.168.1.20/plant" << "s3cret" << true;
    QTest::newRow("user, host name") << "mqtt://line4@broker.plant.example/plant" << "s3cret" << true;
    QTest::newRow("user, 128.0.0.1") << "mqtt://line4@128.0.0.1/plant" << "s3cret" << true;
    QTest::newRow("user, 127 as a name") << "mqtt://line4@127.example/plant" << "s3cret" << true;
    QTest::newRow("user, 127.0.0.1") << "mqtt://line4@127.0.0.1/plant" << "s3cret" << false;
    QTest::newRow("user, 127.1.2.3") << "mqtt://line4@127.1.2.3/plant" << "s3cret" << false;
    QTest::newRow("user, localhost") << "mqtt://line4@LocalHost/plant" << "s3cret" << false;
    QTest::newRow("user, ::1") << "mqtt://line4@[::1]/plant" << "s3cret" << false;
    QTest::newRow("user, TLS") << "mqtts://line4@192.168.1.20/plant" << "s3cret" << false;
    QTest::newRow("no user") << "mqtt://192.168.1.20/plant" << "s3cret" << false;
    QTest::newRow("user, LAN address, no password") << "mqtt://line4@192.168.1.20/plant" << "" << false;
}

void TestPublish::passwordInClear()
{
    QFETCH(QString, url);
    QFETCH(QString, password);
    QFETCH(bool, inClear);
    PublishUrl parsed;
    QString error;
    QVERIFY2(parsePublishUrl(url, parsed, error), qPrintable(error));
    QCOMPARE(parsed.passwordInClear(password), inClear);
}

void TestPublish::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("no output file") << QStringList{QStringLiteral("--publish"), QStringLiteral("mqtt://127.0.0.1/b")}
                                    << QByteArray("--publish needs --output FILE");
    QTest::newRow("password in URL")
        << QStringList{QStringLiteral("--output"), QStringLiteral("x.csv"), QStringLiteral("--publish"),
                       QStringLiteral("mqtt://u:pw@127.0.0.1/b")}
        << QByteArray("--publish: no password in the URL: set it in the environment variable "
                      "MICRO_OHM_METER_MQTT_PASSWORD");
    QTest::newRow("cafile without TLS")
        << QStringList{QStringLiteral("--output"), QStringLiteral("x.csv"), QStringLiteral("--publish"),
                       QStringLiteral("mqtt://127.0.0.1/b"), QStringLiteral("--cafile"), QStringLiteral("/etc/hostname")}
        << QByteArray("--cafile is for mqtts:// addresses only");
    QTest::newRow("cafile missing")
        << QStringList{QStringLiteral("--output"), QStringLiteral("x.csv"), QStringLiteral("--publish"),
                       QStringLiteral("mqtts://127.0.0.1/b"), QStringLiteral("--cafile"), QStringLiteral("/nonexistent/ca.pem")}
        << QByteArray("cannot read the --cafile file /nonexistent/ca.pem");
    QTest::newRow("drain too long")
        << QStringList{QStringLiteral("--output"), QStringLiteral("x.csv"), QStringLiteral("--publish"),
                       QStringLiteral("mqtt://127.0.0.1/b"), QStringLiteral("--publish-drain"), QStringLiteral("3601")}
        << QByteArray("--publish-drain must be a number of seconds from 0 to 3600, not “3601”");
    QTest::newRow("drain without publish")
        << QStringList{QStringLiteral("--publish-drain"), QStringLiteral("5")} << QByteArray("--publish-drain needs --publish");
    QTest::newRow("publish-from without publish")
        << QStringList{QStringLiteral("--output"), QStringLiteral("x.csv"), QStringLiteral("--publish-from"), QStringLiteral("2")}
        << QByteArray("--publish-from needs --publish");
    QTest::newRow("publish-from 0")
        << QStringList{QStringLiteral("--output"), QStringLiteral("x.csv"), QStringLiteral("--publish"),
                       QStringLiteral("mqtt://127.0.0.1/b"), QStringLiteral("--publish-from"), QStringLiteral("0")}
        << QByteArray("--publish-from must be a row number from 1 to 1000000000, not “0”");
}

void TestPublish::usageErrors()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QProcess logger;
    logger.setWorkingDirectory(dir.path());
    startLogger(logger, arguments);
    QVERIFY(logger.waitForFinished(30000));
    QCOMPARE(logger.exitCode(), 2);
    const QByteArray err = logger.readAllStandardError();
    QFETCH(QByteArray, message);
    QVERIFY2(err.contains(message), err.constData());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.csv")))); // refused before anything is written
}

void TestPublish::everyRowArrives()
{
    MosquittoBroker broker;
    QVERIFY(broker.start());
    Subscription subscriber;
    QVERIFY(subscriber.start(broker.port, QStringLiteral("plant/bench-4")));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.csv"));
    QProcess logger;
    startLogger(logger, {QStringLiteral("--count"), QStringLiteral("60"), QStringLiteral("--interval"),
                         QStringLiteral("100"), QStringLiteral("--output"), file, QStringLiteral("--publish"),
                         QStringLiteral("mqtt://127.0.0.1:%1/plant/bench-4").arg(broker.port)});
    QVERIFY(finishedCleanly(logger));
    const QByteArray err = logger.readAllStandardError();
    QVERIFY2(err.contains("MQTT: 60 rows published to mqtt://127.0.0.1:" + QByteArray::number(broker.port)
                          + "/plant/bench-4"),
             err.constData());
    QVERIFY2(!err.contains("not delivered"), err.constData());

    QTRY_COMPARE_WITH_TIMEOUT(subscriber.numbers(), oneTo(60), 10000);
    const QList<QStringList> rows = csvRows(file);
    QCOMPARE(rows.size(), 60);
    for (const Subscription::Message &message : subscriber.of(QStringLiteral("reading"))) {
        const QJsonObject json = message.json;
        const int number = json.value(QStringLiteral("number")).toInt();
        const QStringList &row = rows.at(number - 1);
        QCOMPARE(QString::number(number), row.at(0));
        QCOMPARE(json.value(QStringLiteral("time")).toString(), row.at(1));
        QCOMPARE(json.value(QStringLiteral("mode")).toString(), row.at(2));
        QCOMPARE(json.value(QStringLiteral("range")).toString(), row.at(3));
        QCOMPARE(json.value(QStringLiteral("reading")).toString(), row.at(4));
        // The file's digits, as a JSON number.
        QVERIFY2(message.payload.contains("\"ohms\":" + row.at(5).toUtf8() + ","), message.payload.constData());
        // The simulated build's rows say so: its numbers are no measurements.
        QCOMPARE(json.value(QStringLiteral("instrument")).toString(),
                 QStringLiteral("simulated SN SIM-0001 (/dev/hidraw60)"));
        QCOMPARE(json.value(QStringLiteral("simulated")), QJsonValue(true));
        QVERIFY(!json.value(QStringLiteral("host")).toString().isEmpty());
        QCOMPARE(json.size(), 9);
    }
    // Online while it ran, offline at its clean end (retained both).
    const QList<Subscription::Message> status = subscriber.of(QStringLiteral("status"));
    QVERIFY(status.size() >= 2);
    QCOMPARE(status.first().json.value(QStringLiteral("state")).toString(), QStringLiteral("online"));
    QCOMPARE(status.first().json.value(QStringLiteral("program")).toString(),
             QStringLiteral("micro-ohm-meter " OHM_VERSION));
    QCOMPARE(status.first().json.value(QStringLiteral("simulated")), QJsonValue(true));
    QTRY_COMPARE_WITH_TIMEOUT(lastStatus(subscriber), QByteArray("{\"state\":\"offline\",\"simulated\":true}"), 10000);
}

void TestPublish::appendedLogGoesOnNumbering()
{
    MosquittoBroker broker;
    QVERIFY(broker.start());
    Subscription subscriber;
    QVERIFY(subscriber.start(broker.port, QStringLiteral("bench")));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.csv"));
    QProcess first;
    startLogger(first, {QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--interval"),
                        QStringLiteral("100"), QStringLiteral("--output"), file});
    QVERIFY(finishedCleanly(first));
    QProcess more;
    startLogger(more, {QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--interval"),
                       QStringLiteral("100"), QStringLiteral("--output"), file, QStringLiteral("--append"),
                       QStringLiteral("--publish"), QStringLiteral("mqtt://127.0.0.1:%1/bench").arg(broker.port)});
    QVERIFY(finishedCleanly(more));
    // Only the rows this run added, numbered as in the file.
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.numbers(), (QList<int>{4, 5, 6, 7}), 10000);
    const QList<QStringList> rows = csvRows(file);
    QCOMPARE(rows.size(), 7);
    for (const Subscription::Message &message : subscriber.of(QStringLiteral("reading"))) {
        const int number = message.json.value(QStringLiteral("number")).toInt();
        QCOMPARE(message.json.value(QStringLiteral("time")).toString(), rows.at(number - 1).at(1));
    }
}

void TestPublish::capturedResultArrives()
{
    MosquittoBroker broker;
    QVERIFY(broker.start());
    Subscription subscriber;
    QVERIFY(subscriber.start(broker.port, QStringLiteral("line4/bench-2")));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("results.csv"));
    QProcess capture;
    // The probe's first part, 12.300 mΩ, within the limits.
    startCommand(capture, QStringLiteral("capture"), "probe",
                 {QStringLiteral("--interval"), QStringLiteral("100"), QStringLiteral("--low"), QStringLiteral("12.0m"),
                  QStringLiteral("--high"), QStringLiteral("12.4m"), QStringLiteral("--dut"), QStringLiteral("A-7"),
                  QStringLiteral("--point"), QStringLiteral("J1"), QStringLiteral("--output"), file,
                  QStringLiteral("--publish"), QStringLiteral("mqtt://127.0.0.1:%1/line4/bench-2").arg(broker.port)});
    QVERIFY(finishedCleanly(capture));
    const QByteArray err = capture.readAllStandardError();
    QVERIFY2(err.contains("MQTT: 1 rows published"), err.constData());

    QTRY_COMPARE_WITH_TIMEOUT(subscriber.of(QStringLiteral("result")).size(), 1, 10000);
    const Subscription::Message message = subscriber.of(QStringLiteral("result")).first();
    QStringList columns, fields;
    QVERIFY(firstRow(file, columns, fields));
    // Every column of the row once (the instrument too), then the host and the mark of
    // the simulated build.
    const QString difference = rowDifference(message, columns, fields, 2);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(message.json.value(QStringLiteral("simulated")), QJsonValue(true));
    QCOMPARE(message.json.value(QStringLiteral("dut")).toString(), QStringLiteral("A-7"));
    QCOMPARE(message.json.value(QStringLiteral("verdict")).toString(), QStringLiteral("PASS"));
    QVERIFY(message.json.value(QStringLiteral("ohms")).isDouble());
    QCOMPARE(message.json.value(QStringLiteral("low_ohms")).toDouble(), 0.012);
    QCOMPARE(message.json.value(QStringLiteral("instrument")).toString(), QStringLiteral("simulated SN SIM-0001 (/dev/hidraw60)"));
    // The row's kind, its plan (none) and its chain, as the file has them.
    QCOMPARE(message.json.value(QStringLiteral("kind")).toString(), QStringLiteral("point"));
    QCOMPARE(message.json.value(QStringLiteral("plan")).toString(QStringLiteral("absent")), QString());
    QCOMPARE(message.json.value(QStringLiteral("chain")).toString().size(), 64);
    QCOMPARE(message.json.value(QStringLiteral("chain")).toString(), fields.last());
    // The offline status is the capture's last message: it may reach the subscriber
    // after the result.
    QTRY_COMPARE_WITH_TIMEOUT(lastStatus(subscriber), QByteArray("{\"state\":\"offline\",\"simulated\":true}"), 10000);
}

// Under a test plan every point row and the part's row go to TOPIC/result, each the
// file's row. The third part of the simulated operator's cycle: J1 PASS, then J2 never
// settles within the plan's 2.5 s, and the part ends INCOMPLETE.
void TestPublish::planPartArrives()
{
    MosquittoBroker broker;
    QVERIFY(broker.start());
    Subscription subscriber;
    QVERIFY(subscriber.start(broker.port, QStringLiteral("line4/bench-3")));
    QTemporaryDir dir;
    const QString plan = dir.filePath(QStringLiteral("plan.json"));
    QFile planFile(plan);
    QVERIFY(planFile.open(QIODevice::WriteOnly));
    planFile.write(R"({"name": "Busbar", "id_pattern": "^EX-[0-9]{4}$",
 "capture": {"samples": 5, "spread_percent": 0.1, "timeout_s": 2.5},
 "points": [{"name": "J1", "low": "11.9m", "high": "12.4m"}, {"name": "J2", "nominal": "12.1m", "percent": 2},
            {"name": "J3", "low": "24.5m", "high": "25.5m"}]}
)");
    planFile.close();
    const QString file = dir.filePath(QStringLiteral("results.csv"));
    QProcess capture;
    startCommand(capture, QStringLiteral("capture"), "probe-points=3",
                 {QStringLiteral("--interval"), QStringLiteral("100"), QStringLiteral("--plan"), plan,
                  QStringLiteral("--dut"), QStringLiteral("EX-0007"), QStringLiteral("--output"), file,
                  QStringLiteral("--publish"), QStringLiteral("mqtt://127.0.0.1:%1/line4/bench-3").arg(broker.port)});
    QVERIFY(capture.waitForFinished(60000));
    const QByteArray err = capture.readAllStandardError();
    QVERIFY2(capture.exitStatus() == QProcess::NormalExit && capture.exitCode() == 8, err.constData());
    QVERIFY2(err.contains("MQTT: 3 rows published"), err.constData());

    QTRY_COMPARE_WITH_TIMEOUT(subscriber.of(QStringLiteral("result")).size(), 3, 10000);
    QStringList columns, first;
    QVERIFY(firstRow(file, columns, first));
    const QList<QStringList> rows = csvRows(file);
    QCOMPARE(rows.size(), 3);
    const QList<Subscription::Message> messages = subscriber.of(QStringLiteral("result"));
    for (int i = 0; i < rows.size(); ++i) {
        const QString difference = rowDifference(messages.at(i), columns, rows.at(i), 2);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    const QJsonObject part = messages.last().json;
    QCOMPARE(part.value(QStringLiteral("kind")).toString(), QStringLiteral("part"));
    QCOMPARE(part.value(QStringLiteral("verdict")).toString(), QStringLiteral("INCOMPLETE"));
    QCOMPARE(part.value(QStringLiteral("dut")).toString(), QStringLiteral("EX-0007"));
    QCOMPARE(part.value(QStringLiteral("plan")).toString(), QStringLiteral("Busbar"));
    QCOMPARE(messages.at(1).json.value(QStringLiteral("verdict")).toString(), QStringLiteral("UNSTABLE"));
}

// A control-chart alarm goes to TOPIC/alarm from the alarm journal beside the results
// file. The file holds the 25 J1 results of tests/spcfixture.h (UCL 12.1814 mΩ); the
// electrode-wear scenario's 101st part settles J1 at 12.203 mΩ, beyond it (WE1) and more
// than the MR UCL from the 25th (MR).
void TestPublish::controlChartAlarmArrives()
{
    MosquittoBroker broker;
    QVERIFY(broker.start());
    Subscription subscriber;
    QVERIFY(subscriber.start(broker.port, QStringLiteral("line4/bench-3")));
    QTemporaryDir dir;
    const QString plan = dir.filePath(QStringLiteral("example.json"));
    QFile example(QStringLiteral(":/plans/example.json"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    QVERIFY(spcfixture::writeFile(plan, example.readAll()));
    const QString file = dir.filePath(QStringLiteral("results.csv"));
    QVERIFY(spcfixture::writeFile(file, spcfixture::resultsFile(spcfixture::baselineValues())));
    QProcess capture;
    startCommand(capture, QStringLiteral("capture"), "electrode-wear=101",
                 {QStringLiteral("--interval"), QStringLiteral("100"), QStringLiteral("--plan"), plan,
                  QStringLiteral("--dut"), QStringLiteral("EX-0101"), QStringLiteral("--output"), file,
                  QStringLiteral("--append"), QStringLiteral("--publish"),
                  QStringLiteral("mqtt://127.0.0.1:%1/line4/bench-3").arg(broker.port)});
    QVERIFY(capture.waitForFinished(120000));
    const QByteArray err = capture.readAllStandardError();
    QVERIFY2(capture.exitStatus() == QProcess::NormalExit && capture.exitCode() == 0, err.constData());
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.of(QStringLiteral("alarm")).size(), 2, 10000);
    const QList<Subscription::Message> alarms = subscriber.of(QStringLiteral("alarm"));
    const QJsonObject we1 = alarms.at(0).json;
    QCOMPARE(we1.value(QStringLiteral("number")).toInt(), 1);
    QCOMPARE(we1.value(QStringLiteral("rule")).toString(), QStringLiteral("WE1"));
    QCOMPARE(we1.value(QStringLiteral("point")).toString(), QStringLiteral("J1"));
    QCOMPARE(we1.value(QStringLiteral("plan")).toString(), spcfixture::PlanName);
    QCOMPARE(we1.value(QStringLiteral("row")).toInt(), 26);
    QCOMPARE(we1.value(QStringLiteral("parts")).toString(), QStringLiteral("EX-0101"));
    QVERIFY(qAbs(we1.value(QStringLiteral("ucl")).toDouble() - 0.0121814) < 1e-12);
    QCOMPARE(we1.value(QStringLiteral("results_file")).toString(), QStringLiteral("results.csv"));
    QCOMPARE(we1.value(QStringLiteral("simulated")).toBool(), true);
    QCOMPARE(alarms.at(1).json.value(QStringLiteral("rule")).toString(), QStringLiteral("MR"));
    // The part's rows went to TOPIC/result as ever: four points and the part.
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.of(QStringLiteral("result")).size(), 5, 10000);
}

void TestPublish::brokerRestartLosesNothing_data()
{
    QTest::addColumn<bool>("hangs");
    // Stopped cleanly: the logger sees the connection close at once.
    QTest::newRow("stopped for 2 s") << false;
    // Hangs for 2 s, then killed: the rows sent meanwhile were never read nor
    // acknowledged, and must be sent again.
    QTest::newRow("hung for 2 s, then killed") << true;
}

void TestPublish::brokerRestartLosesNothing()
{
    QFETCH(bool, hangs);
    MosquittoBroker broker;
    QVERIFY(broker.start());
    const QDateTime beforeSession = QDateTime::currentDateTime();
    Subscription subscriber;
    QVERIFY(subscriber.start(broker.port, QStringLiteral("bench")));
    // A killed broker keeps what it last saved: the subscriber's session must be in it.
    QTRY_VERIFY_WITH_TIMEOUT(broker.savedSince(beforeSession), 10000);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.csv"));
    QProcess logger;
    startLogger(logger, {QStringLiteral("--count"), QStringLiteral("60"), QStringLiteral("--interval"),
                         QStringLiteral("100"), QStringLiteral("--output"), file, QStringLiteral("--publish"),
                         QStringLiteral("mqtt://127.0.0.1:%1/bench").arg(broker.port)});
    QTRY_VERIFY_WITH_TIMEOUT(csvRows(file).size() >= 15, 20000);
    if (hangs)
        broker.hang();
    else
        broker.stop();
    const int rowsAtStop = csvRows(file).size();
    QTest::qWait(2000); // the outage itself: real time is the point here
    // Sampling goes on meanwhile: ten rows more with the broker still away (a loaded
    // machine may need longer than the 2 s for them).
    QTRY_VERIFY2_WITH_TIMEOUT(csvRows(file).size() >= rowsAtStop + 10, qPrintable(QString::number(csvRows(file).size())),
                              20000);
    if (hangs)
        broker.kill();
    QVERIFY(broker.start());
    QVERIFY(finishedCleanly(logger));
    const QByteArray err = logger.readAllStandardError();
    QVERIFY2(err.contains("MQTT: connection lost"), err.constData());
    QVERIFY2(!err.contains("not delivered"), err.constData());
    // Every row, in order of first arrival (a row sent again may come twice).
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.numbers(), oneTo(60), 15000);
}

void TestPublish::rowsReadBackFromFile_data()
{
    QTest::addColumn<bool>("removeFile");
    QTest::addColumn<QList<int>>("arriving");
    QTest::addColumn<int>("lost");

    // 50 rows while the broker is away, 8 of them held in memory.
    QTest::newRow("file kept") << false << oneTo(50) << 0;
    QTest::newRow("file removed") << true << oneTo(8) << 42;
}

void TestPublish::rowsReadBackFromFile()
{
    QFETCH(bool, removeFile);
    MosquittoBroker broker;
    QVERIFY(broker.start());
    Subscription subscriber;
    QVERIFY(subscriber.start(broker.port, QStringLiteral("lab")));
    broker.stop(); // the subscriber's session waits in the broker's persistence

    MqttPublisher::Settings settings;
    QString error;
    QVERIFY(parsePublishUrl(QStringLiteral("mqtt://127.0.0.1:%1/lab").arg(broker.port), settings.url, error));
    settings.memoryRows = 8;
    settings.windowRows = 4;
    MqttPublisher publisher(settings);
    publisher.start();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    file.write(LiveHeader);
    QStringList columns;
    csv::splitCsvRecord(LiveHeader, columns, MaxJournalColumns);
    for (int n = 1; n <= 50; ++n) {
        // A quoted range with a comma: read back whole from the file.
        const QByteArray line = QByteArray::number(n) + ",2026-12-16T08:00:00.000+00:00,auto,\"1,0Ω\",OL,\n";
        QCOMPARE(file.write(line), qint64(line.size()));
        publisher.append(path, QStringLiteral("reading"), columns, line);
    }
    file.close();
    QCOMPARE(publisher.status().queued, qint64(50));
    if (removeFile)
        QVERIFY(QFile::remove(path));

    QVERIFY(broker.start());
    QFETCH(QList<int>, arriving);
    QFETCH(int, lost);
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.numbers(), arriving, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(publisher.status().queued, qint64(0), 10000);
    QCOMPARE(publisher.status().lost, qint64(lost));
    QCOMPARE(publisher.finish(5), qint64(lost));
    QCOMPARE(publisher.status().delivered, qint64(arriving.size()));
    for (const Subscription::Message &message : subscriber.of(QStringLiteral("reading")))
        QCOMPARE(message.json.value(QStringLiteral("range")).toString(), QStringLiteral("1,0Ω"));
}

void TestPublish::lastWillOnKill()
{
    MosquittoBroker broker;
    QVERIFY(broker.start());
    Subscription subscriber;
    QVERIFY(subscriber.start(broker.port, QStringLiteral("bench")));
    QTemporaryDir dir;
    QProcess logger;
    startLogger(logger, {QStringLiteral("--interval"), QStringLiteral("100"), QStringLiteral("--output"),
                         dir.filePath(QStringLiteral("log.csv")), QStringLiteral("--publish"),
                         QStringLiteral("mqtt://127.0.0.1:%1/bench").arg(broker.port)});
    QTRY_VERIFY_WITH_TIMEOUT(subscriber.numbers().size() >= 3, 20000);
    QCOMPARE(subscriber.of(QStringLiteral("status")).last().json.value(QStringLiteral("state")).toString(),
             QStringLiteral("online"));
    logger.kill(); // SIGKILL: no chance to say goodbye
    QVERIFY(logger.waitForFinished(10000));
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.of(QStringLiteral("status")).last().payload,
                              QByteArray("{\"state\":\"offline\",\"simulated\":true}"), 10000);
    // Retained: a dashboard that starts now sees it too.
    Subscription late;
    QVERIFY(late.start(broker.port, QStringLiteral("bench")));
    QTRY_VERIFY_WITH_TIMEOUT(!late.of(QStringLiteral("status")).isEmpty(), 10000);
    QCOMPARE(late.of(QStringLiteral("status")).first().payload, QByteArray("{\"state\":\"offline\",\"simulated\":true}"));
}

void TestPublish::unreachableBrokerDoesNotSlowSampling_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QByteArray>("failure"); // what the logger says once an attempt has failed
    QTest::newRow("accepts, never answers") << true << QByteArray("no answer within 5 s");
    QTest::newRow("nothing listening") << false << QByteArray("MQTT: cannot connect to 127.0.0.1:");
}

// The publisher waits for the broker on its own thread: while it cannot get through,
// sampling goes on and every row reaches the file, numbered without a gap; at the end
// what the broker did not take is reported, and the run still succeeds.
void TestPublish::unreachableBrokerDoesNotSlowSampling()
{
    QFETCH(bool, silent);
    QFETCH(QByteArray, failure);
    SilentBroker hanging;
    RefusingPort refusing;
    QVERIFY(refusing.port > 0);
    const int port = silent ? hanging.port : refusing.port;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.csv"));
    QProcess logger;
    startLogger(logger, {QStringLiteral("--interval"), QStringLiteral("100"), QStringLiteral("--output"), file,
                         QStringLiteral("--publish-drain"), QStringLiteral("1"), QStringLiteral("--publish"),
                         QStringLiteral("mqtt://127.0.0.1:%1/bench").arg(port)});
    // An attempt has failed and the publisher is trying again...
    QByteArray err;
    QVERIFY2(waitFor(
                     [&] {
                         err += logger.readAllStandardError();
                         return err.contains(failure) || logger.state() != QProcess::Running;
                     },
                     60000),
             err.constData());
    QVERIFY2(err.contains(failure), err.constData());
    // ... while the rows keep coming. A sampling loop that waited for the broker would
    // write one row per attempt (five seconds each when it never answers).
    const int before = csvRows(file).size();
    QVERIFY2(waitFor([&] { return csvRows(file).size() >= before + 20 || logger.state() != QProcess::Running; },
                     60000),
             qPrintable(QString::number(csvRows(file).size())));
    QCOMPARE(logger.state(), QProcess::Running);
    ::kill(pid_t(logger.processId()), SIGINT);
    QVERIFY(finishedCleanly(logger)); // the rows are on disk: status 0
    err += logger.readAllStandardError();
    const QList<QStringList> rows = csvRows(file);
    QVERIFY(rows.size() >= before + 20);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows.at(i).value(0), QString::number(i + 1));
    QVERIFY2(err.contains("MQTT: 0 rows published"), err.constData());
    QVERIFY2(err.contains("MQTT: " + QByteArray::number(rows.size()) + " rows not delivered (they are in "
                          + file.toUtf8() + " and go out first with the next --publish run on that file)"),
             err.constData());
}

void TestPublish::refusals_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("caFile"); // in the certificates' folder; empty: the system's
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("right password") << false << "" << QByteArray("s3cret,\"x") << false
                                    << QByteArray("MQTT: 10 rows published");
    QTest::newRow("wrong password") << false << "" << QByteArray("guess") << true
                                    << QByteArray("the broker refused the user name or password");
    QTest::newRow("no password") << false << "" << QByteArray() << true
                                 << QByteArray("the broker refused the user name or password");
    QTest::newRow("TLS, our CA") << true << "ca.crt" << QByteArray("s3cret,\"x") << false
                                 << QByteArray("MQTT: 10 rows published");
    QTest::newRow("TLS, another CA") << true << "other-ca.crt" << QByteArray("s3cret,\"x") << true
                                     << QByteArray("TLS: OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed");
    QTest::newRow("TLS, system CAs") << true << "" << QByteArray("s3cret,\"x") << true
                                     << QByteArray("certificate verify failed");
}

void TestPublish::refusals()
{
    QFETCH(bool, tls);
    QFETCH(QString, caFile);
    QFETCH(QByteArray, password);
    QFETCH(bool, refused);
    QFETCH(QByteArray, message);
    QTemporaryDir certificates;
    MosquittoBroker broker;
    QVERIFY(broker.requirePassword(QStringLiteral("bench4"), QStringLiteral("s3cret,\"x")));
    if (tls) {
        QVERIFY(makeCertificates(certificates.path()));
        broker.extraConfig << QStringLiteral("cafile %1/ca.crt").arg(certificates.path())
                           << QStringLiteral("certfile %1/server.crt").arg(certificates.path())
                           << QStringLiteral("keyfile %1/server.key").arg(certificates.path());
    }
    QVERIFY(broker.start());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.csv"));
    // An accepted run logs ten rows and ends as soon as they are delivered. A refused one
    // logs until it is stopped, with no drain: it is stopped once the refusal has been
    // told and the publisher has tried twice more since.
    QStringList arguments{QStringLiteral("--interval"), QStringLiteral("100"), QStringLiteral("--output"), file,
                          QStringLiteral("--publish-drain"), refused ? QStringLiteral("0") : QStringLiteral("6"),
                          QStringLiteral("--publish"),
                          QStringLiteral("%1://bench4@127.0.0.1:%2/bench")
                                  .arg(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"))
                                  .arg(broker.port)};
    if (!refused)
        arguments << QStringLiteral("--count") << QStringLiteral("10");
    if (!caFile.isEmpty())
        arguments << QStringLiteral("--cafile") << certificates.filePath(caFile);
    QProcess logger;
    startLogger(logger, arguments, password);
    QByteArray err;
    if (refused) {
        // Every attempt is a connection the broker logs.
        const auto attempts = [&broker] {
            broker.log += broker.process.readAll();
            return broker.log.count("New connection from");
        };
        QTRY_VERIFY2_WITH_TIMEOUT((err += logger.readAllStandardError()).contains(message), err.constData(), 30000);
        const int told = attempts();
        QTRY_VERIFY_WITH_TIMEOUT(attempts() >= told + 2, 30000);
        QVERIFY(::kill(pid_t(logger.processId()), SIGTERM) == 0);
    }
    QVERIFY(finishedCleanly(logger));
    err += logger.readAllStandardError();
    QVERIFY2(err.contains(message), err.constData());
    // Said once, not once per retry.
    QCOMPARE(err.count(message), 1);
    const int rows = csvRows(file).size();
    if (!refused) {
        QCOMPARE(rows, 10);
        return;
    }
    // Every row it logged stays in the file, none delivered.
    QVERIFY(rows >= 1);
    QVERIFY2(err.contains("MQTT: 0 rows published"), err.constData());
    QVERIFY2(err.contains("MQTT: " + QByteArray::number(rows) + " rows not delivered (they are in "), err.constData());
}

// What a new run takes from FILE.published: the rows after the one it names, when
// that row is where the marker says; every row when the file is not the one the
// marker speaks of; none, and a marker made, when there is none.
void TestPublish::resumeFromMarker_data()
{
    QTest::addColumn<QByteArray>("marker"); // "-" for none; %1: where row 2 ends
    QTest::addColumn<qint64>("fromRow");    // --publish-from; 0: not given
    QTest::addColumn<qint64>("queued");
    QTest::addColumn<QByteArray>("markerAfter"); // its first line afterwards; %1 as above
    QTest::addColumn<qint64>("takenAsDelivered"); // rows the missing marker leaves out

    // No marker (never published, or deleted): the rows there are not sent, and the
    // caller learns how many that is.
    QTest::newRow("no marker") << QByteArray("-") << qint64(0) << qint64(0) << QByteArray("3 %3") << qint64(3);
    QTest::newRow("acknowledged up to row 2") << QByteArray("2 %1\n2,b\n") << qint64(0) << qint64(1)
                                              << QByteArray("2 %1") << qint64(0);
    QTest::newRow("nothing acknowledged yet") << QByteArray("0 %0\nnumber,reading\n") << qint64(0) << qint64(3)
                                              << QByteArray("0 %0") << qint64(0);
    // Another file of the same name: row 2 there was not this row 2.
    QTest::newRow("row 2 of another file") << QByteArray("2 %1\n2,x\n") << qint64(0) << qint64(3) << QByteArray("0 %0")
                                           << qint64(0);
    QTest::newRow("beyond the end") << QByteArray("9 999\n9,i\n") << qint64(0) << qint64(3) << QByteArray("0 %0")
                                    << qint64(0);
    QTest::newRow("not a marker") << QByteArray("garbage") << qint64(0) << qint64(3) << QByteArray("0 %0") << qint64(0);
    // --publish-from N: rows N.. are sent whatever the marker says (%r1: where row 1 ends).
    QTest::newRow("from row 2, no marker") << QByteArray("-") << qint64(2) << qint64(2) << QByteArray("1 %r1")
                                           << qint64(0);
    QTest::newRow("from row 2, row 3 acknowledged") << QByteArray("3 %3\n3,c\n") << qint64(2) << qint64(2)
                                                    << QByteArray("1 %r1") << qint64(0);
    QTest::newRow("from row 1") << QByteArray("3 %3\n3,c\n") << qint64(1) << qint64(3) << QByteArray("0 %0")
                                << qint64(0);
    QTest::newRow("from beyond the last row") << QByteArray("-") << qint64(9) << qint64(0) << QByteArray("3 %3")
                                              << qint64(0);
}

void TestPublish::resumeFromMarker()
{
    QFETCH(QByteArray, marker);
    QFETCH(qint64, fromRow);
    QFETCH(qint64, queued);
    QFETCH(QByteArray, markerAfter);
    QFETCH(qint64, takenAsDelivered);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.csv"));
    const QByteArray data = "number,reading\n1,a\n2,b\n3,c\n";
    const auto fill = [&](QByteArray text) {
        // %0: where the header ends, %r1: where row 1 ends, %1: where row 2 ends, %3:
        // where row 3 ends.
        return text.replace("%0", QByteArray::number(data.indexOf('\n') + 1))
                .replace("%r1", QByteArray::number(data.indexOf("2,b")))
                .replace("%1", QByteArray::number(data.indexOf("3,c")))
                .replace("%3", QByteArray::number(data.size()));
    };
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    if (marker != "-") {
        QFile existing(path + QStringLiteral(".published"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write(fill(marker));
    }
    MqttPublisher::Settings settings;
    QString error;
    QVERIFY(parsePublishUrl(QStringLiteral("mqtt://127.0.0.1:1/bench"), settings.url, error));
    settings.rememberDelivered = true;
    MqttPublisher publisher(settings);
    qint64 leftOut = -1;
    QCOMPARE(publisher.resume(path, QStringLiteral("reading"), {QStringLiteral("number"), QStringLiteral("reading")},
                              error, fromRow, &leftOut),
             queued);
    QCOMPARE(leftOut, takenAsDelivered);
    QCOMPARE(publisher.status().queued, queued);
    QFile after(path + QStringLiteral(".published"));
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readLine().trimmed(), fill(markerAfter));
}

// FILE.published deleted between two runs on the same file: the next run says that the
// rows already there are taken as delivered, and --publish-from sends them. (No broker
// listens: only what the logger says about the file is the point.)
void TestPublish::deletedMarkerIsSaid()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.csv"));
    const auto run = [&](const QStringList &extra) {
        QProcess logger;
        startLogger(logger, QStringList{QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--interval"),
                                        QStringLiteral("100"), QStringLiteral("--output"), file,
                                        QStringLiteral("--publish"), QStringLiteral("mqtt://127.0.0.1:1/bench"),
                                        QStringLiteral("--publish-drain"), QStringLiteral("0")}
                                    + extra);
        const bool clean = finishedCleanly(logger);
        const QByteArray err = logger.readAllStandardError();
        return clean ? err : QByteArray("<failed> ") + err;
    };
    QByteArray err = run({});
    QVERIFY2(!err.startsWith("<failed>") && !err.contains("taken as delivered"), err.constData());
    QVERIFY(QFile::remove(file + QStringLiteral(".published")));

    err = run({QStringLiteral("--append")});
    QVERIFY2(err.contains("there is no log.csv.published beside " + QFile::encodeName(file)
                          + ": its 2 rows already there are taken as delivered and not sent"),
             err.constData());
    // The marker is back: the third run leaves nothing out, and row 1 on is sent first.
    err = run({QStringLiteral("--append"), QStringLiteral("--publish-from"), QStringLiteral("1")});
    QVERIFY2(!err.contains("taken as delivered"), err.constData());
    QVERIFY2(err.contains("sending first the 4 rows that earlier runs left undelivered"), err.constData());
}

// FILE.published is replaced through FILE.published.new. Whatever another user of a
// shared folder planted at either name, the marker is written and nothing a link points
// to is touched.
void TestPublish::markerFollowsNoLink_data()
{
    QTest::addColumn<QString>("planted"); // the name that is a link to another file
    QTest::newRow("link at the temporary name") << QStringLiteral("journal.csv.published.new");
    QTest::newRow("link at the marker") << QStringLiteral("journal.csv.published");
    QTest::newRow("stale temporary file") << QString();
}

void TestPublish::markerFollowsNoLink()
{
    QFETCH(QString, planted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString journal = dir.filePath(QStringLiteral("journal.csv"));
    const QString victim = dir.filePath(QStringLiteral("victim"));
    QFile victimFile(victim);
    QVERIFY(victimFile.open(QIODevice::WriteOnly));
    victimFile.write("not ours to write\n");
    victimFile.close();
    if (planted.isEmpty()) {
        QFile stale(journal + QStringLiteral(".published.new"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left by a crashed run, longer than the marker will be\n");
    } else {
        QVERIFY(QFile::link(victim, dir.filePath(planted)));
    }

    QVERIFY(journalfile::writeMarker(journal, 20, "2,b\n"));
    QCOMPARE(testsupport::fileBytes(victim), QByteArray("not ours to write\n"));
    QCOMPARE(testsupport::fileBytes(journal + QStringLiteral(".published")), QByteArray("2 20\n2,b\n"));
    QVERIFY(!QFileInfo(journal + QStringLiteral(".published")).isSymLink());
    QVERIFY(!QFileInfo::exists(journal + QStringLiteral(".published.new")));
}

// Store and forward across runs: what a run could not deliver (the broker down all
// along) goes out first, in order, with the next run on the same file.
void TestPublish::undeliveredSentByNextRun_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("subtopic");
    QTest::addColumn<int>("firstRows");
    QTest::addColumn<int>("secondRows");
    QTest::newRow("log") << "log" << "reading" << 12 << 5;
    // One process per part: the first part's result, taken while the broker was away.
    QTest::newRow("capture") << "capture" << "result" << 1 << 1;
}

void TestPublish::undeliveredSentByNextRun()
{
    QFETCH(QString, command);
    QFETCH(QString, subtopic);
    QFETCH(int, firstRows);
    QFETCH(int, secondRows);
    MosquittoBroker broker; // not started yet: the first run finds nothing on its port
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("journal.csv"));
    const QString url = QStringLiteral("mqtt://127.0.0.1:%1/bench").arg(broker.port);
    const auto run = [&](int rows, const QStringList &more) {
        QStringList arguments{QStringLiteral("--interval"), QStringLiteral("100"), QStringLiteral("--output"), file,
                              QStringLiteral("--publish"), url};
        QByteArray scenario = "time-scale=0.05";
        if (command == QLatin1String("log"))
            arguments << QStringLiteral("--count") << QString::number(rows);
        else
            scenario = "probe";
        QProcess process;
        startCommand(process, command, scenario, arguments + more);
        const bool clean = finishedCleanly(process);
        return qMakePair(clean, process.readAllStandardError());
    };
    const auto first = run(firstRows, {QStringLiteral("--publish-drain"), QStringLiteral("0")});
    QVERIFY2(first.first, first.second.constData());
    QVERIFY2(first.second.contains(QByteArray::number(firstRows) + " rows not delivered"), first.second.constData());
    QVERIFY(QFile::exists(file + QStringLiteral(".published")));

    QVERIFY(broker.start());
    Subscription subscriber;
    QVERIFY(subscriber.start(broker.port, QStringLiteral("bench")));
    const auto second = run(secondRows, {QStringLiteral("--append")});
    QVERIFY2(second.first, second.second.constData());
    QVERIFY2(second.second.contains("MQTT: sending first the " + QByteArray::number(firstRows)
                                    + " rows that earlier runs left undelivered"),
             second.second.constData());
    QVERIFY2(second.second.contains("MQTT: " + QByteArray::number(firstRows + secondRows) + " rows published"),
             second.second.constData());
    QVERIFY2(!second.second.contains("not delivered"), second.second.constData());
    // Every row of the file once, in the file's order, and each as the file has it.
    const auto arrived = [&] {
        QList<int> numbers;
        for (const Subscription::Message &message : subscriber.of(subtopic))
            numbers << message.json.value(QStringLiteral("number")).toInt();
        return numbers;
    };
    QTRY_COMPARE_WITH_TIMEOUT(arrived(), oneTo(firstRows + secondRows), 10000);
    const QList<QStringList> rows = csvRows(file);
    QCOMPARE(rows.size(), firstRows + secondRows);
    for (const Subscription::Message &message : subscriber.of(subtopic)) {
        const int number = message.json.value(QStringLiteral("number")).toInt();
        QCOMPARE(message.json.value(QStringLiteral("time")).toString(), rows.at(number - 1).at(1));
    }

    // A third run has nothing left over to send.
    const auto third = run(1, {QStringLiteral("--append")});
    QVERIFY2(third.first, third.second.constData());
    QVERIFY2(!third.second.contains("sending first"), third.second.constData());
    QTRY_COMPARE_WITH_TIMEOUT(arrived(), oneTo(firstRows + secondRows + 1), 10000);
}

// The broker is away and the drain would last a minute: the first SIGINT or SIGTERM
// ends it at once, with the summary, and the run's own exit status.
void TestPublish::drainEndedBySignal_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("log, SIGINT") << "log" << int(SIGINT);
    QTest::newRow("log, SIGTERM") << "log" << int(SIGTERM);
    QTest::newRow("capture, SIGTERM") << "capture" << int(SIGTERM);
}

void TestPublish::drainEndedBySignal()
{
    QFETCH(QString, command);
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("journal.csv"));
    const RefusingPort away;
    QVERIFY(away.port > 0);
    QStringList arguments{QStringLiteral("--interval"), QStringLiteral("100"), QStringLiteral("--output"), file,
                          QStringLiteral("--publish-drain"), QStringLiteral("60"), QStringLiteral("--publish"),
                          QStringLiteral("mqtt://127.0.0.1:%1/bench").arg(away.port)};
    if (command == QLatin1String("log"))
        arguments << QStringLiteral("--count") << QStringLiteral("3");
    else // the probe's first part, 12.300 mΩ, within the limits
        arguments << QStringLiteral("--low") << QStringLiteral("12.0m") << QStringLiteral("--high") << QStringLiteral("12.4m");
    QProcess process;
    startCommand(process, command, command == QLatin1String("log") ? "time-scale=0.05" : "probe", arguments);
    // The drain has begun once the row is in the file and the run's own words are said.
    QByteArray err;
    QVERIFY(waitFor(
            [&] {
                err += process.readAllStandardError();
                return err.contains("rows written") || err.contains("PASS");
            },
            20000));
    // The run's words come a moment before the drain, which is where a signal ends the
    // wait instead of the program: the program says nothing when the drain begins, so
    // 300 ms pass for that moment.
    QTest::qWait(300);
    QVERIFY2(process.state() == QProcess::Running, (err + process.readAllStandardError()).constData());
    // The drain would wait 60 s for the broker; the signal ends it long before half of
    // that.
    ::kill(pid_t(process.processId()), signalNumber);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0); // PASS for the capture, the rows on disk for the log
    err += process.readAllStandardError();
    const int rows = command == QLatin1String("log") ? 3 : 1;
    QVERIFY2(err.contains("MQTT: the wait for the broker was ended by a signal"), err.constData());
    QVERIFY2(err.contains("MQTT: " + QByteArray::number(rows) + " rows not delivered"), err.constData());
    QCOMPARE(csvRows(file).size(), rows);
}

// log --reconnect with --publish: while it waits for the instrument, the retained
// status says "waiting"; then "online" again, and the rows go on arriving.
void TestPublish::waitingForInstrument()
{
    MosquittoBroker broker;
    QVERIFY(broker.start());
    Subscription subscriber;
    QVERIFY(subscriber.start(broker.port, QStringLiteral("bench")));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.csv"));
    QProcess logger;
    startCommand(logger, QStringLiteral("log"), "unplug-after=4;replug-after=1500",
                 {QStringLiteral("--count"), QStringLiteral("8"), QStringLiteral("--interval"), QStringLiteral("100"),
                  QStringLiteral("--reconnect"), QStringLiteral("--output"), file, QStringLiteral("--publish"),
                  QStringLiteral("mqtt://127.0.0.1:%1/bench").arg(broker.port)});
    QVERIFY(finishedCleanly(logger));
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.numbers(), oneTo(8), 10000);
    QStringList states;
    for (const Subscription::Message &message : subscriber.of(QStringLiteral("status"))) {
        const QString state = message.json.value(QStringLiteral("state")).toString();
        if (states.isEmpty() || states.last() != state)
            states << state;
    }
    QCOMPARE(states, (QStringList{"online", "waiting", "online", "offline"}));
    const QList<Subscription::Message> status = subscriber.of(QStringLiteral("status"));
    for (const Subscription::Message &message : status) {
        if (message.json.value(QStringLiteral("state")).toString() == QLatin1String("waiting"))
            QCOMPARE(message.json.value(QStringLiteral("instrument")).toString(), QStringLiteral("simulated SN SIM-0001 (/dev/hidraw60)"));
    }
}

QTEST_GUILESS_MAIN(TestPublish)
#include "tst_publish.moc"
