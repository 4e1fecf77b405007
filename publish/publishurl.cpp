/*
 * Turns the text of an MQTT publish URL into checked fields and back into text, and decides when a
 * password would travel in clear. Parsing goes from the raw text through QUrl to the decoded user,
 * host, port and topic, and stops at the first rule broken, with the reason in the error string.
 * Raw text is checked before QUrl sees it, and decoded parts are checked again, because
 * percent-encoding can hide a character from the first pass. Masking works on plain text without
 * QUrl, so it also serves URLs that QUrl rejects.
 */
#include "publish/publishurl.h"

#include <QStringList>
#include <QUrl>

namespace {

bool hasControlCharacter(const QString &text)
{
    // A tab (0x09) or DEL (0x7f) matches, a space (0x20) does not: the caller that refuses spaces
    // tests for them itself.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// Where the user information ends in the text of a URL: the last '@' of the authority
// (the part after "://" up to the first '/'), or -1.
int userInfoEnd(const QString &text, int authorityStart)
{
    int end = text.indexOf(QLatin1Char('/'), authorityStart);
    if (end < 0)
        end = text.size();
    // The last '@' counts, so in "u:a@b@host" the whole "a@b" lies inside the user information and
    // gets masked.
    const int at = text.lastIndexOf(QLatin1Char('@'), end - 1);
    // The backward search can run past the start of the authority; an '@' found there is not a
    // separator.
    return at >= authorityStart ? at : -1;
}

} // namespace

QString maskedUrl(const QString &text)
{
    const int scheme = text.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return text;
    const int start = scheme + 3;
    const int at = userInfoEnd(text, start);
    if (at < 0)
        return text;
    // The password follows the first ':' of the user information, typed or encoded.
    const QString userInfo = text.mid(start, at - start);
    int colon = userInfo.indexOf(QLatin1Char(':'));
    const int encoded = userInfo.indexOf(QLatin1String("%3a"), 0, Qt::CaseInsensitive);
    // Whichever form comes first starts the password: in "a%3Ab:c" the encoded colon at 1 beats
    // the plain one at 5, so "b:c" is hidden too.
    if (colon < 0 || (encoded >= 0 && encoded < colon))
        colon = encoded;
    if (colon < 0)
        return text;
    const int skip = userInfo.at(colon) == QLatin1Char(':') ? 1 : 3;
    return text.left(start + colon + skip) + QStringLiteral("***") + text.mid(at);
}

bool PublishUrl::passwordInClear(const QString &password) const
{
    if (password.isEmpty() || tls || user.isEmpty())
        return false;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1")
        || host == QLatin1String("0:0:0:0:0:0:0:1"))
        return false;
    // 127.0.0.0/8, as a dotted quad.
    const QStringList parts = host.split(QLatin1Char('.'));
    bool loopback = parts.size() == 4 && parts.first() == QLatin1String("127");
    for (const QString &part : parts) {
        bool number = false;
        loopback = loopback && part.toInt(&number) <= 255 && number;
    }
    return !loopback;
}

QString PublishUrl::toString() const
{
    QString text = tls ? QStringLiteral("mqtts://") : QStringLiteral("mqtt://");
    // Encoded so that an '@' or '/' in the name cannot end the user information early: "a@b"
    // becomes "a%40b".
    if (!user.isEmpty())
        text += QString::fromUtf8(QUrl::toPercentEncoding(user)) + QLatin1Char('@');
    text += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    text += QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + topic;
    return text;
}

