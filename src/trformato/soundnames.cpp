/*
 * Finds a names file by trying each candidate folder for the requested name and then for
 * SFX_TR4.txt, and fills slot names from its lines. FindSoundNamesFile builds on
 * SoundNamesCandidates and ExtractFilePath, and LoadSoundNames reads the file it picks.
 */
#include "trformato/soundnames.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/diskio.h"

std::string ExtractFilePath(const std::string& name) {
    // A name with no separator gives an empty folder, so candidates are relative to the working
    // folder.
    auto sep = name.find_last_of("\\/:");
    return sep == std::string::npos ? std::string() : name.substr(0, sep + 1);
}

std::vector<std::string> SoundNamesCandidates(const std::string& programPath,
                                              const std::string& file) {
    std::string folder = ExtractFilePath(programPath);
    return {folder + file, folder + "../share/quenvar/" + file};
}

std::string FindSoundNamesFile(const std::string& programPath, const std::string& file) {
    struct stat st;
    for (const std::string& name : {file, std::string(SoundNamesFile)})
        for (const auto& c : SoundNamesCandidates(programPath, name))
            if (::stat(c.c_str(), &st) == 0) return c;
    // When nothing exists, a path is still returned so that reading it raises the not-found error.
    return SoundNamesCandidates(programPath).front();
}

void LoadSoundNames(std::vector<std::string>& names, int highestIndex,
                    const std::string& programPath, const std::string& file) {
    // Raises "File not found" when no file exists.
    Block text = ReadFileWhole(FindSoundNamesFile(programPath, file));

    const char* p = reinterpret_cast<const char*>(text.data());
    const char* end = p + text.size();
    // Clamping keeps writes inside names; with an empty vector last is -1 and the first line stops
    // the loop.
    int last = std::min<int>(highestIndex, static_cast<int>(names.size()) - 1);
    for (int i = 0; p < end; ++i) {
        const char* eol = std::find(p, end, '\n');
        std::string line(p, eol);
        // CR LF ends a line like LF; a CR anywhere else is dropped as well.
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        // A trailing LF ends the loop without an extra empty line; a last line without LF still
        // counts.
        p = eol == end ? end : eol + 1;
        if (line == "/FIN" || i > last) break;
        // A line of 5 characters or fewer clears the name.
        names[static_cast<std::size_t>(i)] = line.size() > 5 ? line.substr(5, 100) : std::string();
    }
}
