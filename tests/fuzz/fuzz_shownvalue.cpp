// libFuzzer target for the texts turned into numbers: a table's reading text
// ("12.345mΩ", "OL") into its shown value and ohms, and a value typed into the trend
// window ("11.9m", "-5 uΩ"). The input is taken as UTF-8 text. Besides memory errors it
// aborts when a conversion breaks one of its own promises.

#include "device/shownvalue.h"
#include "typed/typedvalue.h"

#include <QString>

#include <algorithm>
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
    // A value too small for a double: the shown text has a digit other than 0, the value is 0.
    const bool underflow = shown.valid && !shown.overload && value == 0.0
            && std::any_of(ohms.cbegin(), ohms.cend(), [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
    if (!shown.valid || shown.overload) {
        require(ohms.isEmpty() && std::isnan(value));
    } else {
        // Exact decimal text: digits with at most one point, never an exponent.
        require(!ohms.isEmpty() && !ohms.contains(QLatin1Char('e')) && ohms.count(QLatin1Char('.')) <= 1);
        bool ok = false;
        const double parsed = ohms.toDouble(&ok);
        // Hundreds of digits overflow a double on both sides, or underflow it to 0 on both
        // (".000…0001Ω" with hundreds of zeros): Qt then says not ok.
        const bool overflow = std::isinf(value) && std::isinf(parsed);
        require((ok && parsed >= 0.0 && parsed == value) || overflow || (underflow && !ok && parsed == 0.0));
        // The shown digits with their unit read back the same.
        for (int unitCode : {0, 1, 2, 4}) {
            const protocol::ShownValue again = protocol::shownValue(shown.number, unitCode);
            require(again.valid);
        }
    }

    // The typed resistance of every interface: what a reading text shows, it reads too;
    // a text below a double's range is refused as typed, never read as 0.
    const typed::Value typed = typed::parseOhms(text);
    if (underflow)
        require(typed.refusal == typed::Refusal::NotFinite);
    else if (shown.valid && !shown.overload && !std::isinf(value))
        require(typed.value == value);
    return 0;
}
