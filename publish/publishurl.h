#pragma once
// Where readings are published: mqtt://[user@]host[:port]/TOPIC or mqtts://... (TLS).
//
// The topic is the prefix of the program's three topics: TOPIC/reading, TOPIC/result
// and TOPIC/status. A password never comes from the URL (it would show in `ps` and in
// shell histories): the logger takes it from the environment (PasswordVariable), the
// window from its publish dialog and the desktop keyring.
// QtCore only.

#include <QString>

struct PublishUrl {
    bool tls = false; // mqtts
    QString user;     // empty: no user name is sent
    QString host;     // a name or an address; IPv6 without brackets
    int port = 0;     // 1883 for mqtt, 8883 for mqtts unless given
    QString topic;    // no leading or trailing '/', no wildcard

    // "mqtt://user@host:port/topic" again, IPv6 in brackets; never a password.
    QString toString() const;
    // Whether `password` would cross the network unencrypted: a password is given, plain
    // mqtt:// with a user name (without one no password is sent), to a host that is not
    // this machine's loopback (localhost, 127.0.0.0/8, ::1). The one rule of the logger's
    // warning and the publish dialog's.
    bool passwordInClear(const QString &password) const;
};

// The environment variable that holds the broker password.
constexpr char PasswordVariable[] = "MICRO_OHM_METER_MQTT_PASSWORD";

// Limits on what is accepted (MQTT allows 65535 bytes for each; nobody needs that).
constexpr int MaxUrlLength = 2048;
constexpr int MaxHostLength = 253;    // the longest DNS name
constexpr int MaxUserBytes = 256;
constexpr int MaxPasswordBytes = 1024;
constexpr int MaxTopicBytes = 1024;

// `text` with the password of its user information (after ':' or an encoded ':')
// replaced by "***": what may be shown of a URL that was given with one.
QString maskedUrl(const QString &text);

// Parses `text`; false with a reason in `error` (English, names what is wrong). A URL
// refused because it holds a password also sets `passwordInUrl`: the reason says only
// that, and the caller adds where its user gives the password instead.
bool parsePublishUrl(const QString &text, PublishUrl &url, QString &error, bool *passwordInUrl = nullptr);
