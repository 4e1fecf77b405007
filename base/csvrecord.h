#pragma once
// Reading CSV records (RFC 4180), the one reader beside the one writer (base/csvfield.h)
// of every CSV file the program keeps: the results file, the session logs, the logger's
// files. A record is fields separated by ',' and ended by '\n'; a field is either plain
// (no quote, comma, carriage return or line feed) or quoted, with "" for a quote inside
// and any byte else, line feeds too. Nothing else is taken: a quote inside a plain field,
// text after a closing quote, a lone carriage return are faults, never guessed at.
//
// RecordReader walks bytes held by its caller record by record and gives each field as
// a view: no copy, except a quoted field's bytes, which are unquoted into the reader's
// own buffer. It reads in pieces too: told that more bytes follow, it stops before a
// record the piece ends in, so the caller can move that record's bytes to the front,
// append the next piece and go on. QtCore only.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstring>
#include <vector>

namespace csv {

// One field's bytes, valid until the next record is read.
struct Field {
    const char *data = nullptr;
    int size = 0;
    bool ascii = true; // no byte above 0x7f

    bool isEmpty() const { return size == 0; }
    QByteArray bytes() const { return QByteArray(data, size); }
    // The UTF-8 text (bytes that are not UTF-8 come out as U+FFFD).
    QString text() const { return QString::fromUtf8(data, size); }
    bool is(const char *word) const
    {
        const std::size_t length = std::strlen(word);
        return std::size_t(size) == length && std::memcmp(data, word, length) == 0;
    }
    bool operator==(const Field &other) const
    {
        return size == other.size && (size == 0 || std::memcmp(data, other.data, std::size_t(size)) == 0);
    }
    bool operator!=(const Field &other) const { return !(*this == other); }
};

enum class Fault {
    None,
    UnclosedQuote,     // a quoted field the bytes end in; at the record's first line
    TextAfterQuote,    // a closing quote followed by something other than ',' or the line end
    StrayCharacter,    // a quote or a carriage return in a plain field
    NoLineEnd,         // the last record does not end with '\n'
    TooManyFields,     // more fields than the reader was told to take
};

class RecordReader
{
public:
    enum class Step {
        Record, // a record was read: fields(), line(), start(), end() describe it
        End,    // no bytes left
        More,   // the bytes end inside a record: it starts at start(); give more bytes
        Fault,  // fault() and faultLine() say what and where
    };

    // Reads [data, data + size); the first record starts on line `line`. With
    // `moreFollows`, bytes after `size` are still to come (see Step::More).
    RecordReader(const char *data, qint64 size, int line = 1, bool moreFollows = false);

    // A record may end with "\r\n" as well (files edited on other systems); the results
    // file takes '\n' only.
    void setCarriageReturnLineEnds(bool allowed) { crlf = allowed; }
    // At most `count` fields in a record; more is Fault::TooManyFields. No limit: 0.
    void setMaximumFields(int count) { maximumFields = count; }

    Step next();

    const std::vector<Field> &fields() const { return recordFields; }
    // The bytes being read; start() and the other offsets count from here.
    const char *data() const { return bytes; }
    int line() const { return recordLine; }           // the line the record starts on
    qint64 start() const { return recordStart; }      // the offset of its first byte
    qint64 end() const { return position; }           // the offset after its line end
    qint64 lastFieldStart() const { return lastStart; } // the offset of its last field's first byte
    Fault fault() const { return faultKind; }
    int faultLine() const { return faultAt; }
    int nextLine() const { return currentLine; } // the line the next record starts on

private:
    Step failed(Fault kind, int line);

    const char *bytes;
    qint64 size;
    qint64 position = 0;
    int currentLine;
    bool more;
    bool crlf = false;
    int maximumFields = 0;

    std::vector<Field> recordFields;
    // Unquoted bytes of the record's quoted fields; fields point into it once it is whole.
    QByteArray unquoted;
    std::vector<qint64> unquotedAt; // per field: its offset in `unquoted`, or -1 (a view of the bytes)
    int recordLine = 0;
    qint64 recordStart = 0;
    qint64 lastStart = 0;
    Fault faultKind = Fault::None;
    int faultAt = 0;
};

// Splits one whole record (a trailing "\n" or "\r\n" allowed, or none) into its fields'
// UTF-8 texts. False on a fault of the grammar above, or with more than `maximumFields`
// fields; `fields` holds the fields read up to it then.
bool splitCsvRecord(const QByteArray &record, QStringList &fields, int maximumFields);

} // namespace csv
