// The texts the core shows (its refusals, notes and questions) in the language the front
// end chose. Each is written in Spanish where it is raised or shown, as
// Tr("context", "texto"), which the translation tools find (lupdate is told that Tr is a
// translate call); the window and the command line install a translator that looks it up
// in the program's translations. Without one, or without a translation, a text stays as
// written. Values go in through numbered places, Format(Tr("c", "No se pudo leer %1"),
// name), so that a translation may put them in another order.
#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// Returns the text of `source` (UTF-8) in the context in the chosen language, or an empty
// text when it has no translation. A plain function, so that it can be handed to a module
// with its own copy of this layer.
using Translator = std::string (*)(const char* context, const char* source);

// Installs the translator (nullptr: texts as written). Safe to call while other threads
// translate.
void SetTranslator(Translator translator);
Translator CurrentTranslator();

}  // namespace platform

// The text in the chosen language (see above).
std::string Tr(const char* context, const char* source);

// Marks a text kept in a table for the translation tools (lupdate is told that TrNoop is
// QT_TRANSLATE_NOOP); the place that shows it passes it through Tr with the same context.
constexpr const char* TrNoop(const char* /*context*/, const char* source) {
    return source;
}

// A number written with "." (as printf writes it) with the decimal mark of the chosen
// language instead: a comma in Spanish, the program's own language.
std::string WithDecimalMark(std::string number);

// text with each %1 ... %9 replaced by the argument of that number, in one pass: an
// argument's own "%1" is never replaced again, and a number without an argument stays.
std::string FormatArgs(std::string_view text, std::initializer_list<std::string_view> args);

namespace platform::detail {
inline std::string_view AsText(std::string_view s) {
    return s;
}
inline std::string AsText(std::integral auto n) {
    return std::to_string(n);
}
}  // namespace platform::detail

template <class... Args>
std::string Format(std::string_view text, const Args&... args) {
    // The arguments' texts live until the end of the full expression.
    return [&](const auto&... texts) {
        return FormatArgs(text, {std::string_view(texts)...});
    }(platform::detail::AsText(args)...);
}
