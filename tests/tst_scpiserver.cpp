// `micro-ohm-meter-cli serve` through its real (simulated-instrument) executable, reached
// over loopback TCP as test software reaches it: commands and their answers against
// the scripted instrument, the error queue and the lines a client should not send,
// sixteen clients at once (each gets its own answers, a seventeenth is turned away), a
// client that leaves mid-query, SIGINT and SIGTERM, the ways it refuses to start, and the
// instrument's node held for as long as it runs.
// Every server listens on port 0 (a free port, read from its "listening on" line).

#include "version.h"

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <sys/socket.h>
#include <memory>
#include <vector>

namespace {

const QString SimulatedCli = QStringLiteral(OHM_CLI_DIR "/micro-ohm-meter-cli-simulated");

// The instrument's live readings and records as ReadingCode bytes (hex).
const char Reading12345mOhm[] = "39303104"; // 12345 / 1000, 3 decimals, mΩ
const char ReadingOverload[] = "f82a3201";  // 11000 / 10 = 1100: OL
const char ReadingNoUnit[] = "39303304";    // unit code 3: no unit
const char Record10Ohm[] = "e8031202";      // 1000 / 100, 1 decimal, Ω

// One server process.
class Server
{
public:
    ~Server()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // Starts `serve --port 0` (plus `extra`) with the scenario; true once it listens.
    bool start(const QByteArray &scenario, const QStringList &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OHM_SIM_SCENARIO"), QString::fromUtf8(scenario));
        process.setProcessEnvironment(env);
        process.setReadChannel(QProcess::StandardError);
        process.start(SimulatedCli, QStringList{QStringLiteral("serve"), QStringLiteral("--port"), QStringLiteral("0")}
                                            + extra);
        if (!process.waitForStarted())
            return false;
        static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)\n"));
        for (;;) {
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(err));
            if (match.hasMatch()) {
                port = quint16(match.captured(1).toUInt());
                return port != 0;
            }
            if (!process.waitForReadyRead(10000))
                return false;
            err += process.readAllStandardError();
        }
    }

    // Waits until the server has said `text` on standard error (the simulated instrument's
    // announce-requests); false when it does not within 10 s.
    bool waitForSaid(const QByteArray &text)
    {
        while (!err.contains(text)) {
            if (!process.waitForReadyRead(10000))
                return false;
            err += process.readAllStandardError();
        }
        return true;
    }

    // Sends the signal; the exit code, or -1 when it did not end normally.
    int stop(int signalNumber)
    {
        ::kill(pid_t(process.processId()), signalNumber);
        if (!process.waitForFinished(10000))
            return -1;
        err += process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QProcess process;
    QByteArray err;
    quint16 port = 0;
};

// One client connection, reading answer lines.
class Client
{
public:
    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(5000);
    }
    void send(const QByteArray &line)
    {
        socket.write(line + '\n');
        socket.waitForBytesWritten(5000);
    }
    // The next answer line, without its line end; "<no answer>" when none comes.
    QByteArray answer()
    {
        while (!buffer.contains('\n')) {
            if (!socket.waitForReadyRead(10000))
                return "<no answer>";
            buffer += socket.readAll();
        }
        const int end = buffer.indexOf('\n');
        const QByteArray line = buffer.left(end);
        buffer.remove(0, end + 1);
        return line;
    }
    QByteArray query(const QByteArray &line)
    {
        send(line);
        return answer();
    }
    // True once the server has closed the connection.
    bool closedByServer()
    {
        if (socket.state() == QAbstractSocket::UnconnectedState)
            return true;
        return socket.waitForDisconnected(5000);
    }

    QTcpSocket socket;
    QByteArray buffer;
};

} // namespace

class TestScpiServer : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void errorQueueAndBadLines();
    void sixteenClientsAtOnce();
    void clientLeavesMidQuery();
    void abandonedWorkIsDropped_data();
    void abandonedWorkIsDropped();
    void answersWithoutInstrumentDoNotWait();
    void halfClosedClientIsAnswered();
    void stalledLineIsClosed();
    void idleClientMakesRoom();
    void endsOnSignal_data();
    void endsOnSignal();
    void refusesToStart_data();
    void refusesToStart();
    void portInUse_data();
    void portInUse();
    void holdsTheNode();
};

