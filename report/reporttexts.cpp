/*
 * Looks up the report's words in a catalogue it loads itself, apart from the translators installed
 * in the application, and falls back to the Chinese source text wherever a translation is lacking.
 * Two free functions choose the language, from the environment or from what the interface shows.
 */
#include "report/reporttexts.h"

#include <QByteArray>
#include <QCoreApplication>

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
    return (*this)("Report", source);
}

QString Texts::operator()(const char *context, const char *source) const
{
    if (english) {
        const QString translated = english->translate(context, source);
        if (!translated.isEmpty())
            return translated;
    }
    return QString::fromUtf8(source);
}

Language languageFromEnvironment()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        // The first non-empty variable decides alone: LC_ALL=C with LANG=zh_CN.UTF-8 gives
        // English.
        if (!value.isEmpty())
            return value.startsWith("zh") ? Language::Chinese : Language::English;
    }
    return Language::English;
}

Language languageOfInterface()
{
    static const char *const title = QT_TRANSLATE_NOOP("Report", "检验报告");
    // translate() returns the source itself when no installed translator knows it, so equality
    // means Chinese.
    return QCoreApplication::translate("Report", title) == QString::fromUtf8(title) ? Language::Chinese
                                                                                   : Language::English;
}

} // namespace report
