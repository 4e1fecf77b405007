/*
 * Holds the callers' half of the publisher: these methods change the state in Shared under its
 * mutex and wake the thread started by start(), which runs Shared::run(). A new row goes either
 * into the memory queue or, once that is full, into the spill list as a byte range of its file.
 * Rows in the spill list come after those in the queue, so append() must not use the queue while a
 * range is waiting. resume() fills the spill list from a file left by an earlier run and so
 * belongs before start(). finish() sets the deadline, joins the thread and counts what is left.
 */
#include "publish/mqttpublisher.h"

#include "publish/journalfile.h"
#include "publish/mqttpublisherstate.h"
#include "publish/publishmessage.h"

#include <QFileInfo>

#include <mosquitto.h>

#include <algorithm>

using namespace mqttpublishing;
using namespace journalfile;

namespace {

// mosquitto_lib_init() is not thread-safe, so call_once lets several publishers start from
// different threads.
void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

} // namespace

MqttPublisher::MqttPublisher(const Settings &settings)
    : shared(std::make_shared<Shared>())
{
    // Both limits are raised to at least 1. append() casts memoryRows to std::size_t, where a
    // negative value would become a huge limit.
    shared->settings = settings;
    shared->settings.memoryRows = std::max(1, settings.memoryRows);
    shared->settings.windowRows = std::max(1, settings.windowRows);
    shared->statusTopic = (settings.url.topic + QStringLiteral("/status")).toUtf8();
}

MqttPublisher::~MqttPublisher()
{
    finish(0);
}

void MqttPublisher::start()
{
    initLibrary();
    if (shared->thread.joinable())
        return;
    // The thread gets a plain pointer, not a share of the ownership. That holds because the
    // destructor joins it through finish() before `shared` is released.
    Shared *s = shared.get();
    shared->thread = std::thread([s] { s->run(); });
}

void MqttPublisher::setListener(std::function<void(const Status &)> listener)
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->listener = std::move(listener);
}

void MqttPublisher::append(const QString &journal, const QString &subtopic, const QStringList &columns,
                           const QByteArray &line, const QList<QPair<QString, QString>> &fileExtras)
{
    Shared &s = *shared;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.finishing)
        return;
    std::shared_ptr<Journal> file;
    // One file published under two subtopics gets two Journal objects, each with its own topic and
    // end.
    const QString key = subtopic + QLatin1Char('\n') + journal;
    const auto found = s.journals.find(key);
    if (found != s.journals.end()) {
        file = found->second;
    } else {
        file = s.newJournal(journal, subtopic, columns, fileExtras);
        // The line was just written: the file ended where it begins.
        file->end = journal.isEmpty() ? 0 : std::max<qint64>(0, QFileInfo(journal).size() - line.size());
        // A use count of 1 means that only the map holds the journal, so no queued row or segment
        // needs it. A dirty one stays, as its marker is still to be written.
        if (s.journals.size() >= MaxJournals) {
            for (auto it = s.journals.begin(); it != s.journals.end();) {
                if (it->second.use_count() == 1 && !it->second->dirty)
                    it = s.journals.erase(it);
                else
                    ++it;
            }
        }
        file->remember = s.settings.rememberDelivered && !journal.isEmpty();
        // With the map still full, the journal lives only through the row or segment that refers
        // to it, and the next append() for that key builds a new one.
        if (s.journals.size() < MaxJournals)
            s.journals[key] = file;
    }
    // For a first line of 40 bytes that brought the file to 1000, `end` starts at 960, so the row
    // covers 960 to 1000.
    const qint64 offset = file->end;
    file->end += line.size();
    // Free room in memory is not enough: while a segment waits, a new row placed in the queue
    // would overtake the older rows in it.
    if (s.spill.empty() && s.queue.size() < std::size_t(s.settings.memoryRows)) {
        s.queue.push_back(Entry{file, line, journal.isEmpty() ? -1 : file->end});
        s.wake();
        return;
    }
    if (journal.isEmpty()) {
        ++s.status.lost; // nowhere to read it back from
        return;
    }
    // A row that directly follows the last segment in the same file extends it: 1000 to 1040 with
    // 1 row becomes 1000 to 1090 with 2. A long outage with one journal thus adds no list entries.
    if (!s.spill.empty() && s.spill.back().journal == file && s.spill.back().end == offset) {
        Segment &last = s.spill.back();
        last.end = file->end;
        ++last.rows;
    } else {
        s.spill.push_back(Segment{file, offset, file->end, 1});
    }
    ++s.spilledRows;
}

