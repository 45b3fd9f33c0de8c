#include "trformato/soundnames.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/diskio.h"

std::string ExtractFilePath(const std::string& name) {
    auto sep = name.find_last_of("\\/:");
    return sep == std::string::npos ? std::string() : name.substr(0, sep + 1);
}

std::vector<std::string> SoundNamesCandidates(const std::string& programPath) {
    std::string folder = ExtractFilePath(programPath);
    return {folder + SoundNamesFile, folder + "../share/quenvar/" + SoundNamesFile};
}

void LoadSoundNames(std::vector<std::string>& names, int highestIndex,
                    const std::string& programPath) {
    auto candidates = SoundNamesCandidates(programPath);
    std::string file = candidates.front();
    struct stat st;
    for (const auto& c : candidates) {
        if (::stat(c.c_str(), &st) == 0) {
            file = c;
            break;
        }
    }
    Block text = ReadFileWhole(file);  // raises "File not found" when neither exists

    const char* p = reinterpret_cast<const char*>(text.data());
    const char* end = p + text.size();
    int last = std::min<int>(highestIndex, static_cast<int>(names.size()) - 1);
    for (int i = 0; p < end; ++i) {
        const char* eol = std::find(p, end, '\n');
        std::string line(p, eol);
        // CR LF ends a line like LF; a CR anywhere else is dropped as well.
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        p = eol == end ? end : eol + 1;
        if (line == "/FIN" || i > last) break;
        names[static_cast<std::size_t>(i)] = line.size() > 5 ? line.substr(5, 100) : std::string();
    }
}
