#include "report/reporttexts.h"

#include <QByteArray>

namespace report {

Texts::Texts(Language language)
    : lang(language)
{
    if (lang == Language::English) {
        english = std::make_shared<QTranslator>();
        if (!english->load(QStringLiteral(":/lang_en.qm")))
            english.reset();
    }
}

QString Texts::operator()(const char *source) const
{
    if (english) {
        const QString translated = english->translate("Report", source);
        if (!translated.isEmpty())
            return translated;
    }
    return QString::fromUtf8(source);
}

Language languageFromEnvironment()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return value.startsWith("zh") ? Language::Chinese : Language::English;
    }
    return Language::English;
}

} // namespace report