void TestScpiServer::answers_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("answer");

    const QByteArray reading = QByteArray("readings=") + Reading12345mOhm;
    QTest::newRow("identity: USB strings and version")
            << QByteArray() << QByteArray("*IDN?")
            << QByteArray("Simulated instruments,USB micro-ohmmeter (simulated),SIM-0001," OHM_VERSION);
    QTest::newRow("reading in every form") << reading << QByteArray("READ?;MEAS:RES?;MEASure:RESistance?;FETC?")
                                           << QByteArray("+1.23450000E-02;+1.23450000E-02;+1.23450000E-02;+1.23450000E-02");
    QTest::newRow("overload") << QByteArray("readings=") + ReadingOverload << QByteArray("READ?;SYST:ERR?")
                              << QByteArray("+9.90000000E+37;0,\"No error\"");
    QTest::newRow("reading without a unit") << QByteArray("readings=") + ReadingNoUnit << QByteArray("READ?;SYST:ERR?")
                                            << QByteArray("+9.91000000E+37;-230,\"Data corrupt or stale\"");
    QTest::newRow("wrong reply header") << reading + ";bad-header-every=1" << QByteArray("READ?;SYST:ERR?")
                                        << QByteArray("+9.91000000E+37;-230,\"Data corrupt or stale\"");
    QTest::newRow("instrument stops answering")
            << reading + ";stop-after=0;time-scale=0.05" << QByteArray("READ?;FETC?;SYST:ERR?")
            << QByteArray("+9.91000000E+37;+9.91000000E+37;-240,\"Hardware error\"");
    QTest::newRow("automatic, 10 mOhm range") << QByteArray("mode=1;range=8") << QByteArray("SENS:RANG?;SENS:RANG:AUTO?")
                                              << QByteArray("+1.00000000E-02;1");
    QTest::newRow("manual, 1 kOhm range") << QByteArray("mode=0;range=3") << QByteArray("SENSe:RANGe?;RANG:AUTO?")
                                          << QByteArray("+1.00000000E+03;0");
    QTest::newRow("stored records")
            << QByteArray("records=") + Reading12345mOhm + ',' + ReadingOverload + ',' + Record10Ohm
            << QByteArray("DATA:POIN?;DATA:DATA?")
            << QByteArray("3;+1.23450000E-02,+9.90000000E+37,+1.00000000E+01");
    QTest::newRow("no stored records") << QByteArray("records=") << QByteArray("DATA:POIN?;DATA:DATA?")
                                       << QByteArray("0;");
    QTest::newRow("upload fails") << QByteArray("records=") + Reading12345mOhm + ";upload-fails"
                                  << QByteArray("DATA:DATA?;SYST:ERR?")
                                  << QByteArray("+9.91000000E+37;-240,\"Hardware error\"");
    // A bench DMM's script: the self-test of the link, the four-wire form, three
    // readings per READ?, the bus trigger, the status byte with an error queued.
    QTest::newRow("bench DMM forms")
            << reading
            << QByteArray("*TST?;MEAS:FRES? AUTO;SAMP:COUN 3;READ:FRES?;TRIG:SOUR BUS;INIT;*TRG;FETC?;ABOR;*TRG;*STB?;*ESR?")
            << QByteArray("0;+1.23450000E-02;+1.23450000E-02,+1.23450000E-02,+1.23450000E-02;"
                          "+1.23450000E-02,+1.23450000E-02,+1.23450000E-02;4;16");
    // Silent after no sample: the status exchange of the self-test fails too.
    QTest::newRow("self-test without the instrument") << reading + ";stop-after=0;time-scale=0.05"
                                                      << QByteArray("READ?;*TST?;SYST:ERR?;SYST:ERR?")
                                                      << QByteArray("+9.91000000E+37;1;-240,\"Hardware error\";-330,\"Self-test failed\"");
    QTest::newRow("limit test") << reading << QByteArray("CALC:LIM:LOW 11.9m;UPP 12.3m;STAT ON;:READ?;CALC:LIM:FAIL?")
                                << QByteArray("+1.23450000E-02;1");
}

void TestScpiServer::answers()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, answer);
    Server server;
    QVERIFY2(server.start(scenario), server.err.constData());
    Client client;
    QVERIFY(client.connectTo(server.port));
    QCOMPARE(client.query(line), answer);
    QCOMPARE(server.stop(SIGTERM), 0);
}

