// TMainSfx::Load on an arbitrary MAIN.SFX: a file it takes is cut into complete RIFF/WAVE
// images, in order and inside the file, and a TR2 level whose samples name images of it
// reads each of them or refuses with ESoundError.
#include <cstring>

#include "fixtures/fixtures.h"
#include "fuzz_common.h"
#include "platform/exceptions.h"
#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/samplestore.h"

namespace {

TR2_Nivel LevelUsingSfx() {
    fx::Spec s;
    s.Kind = 2;
    s.SoundMap.assign(370, -1);
    s.SoundMap[0] = 0;
    s.Details = {{0, 200, 10, 255, 0, 4 << 2}};
    s.SampleIndices = std::vector<std::uint32_t>{0, 2, 1, 40000};
    const fx::Bytes bytes = fx::Build(s).Bytes;
    TR2_Nivel level;
    if (LoadLevel(level, fuzz::WriteScratch("level.tr2", bytes.data(), bytes.size())) != LoadDone)
        std::abort();
    return level;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    static const TR2_Nivel level = LevelUsingSfx();
    const std::string path = fuzz::WriteScratch("MAIN.SFX", data, size);
    TMainSfx sfx;
    try {
        sfx = TMainSfx::Load(path);
    } catch (const ESoundError&) {
        return 0;
    } catch (const EInOutError&) {
        return 0;
    }
    if (!sfx.Loaded() || sfx.Count() == 0) std::abort();
    const std::uint8_t* end = data;
    for (std::size_t i = 0; i < sfx.Count(); ++i) {
        const std::span<const std::uint8_t> image = sfx.Image(i);
        const std::uint8_t* at = data + (image.data() - sfx.Image(0).data());
        if (at < end || at + image.size() > data + size || image.size() < 12 ||
            std::memcmp(image.data(), "RIFF", 4) != 0 ||
            std::memcmp(image.data() + 8, "WAVE", 4) != 0 ||
            std::memcmp(at, image.data(), image.size()) != 0)
            std::abort();
        end = at + image.size();
    }
    auto store = SamplesOf(level, &sfx);
    for (std::size_t i = 0; i < store->Count(); ++i) {
        try {
            const auto image = store->Read(i);
            if (image.size() < 12 || std::memcmp(image.data(), "RIFF", 4) != 0) std::abort();
        } catch (const ESoundError&) {
        }
    }
    return 0;
}
