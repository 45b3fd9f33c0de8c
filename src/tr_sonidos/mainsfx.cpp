#include "tr_sonidos/mainsfx.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/le.h"
#include "platform/diskio.h"
#include "platform/exceptions.h"
#include "platform/translate.h"
#include "tr_sonidos/soundmeaning.h"

const char* const MainSfxNotFound =
    TrNoop("tr_sonidos", "Los sonidos de este nivel están en MAIN.SFX, que no se encontró junto a él");

namespace {

namespace fs = std::filesystem;

bool IsAt(const Block& b, std::size_t pos, const char (&tag)[5]) {
    return b.size() - pos >= 4 && std::memcmp(b.data() + pos, tag, 4) == 0;
}

[[noreturn]] void Damaged(const std::string& path, const std::string& what) {
    throw ESoundError(Format(Tr("tr_sonidos", "El archivo %1 está dañado: %2"), path, what));
}

bool SameNameIgnoringCase(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

TMainSfx TMainSfx::Load(const std::string& path) {
    TMainSfx sfx;
    sfx.path_ = path;

    // Measured on the open file, before anything is read or held.
    std::unique_ptr<TFileReader> file;
    try {
        file = std::make_unique<TFileReader>(path);
    } catch (const EOutOfMemory&) {  // beyond what the reader opens at all
        throw ESoundError(Format(Tr("tr_sonidos", "El archivo %1 es demasiado grande para ser un "
                                                  "MAIN.SFX (más de %2 bytes)"),
                                 path, MainSfxMaxBytes));
    }
    if (file->Size() > MainSfxMaxBytes)
        throw ESoundError(Format(Tr("tr_sonidos", "El archivo %1 es demasiado grande para ser un "
                                                  "MAIN.SFX (%2 bytes; como mucho %3)"),
                                 path, file->Size(), MainSfxMaxBytes));
    sfx.bytes_.ResizeUninit(static_cast<std::size_t>(file->Size()));
    const std::span<std::uint8_t> all(sfx.bytes_.data(), sfx.bytes_.size());
    if (file->ReadAt(0, {&all, 1}) != all.size())
        RaiseInOutError(IOERR_READ_BEYOND_EOF);  // the file shrank meanwhile
    const Block& b = sfx.bytes_;
    const std::size_t n = b.size();
    std::size_t pos = 0;
    while (pos < n) {
        if (!IsAt(b, pos, "RIFF"))
            Damaged(path, Format(Tr("tr_sonidos",
                                    "en el byte %1 no empieza una imagen WAV (falta \"RIFF\")"),
                                 pos));
        if (n - pos < 12 || !IsAt(b, pos + 8, "WAVE"))
            Damaged(path, Format(Tr("tr_sonidos",
                                    "en el byte %1 hay un bloque RIFF que no es una imagen WAV"),
                                 pos));
        const std::uint64_t length = 8 + std::uint64_t{GetU32(b.data() + pos + 4)};
        if (length > n - pos)
            Damaged(path, Format(Tr("tr_sonidos", "la imagen WAV %1 (en el byte %2) sigue más allá "
                                                  "del final del archivo"),
                                 sfx.images_.size(), pos));
        sfx.images_.emplace_back(pos, static_cast<std::size_t>(length));
        pos += static_cast<std::size_t>(length);
        // RIFF pads a chunk of odd length with one zero byte.
        if (length % 2 == 1 && pos < n && b[pos] == 0 && (pos + 1 == n || IsAt(b, pos + 1, "RIFF")))
            ++pos;
    }
    if (sfx.images_.empty()) Damaged(path, Tr("tr_sonidos", "no contiene ninguna imagen WAV"));
    sfx.loaded_ = true;
    return sfx;
}

TMainSfx TMainSfx::Unavailable(std::string why) {
    TMainSfx sfx;
    sfx.problem_ = std::move(why);
    return sfx;
}

std::string FindMainSfx(const std::string& levelPath) {
    const fs::path folder = fs::path(levelPath).parent_path();
    std::error_code ec;
    for (const char* name : {"MAIN.SFX", "main.sfx", "Main.sfx"}) {
        const fs::path p = folder / name;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    // Any other spelling, in the order the folder lists them.
    const fs::path listed = folder.empty() ? fs::path(".") : folder;
    for (fs::directory_iterator it(listed, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (SameNameIgnoringCase(name, "main.sfx") && it->is_regular_file(ec))
            return (folder / name).string();
    }
    return {};
}

TMainSfx MainSfxBeside(const TR2_Nivel& level, const std::string& levelPath) {
    if (SoundLayoutOf(level).Samples != SampleHome::MainSfx) return {};
    const std::string path = FindMainSfx(levelPath);
    if (path.empty()) {
        std::string folder = fs::path(levelPath).parent_path().string();
        return TMainSfx::Unavailable(Format(Tr("tr_sonidos", "%1 (en %2)"),
                                            Tr("tr_sonidos", MainSfxNotFound),
                                            folder.empty() ? std::string(".") : folder));
    }
    try {
        return TMainSfx::Load(path);
    } catch (const ESoundError& e) {
        return TMainSfx::Unavailable(e.what());
    } catch (const EInOutError& e) {
        return TMainSfx::Unavailable(
            Format(Tr("tr_sonidos", "No se pudo leer %1: %2"), path, ReasonOf(e)));
    } catch (const EOutOfMemory& e) {
        return TMainSfx::Unavailable(
            Format(Tr("tr_sonidos", "No se pudo leer %1: %2"), path, e.what()));
    }
}

std::int32_t LoadLevelWithSfx(TR2_Nivel& level, TMainSfx& sfx, const std::string& fileName) {
    TR2_Nivel fresh;
    const std::int32_t status = LoadLevel(fresh, fileName);
    if (fresh.FormatKind == 0) return status;  // refused: the reader has said why
    TMainSfx found = MainSfxBeside(fresh, fileName);
    level = std::move(fresh);
    sfx = std::move(found);
    return status;
}
