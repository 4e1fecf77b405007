/*
 * Walks a text one UTF-16 unit at a time and reports the first refused character with its index,
 * so a text with several such characters yields one reason. The stripping function uses the same
 * two character tests but drops instead of refusing. The reason is turned into a translated
 * sentence separately, and no state is shared.
 */
#include "typed/recordtext.h"

#include <QCoreApplication>

// The translation context of the reasons.
class RecordText
{
    Q_DECLARE_TR_FUNCTIONS(RecordText)
};

namespace typed {
namespace {

bool isBidiFormatting(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

TextCheck checkRecordText(const QString &text)
{
    TextCheck check;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.category() == QChar::Other_Control) {
            check.refusal = TextRefusal::ControlCharacter;
        } else if (isBidiFormatting(c.unicode())) {
            check.refusal = TextRefusal::BidiFormatting;
        } else if (i == 0 && (c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@'))) {
            check.refusal = TextRefusal::FormulaStart;
        } else {
            continue;
        }
        check.position = i;
        return check;
    }
    // Reached by empty text too: the defaults None and -1 stand.
    return check;
}

QString withoutUnprintable(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        // The first-character rule is not applied here: "-5" keeps its minus, and checkRecordText
        // still answers FormulaStart for it.
        if (c.category() != QChar::Other_Control && !isBidiFormatting(c.unicode()))
            kept += c;
    }
    return kept;
}

QString textRefusalText(TextRefusal refusal)
{
    switch (refusal) {
    case TextRefusal::None:
        break;
    case TextRefusal::ControlCharacter:
        return RecordText::tr("含有控制字符（如制表符或换行）。");
    case TextRefusal::BidiFormatting:
        return RecordText::tr("含有改变文字显示顺序的双向格式字符（如 U+202E）。");
    case TextRefusal::FormulaStart:
        return RecordText::tr("不能以 =、+、- 或 @ 开头：电子表格会把它当作公式。");
    }
    return QString();
}

} // namespace typed
