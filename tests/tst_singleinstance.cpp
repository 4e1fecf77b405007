// One running copy per user: the lock file in the runtime folder, a second start
// refused with a message box, and a lock left behind by a killed copy that does not
// block the next start.

#include "app/singleinstance.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir runtime;
    QByteArray savedRuntime;

private slots:
    void initTestCase()
    {
        testsupport::configureOnce();
        QVERIFY(runtime.isValid());
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }

    void cleanupTestCase() { qputenv("XDG_RUNTIME_DIR", savedRuntime); }

    // The second copy is refused with a box in English, the first keeps its lock, and
    // once the first has gone the next start goes through.
    void secondCopyIsRefused()
    {
        testsupport::ModalAnswerer boxes;
        auto first = std::make_unique<SingleInstance>(QStringLiteral("micro-ohm-meter"));
        QVERIFY(first->isFirst());
        QCOMPARE(first->lockPath(), runtime.path() + QStringLiteral("/micro-ohm-meter.lock"));
        QVERIFY(startOnlyOnce(*first));
        QVERIFY(boxes.seen.isEmpty());

        {
            const SingleInstance second(QStringLiteral("micro-ohm-meter"));
            QVERIFY(!second.isFirst());
            QVERIFY(!startOnlyOnce(second));
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen.first().title, QStringLiteral("Micro Ohm Meter"));
            QCOMPARE(boxes.seen.first().text,
                     QStringLiteral("Micro Ohm Meter is already running. Only one program at a time "
                                    "can talk to the instrument."));
        }
        // The refused copy did not take the lock away from the first.
        QVERIFY(!SingleInstance(QStringLiteral("micro-ohm-meter")).isFirst());
        // The simulated build has a lock of its own.
        QVERIFY(SingleInstance(QStringLiteral("micro-ohm-meter-simulated")).isFirst());

        first.reset();
        QVERIFY(SingleInstance(QStringLiteral("micro-ohm-meter")).isFirst());
        QVERIFY(QFileInfo::exists(runtime.path() + QStringLiteral("/micro-ohm-meter.lock")));
    }

    // Another process holds the lock (flock(1) takes the same kind of lock, on a file
    // descriptor the shell then hands to sleep); killed outright, it leaves its lock
    // file behind, and that blocks nothing.
    void lockOfAKilledCopyDoesNotBlock()
    {
        const QString path = runtime.path() + QStringLiteral("/micro-ohm-meter.lock");
        QProcess holder;
        holder.start(QStringLiteral("bash"),
                     {QStringLiteral("-c"), QStringLiteral("exec 9>\"$1\"; flock --nonblock 9 && echo locked && exec sleep 60"),
                      QStringLiteral("holder"), path});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAllStandardOutput(), QByteArray("locked\n"));
        QVERIFY(!SingleInstance(QStringLiteral("micro-ohm-meter")).isFirst());

        holder.kill(); // SIGKILL: no chance to clean up
        QVERIFY(holder.waitForFinished());
        QVERIFY(SingleInstance(QStringLiteral("micro-ohm-meter")).isFirst());
        QVERIFY(QFileInfo::exists(path));
    }

    // Without a runtime folder the lock file goes to the temporary folder, named for
    // the user.
    void fallbackWithoutRuntimeFolder()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        const SingleInstance instance(QStringLiteral("micro-ohm-meter-test"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QCOMPARE(instance.lockPath(), QDir::tempPath() + QStringLiteral("/micro-ohm-meter-test-%1.lock").arg(getuid()));
        QVERIFY(instance.isFirst());
        QFile::remove(instance.lockPath());
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
