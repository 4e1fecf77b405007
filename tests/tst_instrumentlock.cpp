// One program per instrument node. The window and the logger each lock a node (a lock
// file named after it in the runtime folder) before their first exchange with it and
// hold the lock while the node is open: two loggers, or a logger and the window, never
// share a node and take each other's replies. A holder that is killed leaves its file
// behind and blocks nothing; a runtime folder that cannot hold lock files gives way to
// the temporary folder, for the window's one-copy lock too.
//
// The loggers are the simulated logger's executable, each with a simulated instrument
// of its own at /dev/hidraw60, the node of the window's simulated instrument here too:
// only the lock keeps them apart.

#include "testsupport.h"

#include "app/singleinstance.h"
#include "device/instrumentlink.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/file.h>
#include <unistd.h>

using sim::SimInstrument;

namespace {

const QString SimulatedCli = QStringLiteral(OHM_CLI_DIR "/micro-ohm-meter-cli-simulated");

// Generous: sanitizer builds start slowly.
constexpr int Patience = 20000;

using testsupport::Run;

// The logger runs in its own process with this test's runtime and temporary folders
// (the environment as it is when it starts).
void startLogger(QProcess &process, const QStringList &arguments)
{
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process.start(SimulatedCli, arguments);
}

Run runLogger(const QStringList &arguments)
{
    return testsupport::runProgram(SimulatedCli, arguments, QProcessEnvironment::systemEnvironment(), Patience);
}

// A logger that samples until it is told to stop, started and watched until its first
// row is on its standard output: from then on it holds its node.
class RunningLogger
{
public:
    RunningLogger() { startLogger(process, {QStringLiteral("log"), QStringLiteral("--interval"), QStringLiteral("100")}); }
    ~RunningLogger()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // Waits for the CSV header and one row.
    bool sampling()
    {
        while (output.count('\n') < 2) {
            if (!process.waitForReadyRead(Patience))
                return false;
            output += process.readAllStandardOutput();
        }
        return true;
    }

    QProcess process;
    QByteArray output;
};

const QString LockName = QStringLiteral("micro-ohm-meter-hidraw60.lock");

// True when nobody holds the lock file at `path`: this process can take it (and lets
// it go again at once).
bool lockIsFree(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const bool free = ::flock(file.handle(), LOCK_EX | LOCK_NB) == 0;
    if (free)
        ::flock(file.handle(), LOCK_UN);
    return free;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<sim::SimNode>)

class TestInstrumentLock : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> runtime;
    std::unique_ptr<QTemporaryDir> temporary;
    QByteArray savedTemporary;

    QString runtimeLock() const { return runtime->path() + QLatin1Char('/') + LockName; }

    // The message of a logger refused a node held by another program.
    static void verifyRefused(const Run &run)
    {
        QVERIFY2(!run.crashed, run.err.constData());
        QVERIFY2(run.exitCode == 6, (QByteArray::number(run.exitCode) + ": " + run.err).constData());
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains("micro-ohm-meter-cli: /dev/hidraw60 is in use by another program"),
                 run.err.constData());
    }

    static void verifyOneRow(const Run &run)
    {
        QVERIFY2(!run.crashed && run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out.count('\n'), 2); // header and the row
    }

