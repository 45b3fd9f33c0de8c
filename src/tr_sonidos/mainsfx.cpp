/*
 * Reads a MAIN.SFX file as WAV images laid end to end and keeps images added later in memory until
 * a level naming them is saved. Load indexes the images by position and size; Add reuses an equal
 * image or queues a new one under the next in-memory number. WriteImagesOf locks the file, checks
 * through Current that it still begins with what is known, appends the queued images and returns
 * the level's sample indices with file numbers. FindMainSfx and MainSfxBeside find the file beside
 * a level; LoadLevelWithSfx and SaveLevelWithSfx pair a level with it.
 */
#include "tr_sonidos/mainsfx.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "base/le.h"
#include "platform/diskio.h"
#include "platform/exceptions.h"
#include "platform/translate.h"
#include "tr_sonidos/soundmeaning.h"

// Stays untranslated here; MainSfxBeside passes it through Tr with the same context.
const char* const MainSfxNotFound = TrNoop(
    "tr_sonidos", "Los sonidos de este nivel están en MAIN.SFX, que no se encontró junto a él");

namespace {

namespace fs = std::filesystem;

// With pos within the span, fewer than four bytes left gives false.
bool IsAt(std::span<const std::uint8_t> b, std::size_t pos, const char (&tag)[5]) {
    return b.size() - pos >= 4 && std::memcmp(b.data() + pos, tag, 4) == 0;
}

// Always throws; the message names the file, then the fault.
[[noreturn]] void Damaged(const std::string& path, const std::string& what) {
    throw ESoundError(Format(Tr("tr_sonidos", "El archivo %1 está dañado: %2"), path, what));
}

// Equal lengths and equal bytes after std::tolower.
bool SameNameIgnoringCase(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Throws ESoundError for a file over MainSfxMaxBytes or one that does not split into whole WAV
// images; on success each image's Disk number equals its position.
TMainSfx TMainSfx::Load(const std::string& path, SfxHold hold) {
    TMainSfx sfx;
    sfx.path_ = path;
    sfx.hold_ = hold;
    // Measured on the open file, before anything is read or held.
    std::shared_ptr<TFileReader> file;
    try {
        file = std::make_shared<TFileReader>(path);
    } catch (const EOutOfMemory&) {  // beyond what the reader opens at all
        throw ESoundError(Format(Tr("tr_sonidos",
                                    "El archivo %1 es demasiado grande para ser un "
                                    "MAIN.SFX (más de %2 bytes)"),
                                 path, MainSfxMaxBytes));
    }
    if (file->Size() > MainSfxMaxBytes)
        throw ESoundError(Format(Tr("tr_sonidos",
                                    "El archivo %1 es demasiado grande para ser un "
                                    "MAIN.SFX (%2 bytes; como mucho %3)"),
                                 path, file->Size(), MainSfxMaxBytes));
    Holder held;
    std::span<const std::uint8_t> b;
    // Mapped, the reader itself is the holder, keeping spans into the mapping valid; otherwise the
    // whole file is read into one block the images share.
    if (hold == SfxHold::Map) {
        b = file->Map();
        held = file;
    } else {
        auto read = std::make_shared<Block>();
        read->ResizeUninit(static_cast<std::size_t>(file->Size()));
        const std::span<std::uint8_t> all(read->data(), read->size());
        if (file->ReadAt(0, {&all, 1}) != all.size())
            RaiseInOutError(IOERR_READ_BEYOND_EOF);  // the file shrank meanwhile
        b = read->span();
        held = std::move(read);
    }
    // The headers are looked at through the file when it is mapped, so that finding the
    // images touches none of its pages.
    std::uint8_t head[12];
    // Returns at most n bytes from pos, clipped at the end; when mapped they are copied into head,
    // so the span lasts only until the next peek.
    auto peek = [&](std::size_t pos, std::size_t n) -> std::span<const std::uint8_t> {
        n = std::min(n, b.size() - pos);
        if (hold != SfxHold::Map) return b.subspan(pos, n);
        const std::span<std::uint8_t> part(head, n);
        return {head, file->ReadAt(pos, {&part, 1})};
    };
    const std::size_t n = b.size();
    std::size_t pos = 0, end = 0;  // end: where the last image ends
    // Each step needs "RIFF" at pos and "WAVE" eight bytes later; any other bytes, trailing ones
    // included, make the file damaged.
    while (pos < n) {
        const std::span<const std::uint8_t> h = peek(pos, 12);
        if (!IsAt(h, 0, "RIFF"))
            Damaged(path, Format(Tr("tr_sonidos",
                                    "en el byte %1 no empieza una imagen WAV (falta \"RIFF\")"),
                                 pos));
        if (h.size() < 12 || !IsAt(h, 8, "WAVE"))
            Damaged(path, Format(Tr("tr_sonidos",
                                    "en el byte %1 hay un bloque RIFF que no es una imagen WAV"),
                                 pos));
        // The size field excludes the 8-byte header: a field of 36 gives a 44-byte image.
        const std::uint64_t length = 8 + std::uint64_t{GetU32(h.data() + 4)};
        if (length > n - pos)
            Damaged(path, Format(Tr("tr_sonidos",
                                    "la imagen WAV %1 (en el byte %2) sigue más allá "
                                    "del final del archivo"),
                                 sfx.images_.size(), pos));
        const auto number = static_cast<std::uint32_t>(sfx.images_.size());
        // bySize_ lets Add compare a new image only against those of the same length.
        sfx.images_.push_back({b.subspan(pos, std::size_t(length)), held, number});
        sfx.bySize_.emplace(std::size_t(length), number);
        pos += static_cast<std::size_t>(length);
        end = pos;
        // RIFF pads a chunk of odd length with one zero byte.
        if (length % 2 == 1 && pos < n) {
            const std::span<const std::uint8_t> pad = peek(pos, 5);
            // A 45-byte image at 0 with a zero at 45 and "RIFF" at 46 goes on at 46, while end
            // stays 45; a non-zero byte there is reported as a missing "RIFF" next.
            if (pad[0] == 0 && (pos + 1 == n || IsAt(pad, 1, "RIFF"))) ++pos;
        }
    }
    if (sfx.images_.empty()) Damaged(path, Tr("tr_sonidos", "no contiene ninguna imagen WAV"));
    // Images appended later go right behind the last one: a pad byte after it, which no
    // image holds, is not written again.
    sfx.disk_.Parts = {b.first(end)};
    sfx.disk_.Held = {held};
    sfx.disk_.Bytes = end;
    sfx.disk_.Images = static_cast<std::uint32_t>(sfx.images_.size());
    sfx.disk_.Stamp = file->Stamp();
    sfx.disk_.File = std::move(file);
    // Set only once the whole file split into images; WhyNotWritable and SaveLevelWithSfx test it.
    sfx.loaded_ = true;
    return sfx;
}

// No images and not loaded; why is what WhyNotWritable reports.
TMainSfx TMainSfx::Unavailable(std::string why) {
    TMainSfx sfx;
    sfx.problem_ = std::move(why);
    return sfx;
}

std::string TMainSfx::WhyNotWritable() const {
    // Empty means writable; a default object without problem text reports MainSfxNotFound.
    if (!loaded_) return problem_.empty() ? std::string(MainSfxNotFound) : problem_;
    try {
        CheckCanReplace(path_);
    } catch (const EInOutError& e) {
        return Format(
            Tr("tr_sonidos", "Los sonidos de este nivel están en %1, que no se puede escribir: %2"),
            path_, e.what());
    }
    return {};
}

std::string TMainSfx::TooLarge() const {
    return Format(Tr("tr_sonidos", "El archivo %1 pasaría de %2 bytes"), path_, MainSfxMaxBytes);
}

// The size the file reaches once every pending image is appended.
std::uint64_t TMainSfx::HeldBytes() const {
    std::uint64_t n = disk_.Bytes;
    for (const Entry& e : images_)
        if (!e.Disk) n += e.Bytes.size();
    return n;
}

std::size_t TMainSfx::Unwritten() const {
    return static_cast<std::size_t>(
        std::count_if(images_.begin(), images_.end(), [](const Entry& e) { return !e.Disk; }));
}

// Returns the in-memory number a sample index should hold; WriteImagesOf maps it to a file number.
std::uint32_t TMainSfx::Add(Block wav) {
    if (std::string why = WhyNotWritable(); !why.empty()) throw ESoundError(why);
    const std::string refused =
        Format(Tr("tr_sonidos", "No se puede agregar a %1 una imagen que no es WAV: "), path_);
    if (wav.size() < 12 || !IsAt(wav, 0, "RIFF") || !IsAt(wav, 8, "WAVE"))
        throw ESoundError(refused + Tr("tr_sonidos", "no empieza por \"RIFF\" y \"WAVE\""));
    // The block must be exactly one RIFF chunk: a field of 36 requires 44 bytes.
    if (8 + std::uint64_t{GetU32(wav.data() + 4)} != wav.size())
        throw ESoundError(refused +
                          Format(Tr("tr_sonidos", "su cabecera RIFF dice %1 bytes y tiene %2"),
                                 8 + std::uint64_t{GetU32(wav.data() + 4)}, wav.size()));
    // A byte-equal image, on disk or pending, is reused, so adding a sound twice stores it once;
    // the limits below then do not apply.
    const auto [from, to] = bySize_.equal_range(wav.size());
    for (auto it = from; it != to; ++it)
        if (std::memcmp(images_[it->second].Bytes.data(), wav.data(), wav.size()) == 0)
            return it->second;
    if (HeldBytes() + wav.size() > MainSfxMaxBytes) throw ESoundError(TooLarge());
    if (images_.size() >= std::numeric_limits<std::uint32_t>::max())
        throw ESoundError(
            Format(Tr("tr_sonidos", "El archivo %1 ya tiene el máximo de imágenes WAV"), path_));
    const auto number = static_cast<std::uint32_t>(images_.size());
    auto held = std::make_shared<const Block>(std::move(wav));
    images_.push_back({held->span(), held, std::nullopt});
    bySize_.emplace(held->size(), number);
    return number;
}

// While the file is open and its stamp unchanged, disk_ is returned as is; a reloaded description
// may count more images when another save appended some.
TMainSfx::OnDisk TMainSfx::Current() const {
    if (disk_.File && disk_.Stamp && StampOf(path_) == disk_.Stamp) return disk_;
    // Changed since it was read or written (another level of the game saved meanwhile):
    // read it again, and go on only when what this object knows is still its beginning.
    TMainSfx now = Load(path_, hold_);
    const std::span<const std::uint8_t> file = now.disk_.Parts.front();
    // Every known part must equal the fresh file's bytes at the same offset; the size test keeps
    // memcmp within the file.
    bool same = file.size() >= disk_.Bytes;
    std::size_t at = 0;
    for (auto part = disk_.Parts.begin(); same && part != disk_.Parts.end(); ++part) {
        same = std::memcmp(file.data() + at, part->data(), part->size()) == 0;
        at += part->size();
    }
    if (!same)
        throw ESoundError(Format(Tr("tr_sonidos",
                                    "El archivo %1 cambió desde que se leyó y ya no empieza por "
                                    "las imágenes WAV que nombran los niveles: no se escribe en "
                                    "él (vuelve a abrir el nivel)"),
                                 path_));
    return now.disk_;
}

Block TMainSfx::WriteImagesOf(const TR2_Nivel& level) {
    // NumSampleIndices 10 with 32 bytes of indices reads 8.
    const std::size_t count =
        std::min<std::size_t>(level.NumSampleIndices, level.SampleIndices.size() / 4);
    std::vector<std::uint32_t> wanted;  // appended images the level names, no file number yet
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t n = GetU32(level.SampleIndices.data() + 4 * i);
        if (n < images_.size() && !images_[n].Disk) wanted.push_back(n);
    }
    // Each pending image is written once, in rising in-memory order, however many indices name it.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    if (!wanted.empty()) {
        if (std::string why = WhyNotWritable(); !why.empty()) throw ESoundError(why);
        // Held from the look at the file to its replacement: another of our programs
        // appending to it meanwhile (a save of another level of the game) would otherwise
        // write its own new file over this one, and the images this save numbered would
        // then be that program's, or none.
        TFileLock held = [&] {
            try {
                return TFileLock(path_);
            } catch (const EFileLocked& e) {
                throw EFileLocked(path_ + ": " + e.what());
            }
        }();
        // Read under the lock, so the length and image count used are those of the file being
        // replaced.
        OnDisk next = Current();
        std::uint64_t bytes = next.Bytes;
        for (std::uint32_t n : wanted) bytes += images_[n].Bytes.size();
        if (bytes > MainSfxMaxBytes) throw ESoundError(TooLarge());
        std::vector<std::uint32_t> numbers;
        std::vector<std::span<const std::uint8_t>> added;
        for (std::uint32_t n : wanted) {
            // With 120 images in the file and wanted 130 and 135, they become 120 and 121.
            numbers.push_back(next.Images++);
            added.push_back(images_[n].Bytes);
        }
        // The file's images are copied from the file itself, the new ones from memory.
        try {
            ReplaceFileContents(path_, *next.File, next.Bytes, added);
        } catch (const EInOutError& e) {
            // Rethrown with the path in front, keeping the error code.
            throw EInOutError(e.ErrorCode, path_ + ": " + e.what());
        }
        // Disk numbers are set only after the replacement succeeded, so a failed write leaves the
        // images pending.
        for (std::size_t k = 0; k < wanted.size(); ++k) {
            images_[wanted[k]].Disk = numbers[k];
            next.Parts.push_back(added[k]);
            next.Held.push_back(images_[wanted[k]].Held);
        }
        next.Bytes = bytes;
        // The new file, open for the next save; one that is not what was written (replaced
        // again meanwhile) is read again then.
        next.File.reset();
        next.Stamp.reset();
        try {
            next.File = std::make_shared<TFileReader>(path_);
            // Stamped only when the size matches what was written; otherwise, or when reopening
            // fails, Current reads the file again before the next write.
            if (next.File->Size() == bytes) next.Stamp = next.File->Stamp();
        } catch (const std::exception&) {
            next.File.reset();
        }
        disk_ = std::move(next);
    }
    Block indices(level.SampleIndices);
    // Written images get their file numbers; loaded ones keep theirs, since Disk equals their
    // position.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t n = GetU32(indices.data() + 4 * i);
        if (n < images_.size() && images_[n].Disk) PutU32(indices.data() + 4 * i, *images_[n].Disk);
    }
    return indices;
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
    // A listing error ends the scan and the result is empty, as when nothing matches; an empty
    // folder gives the bare name.
    for (fs::directory_iterator it(listed, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (SameNameIgnoringCase(name, "main.sfx") && it->is_regular_file(ec))
            return (folder / name).string();
    }
    return {};
}

