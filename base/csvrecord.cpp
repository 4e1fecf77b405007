/*
 * Scans CSV bytes one record at a time with strict rules, handing out fields as views instead of
 * copies. Each next() call parses from the committed position using local counters, and stores the
 * new position and line number only once a whole record is read. A record cut off by the end of a
 * piece therefore leaves that state as it was, while a fault is kept and ends the reading. Plain
 * fields point into the caller's bytes, which must outlive them; quoted ones point into a buffer
 * that the next call clears.
 */
#include "base/csvrecord.h"

namespace csv {
namespace {

// The bytes that end a plain field or are refused in one.
struct Specials {
    bool of[256] = {};
    constexpr Specials() : of()
    {
        of[static_cast<unsigned char>(',')] = true;
        of[static_cast<unsigned char>('\n')] = true;
        of[static_cast<unsigned char>('"')] = true;
        of[static_cast<unsigned char>('\r')] = true;
    }
};
constexpr Specials Special;

bool isAscii(const char *data, qint64 size)
{
    // ORs all bytes together: the top bit survives if one byte has it, so a single comparison at
    // the end is enough.
    unsigned char any = 0;
    for (qint64 i = 0; i < size; ++i)
        any |= static_cast<unsigned char>(data[i]);
    return any < 0x80;
}

} // namespace

RecordReader::RecordReader(const char *data, qint64 size, int line, bool moreFollows)
    : bytes(data), size(size), currentLine(line), more(moreFollows)
{
}

RecordReader::Step RecordReader::failed(Fault kind, int line)
{
    faultKind = kind;
    faultAt = line;
    return Step::Fault;
}

RecordReader::Step RecordReader::next()
{
    // A fault is final: later calls return it again without moving on.
    if (faultKind != Fault::None)
        return Step::Fault;
    recordFields.clear();
    unquotedAt.clear();
    unquoted.clear();
    recordStart = position;
    recordLine = currentLine;
    if (position >= size)
        return more ? Step::More : Step::End;
    // The record is read from its start again when the bytes end inside it.
    qint64 pos = position;
    int line = currentLine;
    const auto needMore = [&] {
        recordFields.clear();
        unquotedAt.clear();
        unquoted.clear();
        return Step::More;
    };
    for (;;) {
        // Checked before a field is read: with a limit of 2, "a,b,c" faults where the third field
        // would begin.
        if (maximumFields > 0 && int(recordFields.size()) >= maximumFields)
            return failed(Fault::TooManyFields, line);
        lastStart = pos;
        if (pos < size && bytes[pos] == '"') {
            ++pos;
            const qint64 offset = unquoted.size();
            for (;;) {
                if (pos >= size)
                    return more ? needMore() : failed(Fault::UnclosedQuote, recordLine);
                // Jumps from quote to quote; the skipped stretch is then searched for line feeds,
                // which belong to the field but still count as lines.
                const void *found = std::memchr(bytes + pos, '"', std::size_t(size - pos));
                const qint64 quote = found ? static_cast<const char *>(found) - bytes : size;
                for (qint64 i = pos; i < quote; ++i)
                    if (bytes[i] == '\n')
                        ++line;
                unquoted.append(bytes + pos, int(quote - pos));
                pos = quote;
                if (pos >= size)
                    continue;
                ++pos; // the quote
                if (pos >= size && more)
                    return needMore(); // a doubled quote or the closing one: the next byte tells
                if (pos < size && bytes[pos] == '"') {
                    unquoted.append('"');
                    ++pos;
                    continue;
                }
                break;
            }
            // The data pointer stays null for now, since a later quoted field may make the buffer
            // grow and move. For "b""c" the buffer gains b"c, so the size is 3.
            recordFields.push_back({nullptr, int(unquoted.size() - offset),
                                    isAscii(unquoted.constData() + offset, unquoted.size() - offset)});
            // Kept in step with recordFields, one entry per field.
            unquotedAt.push_back(offset);
            if (pos < size && bytes[pos] != ',' && bytes[pos] != '\n'
                && !(crlf && bytes[pos] == '\r' && (pos + 1 >= size || bytes[pos + 1] == '\n')))
                return failed(Fault::TextAfterQuote, line);
        } else {
            const qint64 from = pos;
            unsigned char any = 0;
            while (pos < size) {
                const char c = bytes[pos];
                any |= static_cast<unsigned char>(c);
                if (!Special.of[static_cast<unsigned char>(c)]) {
                    ++pos;
                    continue;
                }
                if (c == ',' || c == '\n')
                    break;
                if (c == '"')
                    return failed(Fault::StrayCharacter, line);
                if (c == '\r') {
                    if (!crlf || (pos + 1 < size && bytes[pos + 1] != '\n'))
                        return failed(Fault::StrayCharacter, line);
                    break; // "\r\n", or a '\r' the bytes end in
                }
                ++pos;
            }
            recordFields.push_back({bytes + from, int(pos - from), (any & 0x80) == 0});
            unquotedAt.push_back(-1);
        }
        // A carriage return gets this far only with crlf on, and if a byte follows it, that byte
        // is a line feed.
        if (pos < size && bytes[pos] == '\r') {
            if (pos + 1 >= size)
                return more ? needMore() : failed(Fault::StrayCharacter, line);
            ++pos; // the '\n' after it ends the record below
        }
        if (pos >= size)
            return more ? needMore() : failed(Fault::NoLineEnd, line);
        // The byte here is ',' or '\n'. After a comma the loop reads another field, so "a,\n"
        // gives two fields, the second empty.
        if (bytes[pos++] == '\n') {
            ++line;
            break;
        }
    }
    // The buffer no longer grows, so its offsets can become pointers.
    for (std::size_t i = 0; i < recordFields.size(); ++i)
        if (unquotedAt[i] >= 0)
            recordFields[i].data = unquoted.constData() + unquotedAt[i];
    position = pos;
    currentLine = line;
    return Step::Record;
}

bool splitCsvRecord(const QByteArray &record, QStringList &fields, int maximumFields)
{
    fields.clear();
    QByteArray whole = record;
    if (!whole.endsWith('\n'))
        whole.append('\n');
    RecordReader reader(whole.constData(), whole.size());
    reader.setCarriageReturnLineEnds(true);
    reader.setMaximumFields(maximumFields);
    const RecordReader::Step step = reader.next();
    if (step == RecordReader::Step::Record)
        for (const Field &field : reader.fields())
            fields.append(field.text());
    // The record must use up all the bytes: "a\nb" ends its first record at offset 2 of 4 and is
    // refused.
    return step == RecordReader::Step::Record && reader.end() == whole.size();
}

} // namespace csv