void TestScpiServer::errorQueueAndBadLines()
{
    Server server;
    QVERIFY2(server.start(QByteArray()), server.err.constData());
    Client client;
    QVERIFY(client.connectTo(server.port));

    // Lines without an answer; the *OPC? after them shows that none came and that the
    // connection is still usable.
    client.send("FOO?");
    client.send("CALC:LIM:LOW");
    client.send("CALC:LIM:UPP -1");
    client.send(QByteArray("\x00\xff\x01READ?", 8));
    client.send("%s%n%x?");
    client.send(QByteArray(5000, 'x'));
    client.send("*OPC?" + QByteArray(4091, ' ') + '\r'); // 4096 bytes and CR LF: not too long
    QCOMPARE(client.answer(), QByteArray("1"));
    client.send("*OPC?" + QByteArray(4092, ' ')); // 4097 bytes
    QCOMPARE(client.query("SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?"),
             QByteArray("-113,\"Undefined header\";-109,\"Missing parameter\";-222,\"Data out of range\";"
                        "-102,\"Syntax error\";-102,\"Syntax error\";-112,\"Program mnemonic too long\";"
                        "-112,\"Program mnemonic too long\";0,\"No error\""));

    // 25 errors: the queue keeps 19 and marks the overflow in its 20th place.
    for (int i = 0; i < 25; ++i)
        client.send("FOO?");
    QByteArray all = "SYST:ERR?";
    QByteArray expected = "-113,\"Undefined header\"";
    for (int i = 1; i < 21; ++i) {
        all += ";SYST:ERR?";
        expected += i < 19 ? ";-113,\"Undefined header\"" : i == 19 ? ";-350,\"Queue overflow\"" : ";0,\"No error\"";
    }
    QCOMPARE(client.query(all), expected);
    QCOMPARE(server.stop(SIGTERM), 0);
}

void TestScpiServer::sixteenClientsAtOnce()
{
    Server server;
    QVERIFY2(server.start(QByteArray()), server.err.constData());
    // Each client sets its own lower limit and asks for it with every reading: an answer
    // that went to the wrong client shows as another client's limit.
    const QByteArray limits[16] = {
        "+1.00000000E+00", "+2.00000000E+00", "+3.00000000E+00", "+4.00000000E+00",
        "+5.00000000E+00", "+6.00000000E+00", "+7.00000000E+00", "+8.00000000E+00",
        "+9.00000000E+00", "+1.00000000E+01", "+1.10000000E+01", "+1.20000000E+01",
        "+1.30000000E+01", "+1.40000000E+01", "+1.50000000E+01", "+1.60000000E+01",
    };
    constexpr int Queries = 20;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(std::make_unique<Client>());
        QVERIFY(clients.back()->connectTo(server.port));
        QByteArray lines = "CALC:LIM:LOW " + QByteArray::number(i + 1) + '\n';
        for (int q = 0; q < Queries; ++q)
            lines += "CALC:LIM:LOW?;READ?\n";
        clients.back()->socket.write(lines); // all at once: the server interleaves them
    }
    static const QRegularExpression value(QStringLiteral("^\\+\\d\\.\\d{8}E[+-]\\d\\d$"));
    for (int i = 0; i < 16; ++i) {
        for (int q = 0; q < Queries; ++q) {
            const QByteArray answer = clients[std::size_t(i)]->answer();
            const QList<QByteArray> parts = answer.split(';');
            QVERIFY2(parts.size() == 2, answer.constData());
            QCOMPARE(parts[0], limits[i]);
            QVERIFY2(value.match(QString::fromLatin1(parts[1])).hasMatch(), answer.constData());
            QVERIFY2(parts[1] != "+9.91000000E+37", answer.constData());
        }
    }
    for (const auto &client : clients)
        QCOMPARE(client->query("SYST:ERR?"), QByteArray("0,\"No error\""));

    // A seventeenth is closed at once.
    Client extra;
    QVERIFY(extra.connectTo(server.port));
    QVERIFY(extra.closedByServer());

    // Once one leaves, there is room again.
    clients.front()->socket.disconnectFromHost();
    // The server learns of the leave asynchronously: until then a newcomer is turned away.
    std::unique_ptr<Client> admitted;
    const auto tryAgain = [&] {
        if (!admitted) {
            auto next = std::make_unique<Client>();
            if (next->connectTo(server.port) && next->query("*OPC?") == "1")
                admitted = std::move(next);
        }
        return admitted != nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(tryAgain(), 10000);
    QCOMPARE(server.stop(SIGTERM), 0);
}

