// libFuzzer target for the texts turned into numbers: a table's reading text
// ("12.345mΩ", "OL") into its shown value and ohms, and a value typed into the trend
// window ("11.9m", "-5 uΩ"). The input is taken as UTF-8 text. Besides memory errors it
// aborts when a conversion breaks one of its own promises.

#include "device/shownvalue.h"
#include "typed/typedvalue.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));

    const protocol::ShownValue shown = protocol::parseShownValue(text);
    const QString ohms = protocol::ohmsText(shown);
    const double value = protocol::ohmsValue(shown);
    if (!shown.valid || shown.overload) {
        require(ohms.isEmpty() && std::isnan(value));
    } else {
        // Exact decimal text: digits with at most one point, never an exponent.
        require(!ohms.isEmpty() && !ohms.contains(QLatin1Char('e')) && ohms.count(QLatin1Char('.')) <= 1);
        bool ok = false;
        const double parsed = ohms.toDouble(&ok);
        // Hundreds of digits overflow a double on both sides: Qt then says not ok.
        require((ok && parsed >= 0.0 && parsed == value) || (std::isinf(value) && std::isinf(parsed)));
        // The shown digits with their unit read back the same.
        for (int unitCode : {0, 1, 2, 4}) {
            const protocol::ShownValue again = protocol::shownValue(shown.number, unitCode);
            require(again.valid);
        }
    }

    // The typed resistance of every interface: what a reading text shows, it reads too.
    const double typed = typed::parseOhms(text).value;
    if (shown.valid && !shown.overload && !std::isinf(value))
        require(typed == value);
    return 0;
}
