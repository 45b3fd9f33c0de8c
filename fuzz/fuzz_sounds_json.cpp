// An arbitrary sounds.json read and imported into the fixture level of the layout it
// names, beside the WAV files an export of that level wrote: a refusal is ESoundError or
// EInOutError and leaves the level exactly as it was; an import that is taken leaves a
// level whose slots name records that exist, whose records' samples lie in its store, and
// that saves and loads again to the same sound set.
#include <filesystem>
#include <map>

#include "fuzz_common.h"
#include "fuzz_levels.h"
#include "platform/exceptions.h"
#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/tr_sonidos.h"
#include "transfer/soundsjson.h"
#include "transfer/transfer.h"

namespace {

struct Exported {
    TR2_Nivel Level;
    TMainSfx Sfx;
    std::string Dir;  // the export folder; its sounds.json is the input
};

// One exported fixture level per layout, by the layout's name.
std::map<std::string, Exported>& Levels() {
    static std::map<std::string, Exported> levels = [] {
        std::map<std::string, Exported> made;
        const fx::Bytes sfx = fx::MainSfx(fuzz::SfxImages());
        for (int kind = 1; kind <= 4; ++kind) {
            const std::string name = "TR" + std::to_string(kind);
            const std::string folder = fuzz::ScratchDir() + "/" + name;
            std::filesystem::create_directories(folder);
            const fx::Bytes bytes = fx::Build(fuzz::SoundLevel(kind)).Bytes;
            fx::WriteFile(folder + "/MAIN.SFX", sfx);
            const std::string path = folder + "/level.bin";
            fx::WriteFile(path, bytes);
            Exported e;
            if (LoadLevelWithSfx(e.Level, e.Sfx, path) != LoadDone) std::abort();
            e.Dir = folder + "/export";
            ExportSounds(e.Level, {}, e.Dir, &e.Sfx);
            made.emplace(name, std::move(e));
        }
        return made;
    }();
    return levels;
}

bool SameSoundSet(const TR2_Nivel& a, const TMainSfx& sfxA, const TR2_Nivel& b,
                  const TMainSfx& sfxB) {
    if (!(a.SoundMap == b.SoundMap) || !(a.SoundDetails == b.SoundDetails)) return false;
    auto sa = SamplesOf(a, &sfxA), sb = SamplesOf(b, &sfxB);
    if (sa->Count() != sb->Count()) return false;
    for (std::size_t i = 0; i < sa->Count(); ++i) {
        auto x = sa->Read(i), y = sb->Read(i);
        if (!std::equal(x.begin(), x.end(), y.begin(), y.end())) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    auto& levels = Levels();
    std::string layout;
    try {
        layout = ReadSoundsFile(fuzz::WriteScratch("probe.json", data, size)).Layout.Value;
    } catch (const ESoundError&) {
        return 0;
    }
    auto it = levels.find(layout);
    Exported& e = it != levels.end() ? it->second : levels.at("TR4");
    fuzz::WriteScratch(
        std::filesystem::path(e.Dir).lexically_relative(fuzz::ScratchDir()).string() + "/" +
            SoundsJsonName,
        data, size);
    TR2_Nivel level = e.Level;
    try {
        ImportSounds(level, e.Dir, {}, &e.Sfx);
    } catch (const ESoundError&) {
        if (!(level == e.Level)) std::abort();
        return 0;
    } catch (const EInOutError&) {
        if (!(level == e.Level)) std::abort();
        return 0;
    }
    // Every slot names a record; every record's samples lie in the store.
    auto store = SamplesOf(level, &e.Sfx);
    for (std::int16_t entry : level.SoundMap)
        if (entry != -1 && (entry < 0 || std::size_t(entry) >= level.SoundDetails.size()))
            std::abort();
    if (level.SoundDetails.size() != level.NumSoundDetails) std::abort();
    for (const TR2_SoundDetail& d : level.SoundDetails)
        if (SampleCount(d) > 0 && store->Count() > 0 &&
            (d.Sample < 0 || std::size_t(d.Sample) + std::size_t(SampleCount(d)) > store->Count()))
            std::abort();
    const std::string out = fuzz::ScratchDir() + "/imported.bin";
    SaveLevel(level, out, level.FormatKind);
    TR2_Nivel again;
    if (LoadLevel(again, out) != LoadDone || !SameSoundSet(level, e.Sfx, again, e.Sfx))
        std::abort();
    return 0;
}
