/*
 * Cleans the USB strings of a node and composes from them the text that names the instrument in a
 * record. of() does the cleaning once, and recordText() works from the cleaned fields.
 */
#include "device/instrumentidentity.h"

#include "typed/recordtext.h"

#include <QStringList>

namespace {

// A USB string as printable text, blanks at either end trimmed.
QString printable(const std::string &utf8)
{
    return typed::withoutUnprintable(QString::fromStdString(utf8)).trimmed();
}

} // namespace

InstrumentIdentity InstrumentIdentity::of(const InstrumentLink::NodeStrings &strings, const std::string &node,
                                          bool simulated)
{
    InstrumentIdentity identity;
    identity.serialNumber = printable(strings.serialNumber);
    identity.manufacturer = printable(strings.manufacturer);
    identity.product = printable(strings.product);
    identity.node = QString::fromStdString(node);
    identity.simulated = simulated;
    return identity;
}

QString InstrumentIdentity::recordText() const
{
    // The simulated flag is not looked at here, so it alone does not produce a text.
    if (node.isEmpty() && serialNumber.isEmpty() && manufacturer.isEmpty() && product.isEmpty())
        return QString();
    QString name;
    if (!serialNumber.isEmpty()) {
        name = QStringLiteral("SN ") + serialNumber;
    } else {
        // Trimming removes the blank that the join leaves when one string is empty. The loop below
        // then turns "=+ Meter" into "+ Meter" and then "Meter".
        name = QStringList({manufacturer, product}).join(QLatin1Char(' ')).trimmed();
        // The text begins with the device's own words here: never with a formula.
        while (!name.isEmpty() && QStringLiteral("=+-@").contains(name.front()))
            name = name.mid(1).trimmed();
    }
    QString text = name;
    if (!node.isEmpty())
        text = name.isEmpty() ? node : name + QStringLiteral(" (") + node + QLatin1Char(')');
    return simulated ? QStringLiteral("simulated ") + text : text;
}