private slots:
    void initTestCase()
    {
        testsupport::configureOnce();
        savedTemporary = qgetenv("TMPDIR");
    }

    // Every case starts with fresh runtime and temporary folders, so that nothing a
    // case leaves behind is mistaken for a holder by the next one.
    void init()
    {
        runtime = std::make_unique<QTemporaryDir>();
        temporary = std::make_unique<QTemporaryDir>();
        QVERIFY(runtime->isValid() && temporary->isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
        qputenv("TMPDIR", QFile::encodeName(temporary->path()));
        SimInstrument::instance().reset();
        SimInstrument::instance().setTimeScale(0.02);
    }

    void cleanup()
    {
        if (savedTemporary.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemporary);
        temporary.reset();
        runtime.reset();
    }

    // The second logger neither reads nor lists the node the first one samples; once
    // the first has ended, the node is free again.
    void secondLoggerIsRefused()
    {
        RunningLogger first;
        QVERIFY(first.sampling());
        QVERIFY(QFileInfo::exists(runtimeLock()));

        verifyRefused(runLogger({QStringLiteral("read")}));
        verifyRefused(runLogger({QStringLiteral("read"), QStringLiteral("--device"), QStringLiteral("/dev/hidraw60")}));
        const Run list = runLogger({QStringLiteral("list")});
        QCOMPARE(list.exitCode, 6);
        QCOMPARE(list.out, QByteArray("/dev/hidraw60: in use by another program\n"));

        first.process.terminate();
        QVERIFY(first.process.waitForFinished(Patience));
        QCOMPARE(first.process.exitCode(), 0);
        verifyOneRow(runLogger({QStringLiteral("read")}));
    }

    // A logger killed outright cannot give its lock up; its lock file stays, and the
    // next logger samples all the same.
    void killedHolderDoesNotBlock()
    {
        RunningLogger first;
        QVERIFY(first.sampling());
        first.process.kill(); // SIGKILL
        QVERIFY(first.process.waitForFinished(Patience));
        QCOMPARE(first.process.exitStatus(), QProcess::CrashExit);

        QVERIFY(QFileInfo::exists(runtimeLock()));
        verifyOneRow(runLogger({QStringLiteral("read")}));
    }

    // The window and a logger on one node, whichever comes first.
    void windowAndLogger()
    {
        SimInstrument &sim = SimInstrument::instance();
        // The live reading: 1250 / 100 with two decimals in Ω.
        sim.setReading(SimInstrument::encodeReading(1250, 2, 2, 2));
        testsupport::ModalAnswerer boxes;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *connectEdit = testsupport::widget<QLineEdit>(window, "connectEdit");
        auto *statusBar = testsupport::widget<QStatusBar>(window, "statusbar");
        auto *start = testsupport::widget<QPushButton>(window, "readbackBtn");
        auto *stop = testsupport::widget<QPushButton>(window, "pushButton");
        QTRY_COMPARE(connectEdit->text(), QStringLiteral("Waiting to connect..."));
        testsupport::widget<QSpinBox>(window, "spinBox")->setValue(100);

        {
            // The logger first: the window does not exchange a frame with the node.
            RunningLogger logger;
            QVERIFY(logger.sampling());
            sim.clearLog();
            start->click();
            QCOMPARE(connectEdit->text(), QStringLiteral("Not open"));
            QCOMPARE(connectEdit->styleSheet(), QStringLiteral("color:red;"));
            QCOMPARE(statusBar->currentMessage(),
                     QStringLiteral("The instrument /dev/hidraw60 is in use by another program"));
            QCOMPARE(start->styleSheet(), testsupport::StartIdleStyle);
            QCOMPARE(stop->styleSheet(), testsupport::StopIdleStyle);
            QCOMPARE(sim.openCalls(), 0);
            QVERIFY(sim.writes().empty());
            QVERIFY(!window.isSampling());
        }

        // The window first (the logger above has been killed).
        start->click();
        QCOMPARE(connectEdit->text(), QStringLiteral("Connected"));
        QVERIFY(window.isSampling());
        verifyRefused(runLogger({QStringLiteral("read")}));

        // Stopped, the window closes the node and gives it up (once a sample still
        // under way has ended).
        stop->click();
        QTRY_VERIFY_WITH_TIMEOUT(lockIsFree(runtimeLock()), Patience);
        verifyOneRow(runLogger({QStringLiteral("read")}));
    }

    // A runtime folder without room for a lock file: the lock file goes to the
    // temporary folder, named for the user, and still keeps a second copy out.
    void fallbackToTemporaryFolder_data()
    {
        QTest::addColumn<QString>("runtimeFolder");
        QTest::newRow("missing, cannot be made (a file is in the way)") << QStringLiteral("blocker/run");
        // /proc takes no new files, not even from root.
        QTest::newRow("takes no files") << QStringLiteral("/proc");
        QTest::newRow("not set") << QString();
    }

    void fallbackToTemporaryFolder()
    {
        QFETCH(QString, runtimeFolder);
        if (runtimeFolder.isEmpty()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            if (runtimeFolder.startsWith(QLatin1String("blocker"))) {
                QFile blocker(runtime->filePath(QStringLiteral("blocker")));
                QVERIFY(blocker.open(QIODevice::WriteOnly));
                runtimeFolder = runtime->filePath(runtimeFolder);
            }
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
        }
        const QString uid = QString::number(getuid());

        // The window's one-copy lock.
        {
            const SingleInstance first(QStringLiteral("micro-ohm-meter"));
            QVERIFY(first.isFirst());
            QCOMPARE(first.lockPath(), temporary->path() + QStringLiteral("/micro-ohm-meter-%1.lock").arg(uid));
            QVERIFY(!SingleInstance(QStringLiteral("micro-ohm-meter")).isFirst());
        }
        QVERIFY(SingleInstance(QStringLiteral("micro-ohm-meter")).isFirst());

        // The node lock between two loggers.
        RunningLogger first;
        QVERIFY(first.sampling());
        QVERIFY(QFileInfo::exists(temporary->path() + QStringLiteral("/micro-ohm-meter-hidraw60-%1.lock").arg(uid)));
        verifyRefused(runLogger({QStringLiteral("read")}));
    }

    // Discovery inside one program: a node another program holds is not opened, and the
    // next node is tried; when the held node is the only one, nothing is opened and the
    // failure says why.
    void discoverySkipsHeldNodes_data()
    {
        using Kind = sim::SimNode::Kind;
        QTest::addColumn<std::vector<sim::SimNode>>("nodes");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("keptNode");

        QTest::newRow("the instrument alone")
            << std::vector<sim::SimNode>{{"/dev/hidraw60", Kind::Instrument}} << false << QString();
        QTest::newRow("held node first, the instrument next")
            << std::vector<sim::SimNode>{{"/dev/hidraw60", Kind::Silent}, {"/dev/hidraw61", Kind::Instrument}}
            << true << QStringLiteral("/dev/hidraw61");
    }

    void discoverySkipsHeldNodes()
    {
        QFETCH(std::vector<sim::SimNode>, nodes);
        QFETCH(bool, answered);
        QFETCH(QString, keptNode);
        SimInstrument &sim = SimInstrument::instance();
        sim.setNodes(nodes);

        // Another process holds /dev/hidraw60: flock(1) takes the same kind of lock.
        QProcess holder;
        holder.start(QStringLiteral("bash"),
                     {QStringLiteral("-c"),
                      QStringLiteral("exec 9>\"$1\"; flock --nonblock 9 && echo locked && exec sleep 60"),
                      QStringLiteral("holder"), runtimeLock()});
        QVERIFY(holder.waitForReadyRead(Patience));
        QCOMPARE(holder.readAllStandardOutput(), QByteArray("locked\n"));

        InstrumentLink link;
        const std::vector<InstrumentLink::NodeProbe> probes = link.probeNodes();
        QCOMPARE(probes.size(), nodes.size());
        QCOMPARE(QString::fromStdString(probes[0].path), QStringLiteral("/dev/hidraw60"));
        QVERIFY(probes[0].state == InstrumentLink::NodeState::HeldElsewhere);
        for (const sim::WriteRecord &write : sim.writes())
            QVERIFY(write.path != "/dev/hidraw60");

        sim.clearLog();
        const InstrumentLink::Connection connection = link.connect();
        QCOMPARE(connection.answered, answered);
        QCOMPARE(QString::fromStdString(connection.path), keptNode);
        QCOMPARE(connection.handle != nullptr, answered);
        QCOMPARE(sim.openCalls(), int(nodes.size()) - 1);
        for (const sim::WriteRecord &write : sim.writes())
            QVERIFY(write.path != "/dev/hidraw60");
        if (!answered) {
            QVERIFY(connection.failure == InstrumentLink::OpenFailure::HeldElsewhere);
            QCOMPARE(QString::fromStdString(connection.failedPath), QStringLiteral("/dev/hidraw60"));
        }
        link.close(connection.handle);

        holder.kill();
        QVERIFY(holder.waitForFinished());
    }
};

QTEST_MAIN(TestInstrumentLock)
#include "tst_instrumentlock.moc"
