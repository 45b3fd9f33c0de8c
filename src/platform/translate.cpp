/*
 * Keeps the installed translator in an atomic function pointer that Tr reads on every call,
 * falling back to the source text; WithDecimalMark and FormatArgs build on those texts.
 */
#include "platform/translate.h"

#include <atomic>

namespace {
std::atomic<platform::Translator> gTranslator{nullptr};
}  // namespace

namespace platform {

void SetTranslator(Translator translator) {
    gTranslator.store(translator);
}

Translator CurrentTranslator() {
    return gTranslator.load();
}

}  // namespace platform

std::string Tr(const char* context, const char* source) {
    if (platform::Translator t = gTranslator.load()) {
        std::string text = t(context, source);
        // An empty translation counts as none.
        if (!text.empty()) return text;
    }
    return source;
}

std::string WithDecimalMark(std::string number) {
    // The mark is a text of its own, so that each language's translation gives its mark.
    const std::string mark = Tr("platform", ",");
    // A mark longer than one byte leaves the number unchanged.
    if (mark.size() == 1)
        for (char& c : number)
            if (c == '.') c = mark[0];
    return number;
}

std::string FormatArgs(std::string_view text, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "%2 de %1" with "a" and "b" gives "b de a"; "%0" and a number past the arguments are
        // copied as they stand.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
            if (n < args.size()) {
                out += *(args.begin() + n);
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
