// MAIN.SFX: the file of complete WAV images, back to back, that TR2 and TR3 levels take
// their sounds from. It lies in the levels' folder and is shared by every level of a
// game; a level's SampleIndices entry holds the number of a WAV image in it (0 = the
// first). So an image in it is never changed or removed, which would change every level
// that names it or a later one: a new image is appended and takes the next number, which
// no level names yet.
//
// A TMainSfx holds the file as read and the images appended since, in memory. An image
// keeps its number for as long as the object lives, so that the level and its undo steps
// can name it; a save writes only the appended images that the saved level names, and
// writes the level with the numbers the file then gives them (SaveLevelWithSfx).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/block.h"
#include "platform/diskio.h"
#include "trformato/trformato.h"

// The largest MAIN.SFX read or written: the whole file is held while a level is open, and
// a game's is a few MiB.
inline constexpr std::uint64_t MainSfxMaxBytes = 256u << 20;

// How a TMainSfx holds the file's bytes. Copy reads them into memory, so that nothing
// another program does to the file afterwards can reach them: for a window that keeps a
// level open. Map maps the file and reads a page only when it is looked at (a command
// that adds one sample to a level reads the headers of its images, not tens of MB): for a
// command that holds the file for moments, while no other program shortens it.
enum class SfxHold { Copy, Map };

class TMainSfx {
  public:
    // Nothing loaded and nothing missing: a level whose samples are elsewhere.
    TMainSfx() = default;

    // Reads the file and finds its WAV images by their RIFF headers and chunk lengths.
    // Raises EInOutError when the file cannot be read and ESoundError, naming the file:
    // for a file larger than MainSfxMaxBytes (measured before anything is read), and,
    // with the place, for one that is not a run of complete RIFF/WAVE images (one zero pad
    // byte after an image of odd length is allowed, as RIFF pads chunks to even lengths).
    // The file stays open while the object lives, so that a save copies the images it
    // already has inside the system rather than from memory.
    static TMainSfx Load(const std::string& path, SfxHold hold = SfxHold::Copy);
    // Not loaded, with the reason that the sample commands show instead of playing.
    static TMainSfx Unavailable(std::string why);

    bool Loaded() const { return loaded_; }
    // Why there is no file to read from (empty when loaded or not needed).
    const std::string& Problem() const { return problem_; }
    const std::string& Path() const { return path_; }
    // The images: the file's, then those appended in memory.
    std::size_t Count() const { return images_.size(); }
    // WAV image n, byte for byte; n must be below Count().
    std::span<const std::uint8_t> Image(std::size_t n) const { return images_[n].Bytes; }

    // Empty when images can be appended: the file was read and may be replaced (it and
    // its folder may be written). Otherwise why not, naming the file.
    std::string WhyNotWritable() const;

    // The number of an image whose bytes are wav's: one already in the file or appended
    // before, when there is one; otherwise wav, appended in memory. Refuses (ESoundError,
    // nothing changed) what WhyNotWritable refuses, an image that is not one whole
    // RIFF/WAVE image whose header gives its length exactly (anything else would cut the
    // file's run of images short for every level), and a file that would pass
    // MainSfxMaxBytes.
    std::uint32_t Add(Block wav);

    // Images appended in memory that no save has written to the file.
    std::size_t Unwritten() const;

    // Makes the file hold every appended image that the level's SampleIndices name, and
    // returns SampleIndices as the file numbers those images (numbers of the file and
    // numbers no image has stay as they are). The images go after the file's last image,
    // in the order of their numbers, written as a save writes a level (the old file stays
    // whole until the new one is complete); nothing is written when the file holds them
    // all. A file that another program changed since it was read is read again: the
    // images are appended behind what it holds now, as long as it still begins with every
    // image this object knows there; otherwise nothing is written and ESoundError says so.
    // Failures name the file: EInOutError, ESoundError.
    Block WriteImagesOf(const TR2_Nivel& level);

  private:
    using Holder = std::shared_ptr<const void>;  // keeps bytes alive
    struct Entry {
        std::span<const std::uint8_t> Bytes;
        Holder Held;
        std::optional<std::uint32_t> Disk;  // the image's number in the file on disk
    };
    // The file on disk now: the parts its images are made of (held here), their length and
    // number, the file open for reading, and its stamp then.
    struct OnDisk {
        std::vector<std::span<const std::uint8_t>> Parts;
        std::vector<Holder> Held;
        std::uint64_t Bytes = 0;
        std::uint32_t Images = 0;
        std::shared_ptr<TFileReader> File;
        std::optional<FileStamp> Stamp;
    };
    // The file as it is on disk now: the one known, or read again when it changed.
    OnDisk Current() const;
    std::uint64_t HeldBytes() const;
    // "El archivo PATH pasaría de N bytes": an image more would make the file too large.
    std::string TooLarge() const;

    bool loaded_ = false;
    SfxHold hold_ = SfxHold::Copy;
    std::string problem_;
    std::string path_;
    std::vector<Entry> images_;
    std::multimap<std::size_t, std::uint32_t> bySize_;  // image numbers by length
    OnDisk disk_;
};

// What the sample commands say when a level's MAIN.SFX is not known.
extern const char* const MainSfxNotFound;

// The MAIN.SFX file in the folder of levelPath: "MAIN.SFX", "main.sfx", "Main.sfx", or
// any other spelling of that name in upper and lower case; empty when there is none.
std::string FindMainSfx(const std::string& levelPath);

// For a level whose samples live in MAIN.SFX, the one beside the level file, loaded, or
// unavailable with the reason (not found, unreadable, too large, damaged). For any other layout an
// empty TMainSfx.
TMainSfx MainSfxBeside(const TR2_Nivel& level, const std::string& levelPath,
                       SfxHold hold = SfxHold::Copy);

// Reads a level as LoadLevel does and, when the read replaced the level, puts the level's
// MainSfxBeside in sfx. A refused file leaves both as they were.
std::int32_t LoadLevelWithSfx(TR2_Nivel& level, TMainSfx& sfx, const std::string& fileName);

// Saves the level in its own layout as SaveLevel does. For a level whose samples live in
// MAIN.SFX, sfx's file is written first (WriteImagesOf) and the level then names the images
// as the file numbers them; the level in memory keeps its own numbers. The level's file is
// checked first, so that a level that cannot be written leaves MAIN.SFX as it was. A stop
// between the two writes leaves the old level with a MAIN.SFX that has images more, which
// it does not name. A failure of MAIN.SFX raises with the file's name in the message.
void SaveLevelWithSfx(TR2_Nivel& level, TMainSfx& sfx, const std::string& fileName);