MqttPublisher::Status MqttPublisher::status() const
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->snapshotLocked();
}

qint64 MqttPublisher::finish(double drainSeconds)
{
    Shared &s = *shared;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Only the first call sets the deadline. The destructor's finish(0) after an earlier
        // finish() merely counts again.
        if (!s.finishing) {
            s.finishing = true;
            const double seconds = s.drainEnded ? 0.0 : std::clamp(drainSeconds, 0.0, 24.0 * 3600.0);
            s.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        }
        s.changed.notify_all();
    }
    s.wake();
    if (s.thread.joinable())
        s.thread.join();
    // Taken again only after the join, since the thread may need the mutex to end.
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.undeliveredLocked() + s.status.lost;
}

void MqttPublisher::endDrain()
{
    Shared &s = *shared;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.drainEnded = true;
        // The deadline can only move earlier here. When no drain has begun, `drainEnded` makes the
        // later finish() use zero seconds.
        if (s.finishing)
            s.deadline = std::min(s.deadline, Clock::now());
        s.changed.notify_all();
    }
    s.wake();
}

void MqttPublisher::setStatusState(const QByteArray &state)
{
    Shared &s = *shared;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.statusState == state)
            return;
        s.statusState = state;
        s.statusDirty = true;
    }
    s.wake();
}

qint64 MqttPublisher::resume(const QString &journal, const QString &subtopic, const QStringList &columns,
                             QString &error, qint64 fromRow, qint64 *takenAsDelivered)
{
    Shared &s = *shared;
    if (takenAsDelivered)
        *takenAsDelivered = 0;
    qint64 records = 0, firstEnd = 0, size = 0;
    // Reading from byte 0 makes the header the first record, so `firstEnd` is where the data rows
    // begin.
    if (!countRecords(journal, 0, records, firstEnd, size) || firstEnd <= 0) {
        error = QStringLiteral("cannot read %1").arg(journal);
        return -1;
    }
    qint64 offset = 0;
    QByteArray line;
    qint64 from = 0; // where the rows not yet acknowledged begin
    if (fromRow > 0) {
        // Asked for: the rows from that number on, and the marker made to say so.
        if (!rowOffset(journal, fromRow, from)) {
            error = QStringLiteral("cannot read %1").arg(journal);
            return -1;
        }
        // The marker is moved even if it stood further on, so the next run also starts from this
        // row if nothing is acknowledged in this one.
        if (!writeMarker(journal, from, lastRecord(journal, from))) {
            error = QStringLiteral("cannot write %1").arg(markerPath(journal));
            return -1;
        }
    } else if (!QFileInfo::exists(markerPath(journal))) {
        // Publishing starts here: the rows already in the file are not for the broker.
        // (Or the marker was deleted: the caller says how many rows that leaves out.)
        from = size;
        // The header is among the records: 6 records mean 5 rows left out.
        if (takenAsDelivered)
            *takenAsDelivered = records - 1;
        line = lastRecord(journal, size);
        if (!writeMarker(journal, size, line)) {
            error = QStringLiteral("cannot write %1").arg(markerPath(journal));
            return -1;
        }
    } else if (readMarker(journal, offset, line) && offset <= size && lastRecord(journal, offset) == line) {
        // The offset alone proves little, as another file may be just as long; the record ending
        // there must also equal the one in the marker.
        from = offset;
    } else {
        // Not the file the marker speaks of (replaced, or cut), or a marker that cannot
        // be read: all its rows are sent, a row twice rather than not at all.
        from = firstEnd;
        if (!writeMarker(journal, firstEnd, lastRecord(journal, firstEnd))) {
            error = QStringLiteral("cannot write %1").arg(markerPath(journal));
            return -1;
        }
    }
    qint64 rows = 0, ignored = 0, end = 0;
    if (!countRecords(journal, from, rows, ignored, end)) {
        error = QStringLiteral("cannot read %1").arg(journal);
        return -1;
    }
    // The file work above runs without the lock; only the change to the shared lists needs it.
    std::lock_guard<std::mutex> lock(s.mutex);
    auto file = s.newJournal(journal, subtopic, columns, {});
    // append() finds this journal by its key and continues from `end` instead of working it out
    // from the file size.
    file->end = end;
    file->remember = true;
    s.journals[subtopic + QLatin1Char('\n') + journal] = file;
    if (rows > 0) {
        s.spill.push_back(Segment{file, from, end, rows});
        s.spilledRows += rows;
    }
    return rows;
}
