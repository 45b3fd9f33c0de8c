// MAIN.SFX: the file of complete WAV images, back to back, that TR2 and TR3 levels take
// their sounds from. It lies in the levels' folder and is shared by every level of a
// game, so Quenvar only reads it. A level's SampleIndices entry holds the number of a WAV
// image in it (0 = the first).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "trformato/trformato.h"
#include "base/block.h"

// The largest MAIN.SFX read: the whole file is held while a level is open, and a game's
// is a few MiB.
inline constexpr std::uint64_t MainSfxMaxBytes = 256u << 20;

class TMainSfx {
  public:
    // Nothing loaded and nothing missing: a level whose samples are elsewhere.
    TMainSfx() = default;

    // Reads the file and finds its WAV images by their RIFF headers and chunk lengths.
    // Raises EInOutError when the file cannot be read and ESoundError, naming the file:
    // for a file larger than MainSfxMaxBytes (measured before anything is read), and,
    // with the place, for one that is not a run of complete RIFF/WAVE images (one zero pad
    // byte after an image of odd length is allowed, as RIFF pads chunks to even lengths).
    static TMainSfx Load(const std::string& path);
    // Not loaded, with the reason that the sample commands show instead of playing.
    static TMainSfx Unavailable(std::string why);

    bool Loaded() const { return loaded_; }
    // Why there is no file to read from (empty when loaded or not needed).
    const std::string& Problem() const { return problem_; }
    const std::string& Path() const { return path_; }
    std::size_t Count() const { return images_.size(); }
    // WAV image n, byte for byte; n must be below Count().
    std::span<const std::uint8_t> Image(std::size_t n) const {
        return bytes_.span().subspan(images_[n].first, images_[n].second);
    }

  private:
    bool loaded_ = false;
    std::string problem_;
    std::string path_;
    Block bytes_;
    std::vector<std::pair<std::size_t, std::size_t>> images_;  // offset and length
};

// What the sample commands say when a level's MAIN.SFX is not known.
extern const char* const MainSfxNotFound;

// The MAIN.SFX file in the folder of levelPath: "MAIN.SFX", "main.sfx", "Main.sfx", or
// any other spelling of that name in upper and lower case; empty when there is none.
std::string FindMainSfx(const std::string& levelPath);

// For a level whose samples live in MAIN.SFX, the one beside the level file, loaded, or
// unavailable with the reason (not found, unreadable, too large, damaged). For any other layout an
// empty TMainSfx.
TMainSfx MainSfxBeside(const TR2_Nivel& level, const std::string& levelPath);

// Reads a level as LoadLevel does and, when the read replaced the level, puts the level's
// MainSfxBeside in sfx. A refused file leaves both as they were.
std::int32_t LoadLevelWithSfx(TR2_Nivel& level, TMainSfx& sfx, const std::string& fileName);
