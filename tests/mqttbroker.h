#pragma once
// A real MQTT broker for tests and benchmarks: Debian's mosquitto with a configuration
// of our own, on a free port of the loopback interface, its persistence in a temporary
// folder; and a subscriber with a persistent session (mosquitto_sub -c, QoS 1) that
// collects what is published. Nothing here reaches beyond 127.0.0.1.

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mqtttest {

const QString Broker = QStringLiteral("/usr/sbin/mosquitto");
const QString Subscriber = QStringLiteral("/usr/bin/mosquitto_sub");

// A port on 127.0.0.1 that nothing listens on right now.
inline int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// True once something accepts connections on 127.0.0.1:port.
inline bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Waits for `done` for up to `ms` while Qt events run.
template<typename F>
bool waitFor(F done, int ms)
{
    return QTest::qWaitFor(done, ms);
}

// A port on 127.0.0.1 that nothing listens on for as long as this lives: a socket is
// bound to it and never listens, so connections are refused, and the port stays ours. One
// that freeLoopbackPort() has only found free (and let go) may meanwhile be taken by a
// broker or server of a test running beside this one, or become the local end of a
// connection to itself.
class RefusingPort
{
public:
    RefusingPort()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        if (fd >= 0)
            ::close(fd);
    }
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;
    int port = 0;

private:
    int fd = -1;
};

// A listening socket on loopback that never accepts: connects succeed (the kernel
// completes them) and nothing ever answers. A broker that hangs.
class SilentBroker
{
public:
    SilentBroker()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && ::listen(fd, 16) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~SilentBroker() { ::close(fd); }
    int port = 0;

private:
    int fd = -1;
};

class MosquittoBroker
{
public:
    MosquittoBroker() : port(freeLoopbackPort()) {}
    ~MosquittoBroker() { stop(); }

    int port;
    QString folder() const { return dir.path(); }

    // Lines added to the configuration (a password file, a TLS listener...).
    QStringList extraConfig;
    // With a password file: user and password.
    bool requirePassword(const QString &user, const QString &password)
    {
        const QString file = dir.filePath(QStringLiteral("passwords"));
        QFile(file).open(QIODevice::WriteOnly);
        const int rc = QProcess::execute(QStringLiteral("/usr/bin/mosquitto_passwd"),
                                         {QStringLiteral("-b"), file, user, password});
        authenticated = true;
        extraConfig << QStringLiteral("allow_anonymous false") << QStringLiteral("password_file %1").arg(file);
        return rc == 0;
    }

    // Starts it and waits until it takes connections.
    bool start()
    {
        QFile config(dir.filePath(QStringLiteral("mosquitto.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        QStringList lines{QStringLiteral("listener %1 127.0.0.1").arg(port),
                          QStringLiteral("persistence true"),
                          QStringLiteral("persistence_location %1/").arg(dir.path()),
                          // Sessions reach the disk within a second, so that a broker
                          // that is killed keeps them.
                          QStringLiteral("autosave_interval 1"),
                          // Standard error is not buffered: a test can follow the
                          // log as it is written.
                          QStringLiteral("log_dest stderr"),
                          QStringLiteral("log_type error"),
                          QStringLiteral("log_type warning"),
                          QStringLiteral("log_type notice")};
        if (!authenticated)
            lines << QStringLiteral("allow_anonymous true");
        if (::geteuid() == 0)
            lines << QStringLiteral("user root");
        lines += extraConfig;
        config.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        config.close();
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(Broker, {QStringLiteral("-c"), config.fileName()});
        if (!process.waitForStarted())
            return false;
        return waitFor([this] { return accepts(port) || process.state() == QProcess::NotRunning; }, 10000)
                && process.state() == QProcess::Running;
    }

    // SIGTERM: mosquitto saves its persistence file and ends.
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
        log += process.readAll();
    }

    // The broker saved its sessions and queues to disk after `time`.
    bool savedSince(const QDateTime &time) const
    {
        const QFileInfo db(dir.filePath(QStringLiteral("mosquitto.db")));
        return db.exists() && db.lastModified() > time;
    }

    // SIGSTOP: it hangs, connections stay open and nothing is read or acknowledged.
    void hang() { ::kill(pid_t(process.processId()), SIGSTOP); }
    // SIGKILL: what it had not saved is gone.
    void kill()
    {
        process.kill();
        process.waitForFinished();
    }

    QByteArray log;
    QProcess process;

private:
    QTemporaryDir dir;
    bool authenticated = false;
};

// mosquitto_sub -c -q 1 on TOPIC/#: a persistent session, so rows published while it
// is away (the broker restarting) wait for it at the broker.
class Subscription
{
public:
    // Subscribes, then publishes TOPIC/probe until it comes back: from then on the
    // session exists and keeps what is published for it.
    bool start(int port, const QString &topic)
    {
        this->topic = topic;
        static int counter = 0;
        const QString id = QStringLiteral("ohm-test-%1-%2").arg(::getpid()).arg(++counter);
        const QStringList broker{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                 QString::number(port)};
        process.start(Subscriber, broker + QStringList{QStringLiteral("-c"), QStringLiteral("-i"), id,
                                                       QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-v"),
                                                       QStringLiteral("-t"), topic + QStringLiteral("/#")});
        if (!process.waitForStarted())
            return false;
        return waitFor(
                [&] {
                    if (!of(QStringLiteral("probe")).isEmpty())
                        return true;
                    QProcess::execute(QStringLiteral("/usr/bin/mosquitto_pub"),
                                      broker + QStringList{QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-t"),
                                                           topic + QStringLiteral("/probe"), QStringLiteral("-m"),
                                                           QStringLiteral("ready")});
                    return false;
                },
                10000);
    }