void TestScpiServer::clientLeavesMidQuery()
{
    Server server;
    QVERIFY2(server.start(QByteArray("readings=") + Reading12345mOhm + ";reply-delay=300"), server.err.constData());
    Client leaving;
    QVERIFY(leaving.connectTo(server.port));
    leaving.send("READ?;DATA:DATA?");
    leaving.socket.abort();

    Client staying;
    QVERIFY(staying.connectTo(server.port));
    QCOMPARE(staying.query("READ?;*OPC?"), QByteArray("+1.23450000E-02;1"));
    QCOMPARE(staying.query("SYST:ERR?"), QByteArray("0,\"No error\""));
    QCOMPARE(server.stop(SIGTERM), 0);
}

void TestScpiServer::abandonedWorkIsDropped_data()
{
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("reset");
    QTest::newRow("one client, 2000 lines, closes") << 1 << 2000 << false;
    QTest::newRow("one client, 2000 lines, resets") << 1 << 2000 << true;
    QTest::newRow("300 clients, a line each, close") << 300 << 1 << false;
    QTest::newRow("300 clients, a line each, reset") << 300 << 1 << true;
}

// Clients flood the server with slow queries (a line of three samples at 200 ms each)
// and go: what they left is not carried out. A newcomer's own READ? is answered at once,
// not after minutes of abandoned samples.
void TestScpiServer::abandonedWorkIsDropped()
{
    QFETCH(int, clients);
    QFETCH(int, lines);
    QFETCH(bool, reset);
    Server server;
    QVERIFY2(server.start(QByteArray("readings=") + Reading12345mOhm + ";reply-delay=200"), server.err.constData());
    for (int c = 0; c < clients; ++c) {
        Client flooding;
        QVERIFY(flooding.connectTo(server.port));
        QByteArray text;
        for (int i = 0; i < lines; ++i)
            text += "READ?;READ?;READ?\n";
        flooding.socket.write(text);
        flooding.socket.waitForBytesWritten(5000);
        if (reset) {
            flooding.socket.abort();
        } else {
            flooding.socket.disconnectFromHost();
            QVERIFY(flooding.socket.state() == QAbstractSocket::UnconnectedState
                    || flooding.socket.waitForDisconnected(5000));
        }
    }
    // The server learns of the last leaves asynchronously: until then a newcomer may be
    // turned away.
    std::unique_ptr<Client> newcomer;
    const auto admitted = [&] {
        auto next = std::make_unique<Client>();
        if (next->connectTo(server.port) && next->query("*OPC?") == "1")
            newcomer = std::move(next);
        return newcomer != nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(admitted(), 5000);
    QCOMPARE(newcomer->query("READ?"), QByteArray("+1.23450000E-02"));
    QCOMPARE(server.stop(SIGTERM), 0);
}

// While one client's line waits on a slow instrument, another's *IDN?, SYST:ERR? and
// *OPC? are answered before it.
void TestScpiServer::answersWithoutInstrumentDoNotWait()
{
    Server server;
    QVERIFY2(server.start(QByteArray("readings=") + Reading12345mOhm + ";reply-delay=1000;announce-requests"),
             server.err.constData());
    Client slow;
    QVERIFY(slow.connectTo(server.port));
    Client quick;
    QVERIFY(quick.connectTo(server.port));
    slow.send("READ?;READ?;READ?");
    QVERIFY(server.waitForSaid("simulated measurement request 1\n")); // the slow line has started
    const QByteArray quickAnswer = quick.query("*IDN?;SYST:ERR?;*OPC?");
    QVERIFY2(quickAnswer.startsWith("Simulated instruments,") && quickAnswer.endsWith(";0,\"No error\";1"),
             quickAnswer.constData());
    QVERIFY(!slow.socket.waitForReadyRead(0) && slow.socket.bytesAvailable() == 0);
    QCOMPARE(slow.answer(), QByteArray("+1.23450000E-02;+1.23450000E-02;+1.23450000E-02"));
    QCOMPARE(server.stop(SIGTERM), 0);
}

// printf '...' | nc -N host port: every query sent before the client shut its sending
// side is answered, then the server closes.
void TestScpiServer::halfClosedClientIsAnswered()
{
    Server server;
    QVERIFY2(server.start(QByteArray("readings=") + Reading12345mOhm + ";reply-delay=100"), server.err.constData());
    Client client;
    QVERIFY(client.connectTo(server.port));
    client.socket.write("*OPC?\nREAD?\nFOO?\nSYST:ERR?\nMEAS?"); // the last line without its end
    QVERIFY(client.socket.waitForBytesWritten(5000));
    QCOMPARE(::shutdown(int(client.socket.socketDescriptor()), SHUT_WR), 0);
    QCOMPARE(client.answer(), QByteArray("1"));
    QCOMPARE(client.answer(), QByteArray("+1.23450000E-02"));
    QCOMPARE(client.answer(), QByteArray("-113,\"Undefined header\""));
    QCOMPARE(client.answer(), QByteArray("+1.23450000E-02"));
    QVERIFY(client.closedByServer());
    QCOMPARE(server.stop(SIGTERM), 0);
}

// A client that keeps a line incomplete, a byte a second, is closed after 10 s; a
// client on a line of its own meanwhile is not.
void TestScpiServer::stalledLineIsClosed()
{
    Server server;
    QVERIFY2(server.start(QByteArray()), server.err.constData());
    Client stalling;
    QVERIFY(stalling.connectTo(server.port));
    Client working;
    QVERIFY(working.connectTo(server.port));
    bool closed = false;
    for (int second = 0; second < 20 && !closed; ++second) {
        stalling.socket.write("*");
        stalling.socket.flush();
        QCOMPARE(working.query("*OPC?"), QByteArray("1"));
        closed = stalling.socket.waitForDisconnected(1000);
    }
    QVERIFY(closed);
    QCOMPARE(working.query("SYST:ERR?"), QByteArray("0,\"No error\""));
    QCOMPARE(server.stop(SIGTERM), 0);
}

// With every slot taken a newcomer is turned away, unless a client has been idle for
// 10 s: then the one idle for longest gives up its place.
void TestScpiServer::idleClientMakesRoom()
{
    Server server;
    QVERIFY2(server.start(QByteArray(), {QStringLiteral("--max-clients"), QStringLiteral("2")}), server.err.constData());
    Client first;
    QVERIFY(first.connectTo(server.port));
    QCOMPARE(first.query("*OPC?"), QByteArray("1"));
    // Real time is the point of this case: the first client's last word comes 500 ms
    // before the second's, so it is the one idle for longest.
    QTest::qWait(500);
    Client second;
    QVERIFY(second.connectTo(server.port));
    QCOMPARE(second.query("*OPC?"), QByteArray("1"));
    Client turnedAway;
    QVERIFY(turnedAway.connectTo(server.port));
    QVERIFY(turnedAway.closedByServer());

    // Both clients stay idle past the 10 s after which a place can be given up.
    QTest::qWait(11000);
    Client admitted;
    QVERIFY(admitted.connectTo(server.port));
    QCOMPARE(admitted.query("*OPC?"), QByteArray("1"));
    QVERIFY(first.closedByServer());
    QCOMPARE(second.query("*OPC?"), QByteArray("1"));
    QCOMPARE(server.stop(SIGTERM), 0);
}

void TestScpiServer::endsOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

// With a client connected and a long line under way: exit status 0 within one exchange,
// the client disconnected.
void TestScpiServer::endsOnSignal()
{
    QFETCH(int, signalNumber);
    Server server;
    QVERIFY2(server.start(QByteArray("reply-delay=1000;announce-requests")), server.err.constData());
    Client client;
    QVERIFY(client.connectTo(server.port));
    QCOMPARE(client.query("*OPC?"), QByteArray("1"));
    // 100 samples of a second each: the server ends within the one under way, not after
    // the line (stop() waits 10 s).
    QByteArray line = "READ?";
    for (int i = 1; i < 100; ++i)
        line += ";READ?";
    client.send(line);
    QVERIFY(server.waitForSaid("simulated measurement request 1\n")); // the first exchange is under way
    QCOMPARE(server.stop(signalNumber), 0);
    QVERIFY(client.closedByServer());
}

void TestScpiServer::refusesToStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArrayList>("messages");

    QTest::newRow("port out of range") << QStringList{"serve", "--port", "65536"} << QByteArray() << 2
                                       << QByteArrayList{"--port must be a whole number from 0 to 65535, not “65536”"};
    QTest::newRow("port not a number") << QStringList{"serve", "--port", "50x"} << QByteArray() << 2
                                       << QByteArrayList{"not “50x”"};
    QTest::newRow("host name, not an address") << QStringList{"serve", "--listen", "localhost"} << QByteArray() << 2
                                               << QByteArrayList{"--listen needs an IP address, not “localhost”"};
    QTest::newRow("--port with read") << QStringList{"read", "--port", "5025"} << QByteArray() << 2
                                      << QByteArrayList{"option --port does not apply to the read command"};
    QTest::newRow("Modbus port out of range")
            << QStringList{"serve", "--port", "0", "--modbus-port", "70000"} << QByteArray() << 2
            << QByteArrayList{"--modbus-port must be a whole number from 0 to 65535, not “70000”"};
    QTest::newRow("no client allowed") << QStringList{"serve", "--max-clients", "0"} << QByteArray() << 2
                                       << QByteArrayList{"--max-clients must be a whole number from 1 to 1000, not “0”"};
    QTest::newRow("--modbus-port with log") << QStringList{"log", "--modbus-port", "1502"} << QByteArray() << 2
                                            << QByteArrayList{"option --modbus-port does not apply to the log command"};
    QTest::newRow("--modbus-read-only without a Modbus server")
            << QStringList{"serve", "--port", "0", "--modbus-read-only"} << QByteArray() << 2
            << QByteArrayList{"--modbus-read-only applies only with --modbus-port"};
    QTest::newRow("no instrument") << QStringList{"serve", "--port", "0"} << QByteArray("no-device") << 3
                                   << QByteArrayList{"no micro-ohmmeter (USB 1a86:e429) found"};
    // A documentation address (TEST-NET-1) that no interface here has: the warning comes
    // first, then the bind fails, and nothing ever listens beyond loopback.
    QTest::newRow("address of no interface here")
            << QStringList{"serve", "--port", "0", "--listen", "192.0.2.1"} << QByteArray() << 1
            << QByteArrayList{"warning: serving on 192.0.2.1: anyone who can reach this address can read the meter",
                              "a SCPI client can change only its own connection's settings",
                              "cannot listen on 192.0.2.1 port 0"};
    QTest::newRow("Modbus reachable: what a client can change")
            << QStringList{"serve", "--port", "0", "--modbus-port", "0", "--listen", "192.0.2.1"} << QByteArray() << 1
            << QByteArrayList{"warning: any Modbus client can change the limits, switch the limit test and write the "
                              "acknowledged counter; --modbus-read-only refuses every write"};
}

