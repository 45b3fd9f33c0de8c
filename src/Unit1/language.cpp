#include "Unit1/language.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/translate.h"

namespace {

// The translators of the running program. They live as long as the program: an installed
// translator must outlive its installation.
struct Installed {
    QTranslator program;  // quenvar_en.qm: the window's and the core's texts in English
    QTranslator qt;       // qtbase_es.qm: Qt's own texts in Spanish
    Language language = Language::Spanish;
};

Installed& Translators() {
    static Installed installed;
    return installed;
}

// The core's texts go through the same translators as the window's.
std::string TranslateCoreText(const char* context, const char* source) {
    return QCoreApplication::translate(context, source).toStdString();
}

}  // namespace

QString LanguageCode(Language language) {
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("es");
}

std::optional<Language> LanguageFromCode(const QString& code) {
    if (code == QLatin1String("es")) return Language::Spanish;
    if (code == QLatin1String("en")) return Language::English;
    return std::nullopt;
}

void UseLanguage(Language language) {
    Installed& t = Translators();
    QCoreApplication::removeTranslator(&t.program);
    QCoreApplication::removeTranslator(&t.qt);
    if (language == Language::English) {
        if (t.program.isEmpty()) (void)t.program.load(QStringLiteral(":/i18n/quenvar_en.qm"));
        QCoreApplication::installTranslator(&t.program);
    } else {
        if (t.qt.isEmpty())
            (void)t.qt.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"),
                            QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (!t.qt.isEmpty()) QCoreApplication::installTranslator(&t.qt);
    }
    platform::SetTranslator(&TranslateCoreText);
    t.language = language;
    // Installing a translator posts LanguageChange to every window; deliver it now, so that
    // every text has changed when this returns (a message shown next is in the language too).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

void RemoveLanguage() {
    Installed& t = Translators();
    QCoreApplication::removeTranslator(&t.program);
    QCoreApplication::removeTranslator(&t.qt);
    platform::SetTranslator(nullptr);
    t.language = Language::Spanish;
}

Language CurrentLanguage() {
    return Translators().language;
}

QString DecimalText(double value, int decimals) {
    return QString::fromStdString(
        WithDecimalMark(QString::number(value, 'f', decimals).toStdString()));
}
