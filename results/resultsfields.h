// The reader's rules for one field and one column, internal to the results library: the
// fast readers of the fields (numbers, counts, times, verdict words, hashes, texts as views
// of the bytes), and the table of how each column's field goes into a row. Inline, as the
// reader calls them for every field of every row. Also the checks of one row that
// results/resultsrows.cpp holds, and what a part's rows so far are.
#pragma once

#include "results/resultsformat.h"

#include "base/csvrecord.h"
#include "device/shownvalue.h"
#include "judgement/correction.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>

namespace results {
namespace reader {

using csv::Field;

constexpr double Missing = std::numeric_limits<double>::quiet_NaN();

// Bytes that are UTF-8 as Qt reads and writes it back (no stray, overlong or surrogate
// sequence).
inline bool isUtf8(const Field &field)
{
    return field.ascii || QString::fromUtf8(field.data, field.size).toUtf8() == QByteArray::fromRawData(field.data, field.size);
}

inline QString textOf(const Field &field)
{
    return field.ascii ? QString::fromLatin1(field.data, field.size) : field.text();
}

// `text` made the field's text, in its own buffer when nothing else shares it.
inline void setText(QString &text, const Field &field)
{
    if (!field.ascii) {
        text = field.text();
        return;
    }
    if (text.isDetached())
        text.resize(field.size);
    else
        text = QString(field.size, Qt::Uninitialized); // the row before is kept: a buffer of its own
    QChar *out = text.data();
    for (int i = 0; i < field.size; ++i)
        out[i] = QLatin1Char(field.data[i]);
}

// -?digits(.digits)?, the only form the writers write: read without Qt's locale.
inline bool isPlainDecimal(const Field &field)
{
    int i = field.size > 0 && field.data[0] == '-' ? 1 : 0;
    const int digitsFrom = i;
    while (i < field.size && field.data[i] >= '0' && field.data[i] <= '9')
        ++i;
    if (i == digitsFrom)
        return false;
    if (i == field.size)
        return true;
    if (field.data[i++] != '.')
        return false;
    const int fractionFrom = i;
    while (i < field.size && field.data[i] >= '0' && field.data[i] <= '9')
        ++i;
    return i == field.size && i > fractionFrom;
}

// A figure: empty is NaN; otherwise a finite number as the C locale reads it.
inline bool numberField(const Field &field, double &value)
{
    if (field.isEmpty()) {
        value = Missing;
        return true;
    }
    if (isPlainDecimal(field)) {
        const auto read = std::from_chars(field.data, field.data + field.size, value);
        if (read.ec == std::errc() && read.ptr == field.data + field.size)
            return std::isfinite(value);
    }
    bool ok = false;
    value = QLocale::c().toDouble(field.text(), &ok);
    return ok && std::isfinite(value);
}

inline bool countField(const Field &field, qint64 &value, qint64 smallest = 1)
{
    if (field.isEmpty() || field.size > 12)
        return false;
    value = 0;
    for (int i = 0; i < field.size; ++i) {
        const char c = field.data[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value >= smallest;
}

inline bool verdictFromWord(const Field &word, int format, Verdict &verdict)
{
    if (judgement::verdictFromWord(QLatin1String(word.data, word.size), verdict)) {
        // The conditional words came with format 3; NONE and the parts' words with 2.
        if (judgement::isConditional(verdict))
            return format >= 3;
        return format >= 2
               || (verdict != Verdict::NotJudged && verdict != Verdict::Fail && verdict != Verdict::Incomplete);
    }
    if (format == 1 && (word.isEmpty() || word.is("—"))) {
        verdict = Verdict::NotJudged;
        return true;
    }
    return false;
}

inline bool isHexSha256(const Field &text)
{
    if (text.size != 64)
        return false;
    for (int i = 0; i < text.size; ++i) {
        const char c = text.data[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
inline qint64 daysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146097 + dayOfEra - 719468;
}

// The time as the writers write it, "2026-12-16T10:15:02.123+08:00" or with "Z": its
// milliseconds since the epoch. False for every other text, even a valid one: Qt reads
// those (this is the same reading of the one form, without Qt's general parser).
inline bool writtenTime(const Field &f, qint64 &msecs)
{
    if (f.size != 24 && f.size != 29)
        return false;
    const char *t = f.data;
    const auto digits = [t](int from, int count, int &value) {
        value = 0;
        for (int i = from; i < from + count; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            value = value * 10 + (t[i] - '0');
        }
        return true;
    };
    int year, month, day, hour, minute, second, milli;
    if (!digits(0, 4, year) || t[4] != '-' || !digits(5, 2, month) || t[7] != '-' || !digits(8, 2, day)
        || t[10] != 'T' || !digits(11, 2, hour) || t[13] != ':' || !digits(14, 2, minute) || t[16] != ':'
        || !digits(17, 2, second) || t[19] != '.' || !digits(20, 3, milli))
        return false;
    int offsetMinutes = 0;
    if (f.size == 24) {
        if (t[23] != 'Z')
            return false;
    } else {
        int offsetHour, offsetMinute;
        if ((t[23] != '+' && t[23] != '-') || !digits(24, 2, offsetHour) || t[26] != ':'
            || !digits(27, 2, offsetMinute) || offsetHour > 14 || offsetMinute > 59)
            return false;
        offsetMinutes = (offsetHour * 60 + offsetMinute) * (t[23] == '-' ? -1 : 1);
    }
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 1900 || month < 1 || month > 12 || day < 1
        || day > monthDays[month - 1] + (month == 2 && leap ? 1 : 0) || hour > 23 || minute > 59 || second > 59)
        return false;
    msecs = ((daysFromCivil(year, month, day) * 24 + hour) * 60 + minute - offsetMinutes) * 60000
            + qint64(second) * 1000 + milli;
    return true;
}

// The time of a row: valid, with its milliseconds since the epoch.
inline bool timeField(const Field &field, const QString &text, qint64 &msecs)
{
    if (writtenTime(field, msecs))
        return true;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return false;
    msecs = time.toMSecsSinceEpoch();
    return true;
}

// The power of ten of a shown value's last digit ("12.345mΩ": -6).
inline int lastDigitExponent(const protocol::ShownValue &shown)
{
    const int point = shown.number.indexOf(QLatin1Char('.'));
    return shown.exponent - (point < 0 ? 0 : shown.number.size() - point - 1);
}

// How a column's field is read into a row. The table below lists the columns in the
// order their fields are checked; a new column is a new line of it (and, when it is
// neither text nor a figure, a case of Row::read below).
enum class Reading { Number, Time, Kind, Text, PlanSha256, Figure, Verdict, Samples, Accuracy, DecisionRule, Points, Chain };

struct ColumnRule {
    Column column;
    Reading reading;
    QString Row::*text;   // Text: where it goes
    double Row::*figure;  // Figure: where it goes
    const char *message;  // Figure: the reason when it is no number ("%1": the field); null: the generic one
};

inline const ColumnRule ColumnRules[] = {
    {Column::Number, Reading::Number, nullptr, nullptr, nullptr},
    {Column::Time, Reading::Time, &Row::time, nullptr, nullptr},
    {Column::Kind, Reading::Kind, nullptr, nullptr, nullptr},
    {Column::Dut, Reading::Text, &Row::dut, nullptr, nullptr},
    {Column::Plan, Reading::Text, &Row::plan, nullptr, nullptr},
    {Column::PlanSha256, Reading::PlanSha256, &Row::planSha256, nullptr, nullptr},
    {Column::Point, Reading::Text, &Row::point, nullptr, nullptr},
    {Column::Operator, Reading::Text, &Row::operatorName, nullptr, nullptr},
    {Column::Reading, Reading::Text, &Row::reading, nullptr, nullptr},
    {Column::Ohms, Reading::Figure, nullptr, &Row::ohms, QT_TRANSLATE_NOOP("ResultsReader", "电阻“%1”不是数值")},
    {Column::Verdict, Reading::Verdict, nullptr, nullptr, nullptr},
    {Column::LowOhms, Reading::Figure, nullptr, &Row::lowOhms, QT_TRANSLATE_NOOP("ResultsReader", "下限“%1”不是数值")},
    {Column::HighOhms, Reading::Figure, nullptr, &Row::highOhms, QT_TRANSLATE_NOOP("ResultsReader", "上限“%1”不是数值")},
    {Column::Samples, Reading::Samples, nullptr, nullptr, nullptr},
    {Column::StdOhms, Reading::Figure, nullptr, &Row::stdOhms, nullptr},
    {Column::SlopeOhmsPerSecond, Reading::Figure, nullptr, &Row::slopeOhmsPerSecond, nullptr},
    {Column::ZeroOhms, Reading::Figure, nullptr, &Row::zeroOhms, nullptr},
    {Column::TemperatureC, Reading::Figure, nullptr, &Row::temperatureC, nullptr},
    {Column::AlphaPerC, Reading::Figure, nullptr, &Row::alphaPerC, nullptr},
    {Column::ReferenceC, Reading::Figure, nullptr, &Row::referenceC, nullptr},
    {Column::Instrument, Reading::Text, &Row::instrument, nullptr, nullptr},
    {Column::Program, Reading::Text, &Row::program, nullptr, nullptr},
    {Column::ReferralK, Reading::Figure, nullptr, &Row::referralK,
     QT_TRANSLATE_NOOP("ResultsReader", "换算常数 k“%1”不是数值")},
    {Column::UOhms, Reading::Figure, nullptr, &Row::uOhms, QT_TRANSLATE_NOOP("ResultsReader", "扩展不确定度“%1”不是非负数值")},
    {Column::Accuracy, Reading::Accuracy, nullptr, nullptr, nullptr},
    {Column::DecisionRule, Reading::DecisionRule, nullptr, nullptr, nullptr},
    {Column::Lot, Reading::Text, &Row::lot, nullptr, nullptr},
    {Column::ImbalancePercent, Reading::Figure, nullptr, &Row::imbalancePercent,
     QT_TRANSLATE_NOOP("ResultsReader", "不平衡度“%1”不是数值")},
    {Column::MaxImbalancePercent, Reading::Figure, nullptr, &Row::maxImbalancePercent,
     QT_TRANSLATE_NOOP("ResultsReader", "允许的不平衡度“%1”不是数值")},
    {Column::BalancePoints, Reading::Points, nullptr, nullptr, nullptr},
    {Column::Chain, Reading::Chain, nullptr, nullptr, nullptr},
};
static_assert(sizeof ColumnRules / sizeof ColumnRules[0] == ColumnCount, "a rule for every column");

// What the fields format 3 added must agree on (results/resultsrows.cpp).
QString format3Problem(const Row &r, const Translate &tx);
// What an ack or baseline row must be (results/resultsrows.cpp).
QString chartRecordProblem(const Row &r, const Translate &tx);

// A part's points so far (since its last part row): how many rows, and each point's
// latest verdict, in the order first captured.
struct OpenPart {
    int rows = 0;
    QHash<QString, Verdict> latest;
    QHash<QString, double> judged; // each point's judged value by its latest row
};

// Whether a part row's verdict agrees with its points (results/resultsrows.cpp).
bool partAgrees(Verdict part, const OpenPart &points, bool balanceFailed);

} // namespace reader
} // namespace results