TMainSfx MainSfxBeside(const TR2_Nivel& level, const std::string& levelPath, SfxHold hold) {
    // Levels whose samples are elsewhere get a default object: not loaded, no problem text.
    if (SoundLayoutOf(level).Samples != SampleHome::MainSfx) return {};
    const std::string path = FindMainSfx(levelPath);
    if (path.empty()) {
        std::string folder = fs::path(levelPath).parent_path().string();
        return TMainSfx::Unavailable(Format(Tr("tr_sonidos", "%1 (en %2)"),
                                            Tr("tr_sonidos", MainSfxNotFound),
                                            folder.empty() ? std::string(".") : folder));
    }
    // Read failures become an unavailable object carrying the reason, which WhyNotWritable
    // returns, so opening the level goes on.
    try {
        return TMainSfx::Load(path, hold);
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
    // A refusal leaves level and sfx as they were; both change only after the level is accepted.
    TR2_Nivel fresh;
    const std::int32_t status = LoadLevel(fresh, fileName);
    if (fresh.FormatKind == 0) return status;  // refused: the reader has said why
    TMainSfx found = MainSfxBeside(fresh, fileName);
    level = std::move(fresh);
    sfx = std::move(found);
    return status;
}

void SaveLevelWithSfx(TR2_Nivel& level, TMainSfx& sfx, const std::string& fileName) {
    // Saved as it stands, indices unmapped, when samples are elsewhere or MAIN.SFX did not load.
    if (SoundLayoutOf(level).Samples != SampleHome::MainSfx || !sfx.Loaded()) {
        SaveLevel(level, fileName, level.FormatKind);
        return;
    }
    CheckCanReplace(fileName);  // before MAIN.SFX changes
    // MAIN.SFX is written first, so the saved level names only images the file holds.
    Block indices = sfx.WriteImagesOf(level);
    // The mapped indices are saved while the level in memory keeps its numbers; after a failed
    // save a retry finds those images written and maps them again.
    std::swap(level.SampleIndices, indices);
    try {
        SaveLevel(level, fileName, level.FormatKind);
    } catch (...) {
        std::swap(level.SampleIndices, indices);
        throw;
    }
    std::swap(level.SampleIndices, indices);
}
