/*
 * Runs a command over one or several level files. OutputsFor maps each input to its output path,
 * and ForEachLevel calls a job per level, buffering that level's output and diagnostics so they
 * are printed together. Diagnostics() is the shared stream that jobs write warnings to; during a
 * buffered job, DiagnosticsTo points it at the level's buffer and restores the previous stream
 * afterwards. A failing level does not stop the rest: its error is printed and passed to failed,
 * and the status becomes 1.
 */
#include "batch.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>

#include "commands.h"
#include "platform/translate.h"

namespace cli {

namespace {

std::ostream* gDiagnostics = &std::cerr;

// Points Diagnostics() at a level's buffer for as long as it lives.
class DiagnosticsTo {
  public:
    // Keeps the previous target so that nested uses restore it in order.
    explicit DiagnosticsTo(std::ostream& s) : old_(gDiagnostics) { gDiagnostics = &s; }
    ~DiagnosticsTo() { gDiagnostics = old_; }
    DiagnosticsTo(const DiagnosticsTo&) = delete;
    DiagnosticsTo& operator=(const DiagnosticsTo&) = delete;

  private:
    std::ostream* old_;
};

// "FILE: message", unless the message names the file already (the reader's refusals do).
std::string WithFile(const std::string& file, const std::string& message) {
    // rfind at position 0 tests only for a prefix: "a.tr4: bad header" stays as it is, and "bad
    // header" becomes "a.tr4: bad header".
    return message.rfind(file + ":", 0) == 0 ? message : file + ": " + message;
}

}  // namespace

std::ostream& Diagnostics() {
    return *gDiagnostics;
}

std::vector<std::string> OutputsFor(const std::vector<std::string>& levels, const std::string& out,
                                    const std::string& option, bool folderOnly) {
    namespace fs = std::filesystem;
    // With no output option, each level is written over itself.
    if (out.empty()) return levels;
    std::error_code ec;
    if (!fs::is_directory(out, ec)) {
        // Only when out is not a folder: a single level may name its output file directly.
        if (levels.size() == 1 && !folderOnly) return {out};
        throw UsageError(
            folderOnly
                ? Format(Tr("cli", "%1 %2: %1 must name an existing folder"), option, out)
                : Format(Tr("cli", "%1 %2: with several levels, %1 must name an existing folder"),
                         option, out));
    }
    std::vector<std::string> outputs;
    std::set<std::string> names;
    for (const std::string& level : levels) {
        const std::string name = fs::path(level).filename().string();
        if (name.empty()) throw UsageError(Format(Tr("cli", "%1 is not a file name"), level));
        // Inputs such as x/a.tr4 and y/a.tr4 would collide in out, so the clash is refused before
        // any level is written.
        if (!names.insert(name).second)
            throw UsageError(
                Format(Tr("cli", "two levels named %1 would both be written to %2"), name, out));
        outputs.push_back((fs::path(out) / name).string());
    }
    return outputs;
}

int ForEachLevel(const std::vector<std::string>& levels,
                 const std::function<void(std::size_t, std::ostream&)>& job,
                 const std::function<void(std::size_t, const std::string&)>& failed) {
    // A single level writes straight to std::cout and is not buffered; its exception reaches the
    // caller, and failed is not called.
    if (levels.size() == 1) {
        job(0, std::cout);
        return 0;
    }
    // A progress line appears only with more than ProgressAbove levels and only when stderr is a
    // terminal; \r\033[K clears the line before each update.
    const bool progress = levels.size() > ProgressAbove && isatty(STDERR_FILENO) == 1;
    int status = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (progress) {
            std::cerr << "\r\033[K[" << i + 1 << '/' << levels.size() << "] " << levels[i]
                      << std::flush;
        }
        std::ostringstream out, err;
        {
            DiagnosticsTo to(err);
            try {
                job(i, out);
            } catch (const std::exception& e) {
                const std::string message = WithFile(levels[i], e.what());
                err << "quenvar-cli: error: " << message << '\n';
                if (failed) failed(i, message);
                status = 1;
            }
        }
        if (progress) std::cerr << "\r\033[K";
        // Written after the progress line is cleared, so one level's errors and output are never
        // mixed into it.
        std::cerr << err.str() << std::flush;
        std::cout << out.str() << std::flush;
    }
    return status;
}

}  // namespace cli
