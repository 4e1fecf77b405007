#pragma once
// The report's words in the language it is made in, whatever language the program
// around it shows: the Chinese source texts, or their English translation from the
// program's catalogue (":/lang_en.qm"). The texts are marked where they are used with
// QT_TRANSLATE_NOOP("Report", ...), so the catalogue check finds them.

#include <QString>
#include <QTranslator>

#include <memory>

namespace report {

enum class Language { Chinese, English };

class Texts
{
public:
    explicit Texts(Language language);
    Language language() const { return lang; }
    // The text of a source marked QT_TRANSLATE_NOOP("Report", source).
    QString operator()(const char *source) const;
    // The text of a source of another context (the rules of the control charts, "SpcRule").
    QString operator()(const char *context, const char *source) const;

private:
    Language lang;
    std::shared_ptr<QTranslator> english;
};

// The language of a program that follows the environment, like the logger: Chinese
// when the first of LC_ALL, LC_MESSAGES and LANG that is set names Chinese ("zh..."),
// English otherwise.
Language languageFromEnvironment();

// The language a window shows now: English when the catalogue installed in the
// application translates the report's texts, Chinese (the source texts) otherwise.
Language languageOfInterface();

} // namespace report
