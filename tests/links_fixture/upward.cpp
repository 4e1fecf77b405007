// The check_links_fixture cases: a file of the device layer that calls the publisher (a
// layer above it) through a declaration written by hand, with no include the include
// check could refuse.
#include <QString>

QString maskedUrl(const QString &text);

QString deviceNameForTheBroker(const QString &url)
{
    return maskedUrl(url);
}