void TestScpiServer::refusesToStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, scenario);
    QFETCH(int, status);
    QFETCH(QByteArrayList, messages);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OHM_SIM_SCENARIO"), QString::fromUtf8(scenario));
    process.setProcessEnvironment(env);
    process.start(SimulatedCli, arguments);
    QVERIFY(process.waitForFinished(20000));
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    for (const QByteArray &message : messages)
        QVERIFY2(err.contains(message), err.constData());
    QVERIFY2(!err.contains("listening on"), err.constData());
}

void TestScpiServer::portInUse_data()
{
    QTest::addColumn<bool>("modbus");
    QTest::newRow("SCPI port") << false;
    QTest::newRow("Modbus port") << true;
}

// Either server's port taken: nothing listens, status 1.
void TestScpiServer::portInUse()
{
    QFETCH(bool, modbus);
    QTcpServer holder; // this test holds the port
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    const QString held = QString::number(holder.serverPort());
    QProcess server;
    server.start(SimulatedCli, modbus ? QStringList{"serve", "--port", "0", "--modbus-port", held}
                                      : QStringList{"serve", "--port", held});
    QVERIFY(server.waitForFinished(20000));
    const QByteArray err = server.readAllStandardError();
    QCOMPARE(server.exitCode(), 1);
    QVERIFY2(err.contains("cannot listen on 127.0.0.1 port " + QByteArray::number(holder.serverPort())),
             err.constData());
    QVERIFY2(!err.contains("listening on"), err.constData());
}

// The server holds the instrument's node for as long as it runs: another program of
// ours is refused the node (status 6) meanwhile, and gets it once the server has ended.
void TestScpiServer::holdsTheNode()
{
    Server server;
    QVERIFY2(server.start(QByteArray()), server.err.constData());
    QProcess other;
    other.start(SimulatedCli, {QStringLiteral("read")});
    QVERIFY(other.waitForFinished(20000));
    QCOMPARE(other.exitCode(), 6);
    QVERIFY2(other.readAllStandardError().contains("in use by another program"), "no message about the node");

    Client client;
    QVERIFY(client.connectTo(server.port));
    QCOMPARE(client.query("*OPC?"), QByteArray("1"));
    QCOMPARE(server.stop(SIGINT), 0);

    other.start(SimulatedCli, {QStringLiteral("read")});
    QVERIFY(other.waitForFinished(20000));
    QCOMPARE(other.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestScpiServer)
#include "tst_scpiserver.moc"
