/*
 * Builds the JSON text of row and status messages by hand, member by member, in one byte array.
 * rowMessage() and statusMessage() open the object and let appendMember() place the commas, with
 * text values passing through jsonString(). Figures are copied as they stand once isJsonNumber()
 * accepts them, so no conversion to floating point can alter their digits. The functions keep no
 * state between calls apart from one constant pattern.
 */
#include "publish/publishmessage.h"

#include "results/resultsformat.h"

#include <QRegularExpression>

#include <cstdio>

namespace {

// `value` must already be valid JSON, since it is added unchanged. `out` must start as "{": a size
// above 1 then means that a member is present and a comma is due.
void appendMember(QByteArray &out, const QString &name, const QByteArray &value)
{
    if (out.size() > 1)
        out += ',';
    out += jsonString(name);
    out += ':';
    out += value;
}

} // namespace

bool isJsonNumber(const QString &text)
{
    // JSON is stricter than most number parsers: "007", "+1", ".5" and "5." are all refused.
    static const QRegularExpression number(
            QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][-+]?[0-9]+)?$"));
    return text.size() <= 64 && number.match(text).hasMatch();
}

QByteArray jsonString(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Where char is signed, the bytes of a multi-byte UTF-8 character are negative.
            // Without the cast they would count as control characters and be escaped one by one;
            // with it they pass through unchanged.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

QByteArray rowMessage(const QStringList &columns, const QStringList &fields,
                      const QList<QPair<QString, QString>> &extras, bool simulated)
{
    QByteArray out("{");
    for (int i = 0; i < columns.size(); ++i) {
        const QString value = i < fields.size() ? fields.at(i) : QString();
        // A missing or malformed figure becomes null, so the message stays valid JSON. In a text
        // column only a missing field is null; an empty one is "". toLatin1() loses nothing, as an
        // accepted number is plain ASCII.
        if (results::isFigureColumn(columns.at(i)))
            appendMember(out, columns.at(i), isJsonNumber(value) ? value.toLatin1() : QByteArray("null"));
        else if (i >= fields.size())
            appendMember(out, columns.at(i), "null");
        else
            appendMember(out, columns.at(i), jsonString(value));
    }
    // A file that has a column of the same name (the results file's instrument) says
    // it itself: a JSON object names each member once.
    for (const auto &extra : extras) {
        if (!columns.contains(extra.first))
            appendMember(out, extra.first, jsonString(extra.second));
    }
    if (simulated && !columns.contains(QStringLiteral("simulated")))
        appendMember(out, QStringLiteral("simulated"), "true");
    out += '}';
    return out;
}

QByteArray onlineMessage(const QList<QPair<QString, QString>> &extras, bool simulated)
{
    return statusMessage(QStringLiteral("online"), extras, simulated);
}

QByteArray statusMessage(const QString &state, const QList<QPair<QString, QString>> &extras, bool simulated)
{
    QByteArray out("{");
    appendMember(out, QStringLiteral("state"), jsonString(state));
    for (const auto &extra : extras)
        appendMember(out, extra.first, jsonString(extra.second));
    if (simulated)
        appendMember(out, QStringLiteral("simulated"), "true");
    out += '}';
    return out;
}

QByteArray offlineMessage(bool simulated)
{
    return simulated ? QByteArray("{\"state\":\"offline\",\"simulated\":true}") : QByteArray("{\"state\":\"offline\"}");
}
