// The window's language: the program's own texts, the core's (through the platform's
// translator) and Qt's own (its file dialogs, standard buttons and context menus). The
// program's texts are written in Spanish, its language by default; English comes from the
// program's translations (quenvar_en.qm, built into the program), and Qt's own Spanish
// texts from Qt's translations installed on the system (English without them).
#pragma once

#include <QString>
#include <optional>

enum class Language { Spanish, English };

// "es" or "en".
QString LanguageCode(Language language);
// The language of a code, "es" or "en"; nothing for any other text.
std::optional<Language> LanguageFromCode(const QString& code);

// Installs the translations of the language for the whole program, in place of those of
// the language before, and the core's translator. Every widget is sent a LanguageChange
// event, on which it shows its texts again. Needs a QCoreApplication.
void UseLanguage(Language language);
// The language last installed; Spanish before any.
Language CurrentLanguage();
// A number with `decimals` places and the decimal mark of the current language (the
// core's WithDecimalMark): a comma in Spanish, a point in English.
QString DecimalText(double value, int decimals);
// Takes the translations and the core's translator out again: the texts as written.
void RemoveLanguage();
