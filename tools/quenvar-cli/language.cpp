#include "language.h"

#include <QTranslator>
#include <cstdlib>

#include "platform/translate.h"

namespace cli {

namespace {

// The translations in use: English has the core's texts in English, Spanish has the
// program's own in Spanish. No QCoreApplication is made: the translator is asked directly.
QTranslator& Translations() {
    static QTranslator translator;
    return translator;
}

std::string Translate(const char* context, const char* source) {
    return Translations().translate(context, source).toStdString();
}

}  // namespace

Language ChooseLanguage(const std::vector<std::string>& args, const char* (*getenv)(const char*)) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") break;
        std::string value;
        if (args[i] == "--lang" && i + 1 < args.size())
            value = args[i + 1];
        else if (args[i].rfind("--lang=", 0) == 0)
            value = args[i].substr(7);
        if (value == "es") return Language::Spanish;
        if (value == "en") return Language::English;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = getenv != nullptr ? getenv(name) : std::getenv(name);
        if (v != nullptr && *v != '\0')
            return std::string(v).rfind("es", 0) == 0 ? Language::Spanish : Language::English;
    }
    return Language::English;
}

void UseLanguage(Language language) {
    (void)Translations().load(language == Language::Spanish
                                  ? QStringLiteral(":/i18n/quenvar-cli_es.qm")
                                  : QStringLiteral(":/i18n/quenvar_en.qm"));
    platform::SetTranslator(&Translate);
}

}  // namespace cli
