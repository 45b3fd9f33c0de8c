// The language of quenvar-cli's messages: its own (written in English) and the core's
// (written in Spanish), both through Qt's translations built into the program. JSON output
// and its field names never change with it.
#pragma once

#include <string>
#include <vector>

namespace cli {

enum class Language { Spanish, English };

// The language asked for: "--lang es" or "--lang en" (also "--lang=es") among the
// arguments before a lone "--", otherwise the environment: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty, Spanish when it starts with "es" and
// English for anything else (English when none is set). Another --lang value is left to
// the command line's own check.
// getenv: where the environment is read (std::getenv when not given).
Language ChooseLanguage(const std::vector<std::string>& args,
                        const char* (*getenv)(const char*) = nullptr);

// Loads the translations of the language and installs them as the translator of every
// text (Tr) the program and the core show, and of the audio module's once loaded.
void UseLanguage(Language language);

}  // namespace cli