bool parsePublishUrl(const QString &text, PublishUrl &url, QString &error, bool *passwordInUrl)
{
    // Nothing from an earlier parse survives. After a failure the fields reached so far may be
    // filled, so the caller has to go by the return value.
    url = PublishUrl();
    if (passwordInUrl)
        *passwordInUrl = false;
    if (text.size() > MaxUrlLength) {
        error = QStringLiteral("the URL is longer than %1 characters").arg(MaxUrlLength);
        return false;
    }
    if (hasControlCharacter(text) || text.contains(QLatin1Char(' '))) {
        error = QStringLiteral("the URL holds a space or a control character");
        return false;
    }
    if (text.contains(QLatin1Char('#'))) {
        // A fragment to QUrl, but surely meant as the topic wildcard.
        error = QStringLiteral("the topic may not hold the wildcards + or #");
        return false;
    }
    const QUrl parsed(text, QUrl::StrictMode);
    if (!parsed.isValid()) {
        // QUrl quotes the URL in its reason: never with the password.
        QString why = parsed.errorString();
        why.replace(text, maskedUrl(text));
        error = QStringLiteral("not a URL: %1").arg(why);
        return false;
    }
    const QString scheme = parsed.scheme();
    if (scheme == QLatin1String("mqtt")) {
        url.tls = false;
    } else if (scheme == QLatin1String("mqtts")) {
        url.tls = true;
    } else {
        error = QStringLiteral("the URL must start with mqtt:// or mqtts://");
        return false;
    }
    // The second test catches "user:@host", where the password is empty but its separator is
    // there. An encoded colon stays "%3A" in this form and is left to the check on the decoded
    // name.
    if (!parsed.password().isEmpty() || parsed.userInfo(QUrl::FullyEncoded).contains(QLatin1Char(':'))) {
        error = QStringLiteral("no password in the URL");
        if (passwordInUrl)
            *passwordInUrl = true;
        return false;
    }
    if (parsed.hasQuery() || parsed.hasFragment()) {
        error = QStringLiteral("the URL has a query or a fragment: only mqtt://[user@]host[:port]/TOPIC");
        return false;
    }
    url.user = parsed.userName(QUrl::FullyDecoded);
    if (url.user.contains(QLatin1Char(':'))) {
        // "user%3Asecret@": the broker would never see it as a password, but it would
        // show in every status line and in `ps` all the same.
        error = QStringLiteral("the user name holds ':' (%3A): no password in the URL");
        if (passwordInUrl)
            *passwordInUrl = true;
        return false;
    }
    // Counted in UTF-8 bytes, not characters: an "é" takes two.
    if (url.user.toUtf8().size() > MaxUserBytes) {
        error = QStringLiteral("the user name is longer than %1 bytes").arg(MaxUserBytes);
        return false;
    }
    // Needed although the raw text was checked: "%0A" becomes a line feed only by decoding.
    if (hasControlCharacter(url.user)) {
        error = QStringLiteral("the user name holds a control character");
        return false;
    }
    url.host = parsed.host(QUrl::FullyDecoded);
    if (url.host.isEmpty()) {
        error = QStringLiteral("the URL names no broker host");
        return false;
    }
    if (url.host.size() > MaxHostLength) {
        error = QStringLiteral("the host name is longer than %1 characters").arg(MaxHostLength);
        return false;
    }
    // The default depends on `tls`, set from the scheme above. It applies only when no port is
    // given; an explicit 0 is refused below.
    url.port = parsed.port(url.tls ? 8883 : 1883);
    if (url.port < 1 || url.port > 65535) {
        error = QStringLiteral("the port must be 1 to 65535");
        return false;
    }
    QString topic = parsed.path(QUrl::FullyDecoded);
    if (topic.startsWith(QLatin1Char('/')))
        topic.remove(0, 1);
    // "/lab//" ends up as "lab", and a path of just "/" as empty, which the next check refuses.
    while (topic.endsWith(QLatin1Char('/')))
        topic.chop(1);
    if (topic.isEmpty()) {
        error = QStringLiteral("the URL names no topic: mqtt://host/TOPIC");
        return false;
    }
    if (topic.startsWith(QLatin1Char('$'))) {
        error = QStringLiteral("the topic may not start with $: such topics ($SYS/...) belong to the broker, which "
                               "drops what clients publish to them");
        return false;
    }
    // A plain '#' was refused at the start; this finds one written as "%23", and '+' in either
    // form.
    if (topic.contains(QLatin1Char('+')) || topic.contains(QLatin1Char('#'))) {
        error = QStringLiteral("the topic may not hold the wildcards + or #");
        return false;
    }
    if (hasControlCharacter(topic) || topic.contains(QChar(0))) {
        error = QStringLiteral("the topic holds a control character");
        return false;
    }
    if (topic.toUtf8().size() > MaxTopicBytes) {
        error = QStringLiteral("the topic is longer than %1 bytes").arg(MaxTopicBytes);
        return false;
    }
    // Stored last, so a refused URL leaves the topic empty.
    url.topic = topic;
    return true;
}