    ~Subscription()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished();
    }

    struct Message {
        QString subtopic;
        QByteArray payload;
        QJsonObject json;
    };

    // Reads what arrived so far.
    void collect()
    {
        buffer += process.readAllStandardOutput();
        int end;
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            const QByteArray prefix = topic.toUtf8() + '/';
            if (!line.startsWith(prefix))
                continue;
            const int space = line.indexOf(' ');
            Message message;
            message.subtopic = QString::fromUtf8(line.mid(prefix.size(), space - prefix.size()));
            message.payload = line.mid(space + 1);
            message.json = QJsonDocument::fromJson(message.payload).object();
            messages << message;
        }
    }

    QList<Message> of(const QString &subtopic)
    {
        collect();
        QList<Message> found;
        for (const Message &m : messages)
            if (m.subtopic == subtopic)
                found << m;
        return found;
    }

    // The distinct "number" members of TOPIC/reading, in the order they first came.
    QList<int> numbers()
    {
        QList<int> seen;
        for (const Message &m : of(QStringLiteral("reading"))) {
            const int n = m.json.value(QStringLiteral("number")).toInt();
            if (!seen.contains(n))
                seen << n;
        }
        return seen;
    }

    QList<Message> messages;
    QProcess process;

private:
    QString topic;
    QByteArray buffer;
};

// The header and the first row of a CSV file of ours (no quoted commas), split into fields.
inline bool firstRow(const QString &path, QStringList &columns, QStringList &fields)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    columns = QString::fromUtf8(file.readLine().trimmed()).split(QLatin1Char(','));
    fields = QString::fromUtf8(file.readLine().trimmed()).split(QLatin1Char(','));
    return fields.size() == columns.size();
}

// Empty when `message` holds the row `fields` of a file with `columns`, each column once
// (a figure as the file's digits, anything else as the same string), and `extras` more
// members; otherwise what differs.
inline QString rowDifference(const Subscription::Message &message, const QStringList &columns,
                             const QStringList &fields, int extras)
{
    if (message.json.size() != columns.size() + extras)
        return QStringLiteral("%1 members, not %2").arg(message.json.size()).arg(columns.size() + extras);
    for (int i = 0; i < columns.size(); ++i) {
        const QByteArray key = '"' + columns.at(i).toUtf8() + "\":";
        if (message.payload.count(key) != 1)
            return QStringLiteral("%1 is not named once").arg(columns.at(i));
        const QJsonValue value = message.json.value(columns.at(i));
        const bool same = value.isDouble() ? message.payload.contains(key + fields.at(i).toUtf8() + ',')
                                           : value.toString() == fields.at(i);
        if (!same)
            return QStringLiteral("%1 is not %2 in %3")
                    .arg(columns.at(i), fields.at(i), QString::fromUtf8(message.payload));
    }
    return QString();
}

} // namespace mqtttest
