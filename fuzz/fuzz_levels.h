// The fixture levels the fuzz targets start from, shared by the seed maker and the targets
// that open levels of their own. Each is shaped like a real level of its layout. A new
// layout gets its seeds by adding a line to SeedLevels.
#pragma once

#include <string>
#include <vector>

#include "fixtures/fixtures.h"

namespace fuzz {

// The images of the MAIN.SFX that the TR2 and TR3 levels take their sounds from.
inline std::vector<fx::Bytes> SfxImages() {
    return {fx::Wav(40, 22050, 1), fx::Wav8(33, 22050, 2), fx::Wav(25, 11025, 3),
            fx::Wav(60, 22050, 4)};
}

// A level with a sound set: slots sharing a record, records with several samples, a
// record no slot uses; TR1 with 8-bit WAV images (odd lengths among them) in its one
// block, TR2 and TR3 naming images of SfxImages, TR4 and TR5 with their sample records.
inline fx::Spec SoundLevel(int kind) {
    fx::Spec s;
    s.Kind = kind;
    s.Rooms = 1;
    s.Records = 1;
    s.Boxes = 1;
    s.Textiles = kind == 4 ? 1 : 0;
    s.SoundMap.assign(kind == 1 ? 256 : 370, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[3] = 1;
    s.SoundMap[7] = 1;  // shares slot 3's record
    s.SoundMap[60] = 2;
    s.Details = {{0, 200, 10, 255, 0, 1 << 2},
                 {1, 128, 8, 100, 12, (2 << 2) | 0x0001},
                 {3, 255, 20, 50, 0, (1 << 2) | 0x2000},
                 {4, 90, 7, 30, 0, 1 << 2}};  // used by no slot
    if (kind == 1)
        s.Samples = {fx::Wav8(31, 22050, 1), fx::Wav8(64, 22050, 2), fx::Wav8(17, 11025, 3),
                     fx::Wav8(40, 22050, 4), fx::Wav8(9, 22050, 5)};
    else if (kind >= 4)
        s.Samples = {fx::Wav(24, 22050, 1), fx::Wav(40, 22050, 2), fx::Wav(16, 11025, 3),
                     fx::Wav(30, 22050, 4), fx::Wav(9, 22050, 5)};
    else
        s.SampleIndices = std::vector<std::uint32_t>{0, 2, 1, 3, 0};  // image 0 twice
    // TR5's misc pages plain, so that they compress to almost nothing and the seed stays
    // well inside the fuzzers' input length.
    if (kind == 5) s.PlainMiscPages = true;
    return s;
}

struct SeedLevel {
    std::string Name;
    fx::Spec Spec;
};

// Seeds of the level reader: every layout and the variants its reader tells apart.
inline std::vector<SeedLevel> SeedLevels() {
    std::vector<SeedLevel> seeds;
    for (int kind = 1; kind <= 5; ++kind)
        seeds.push_back({"tr" + std::to_string(kind), SoundLevel(kind)});
    fx::Spec tr3 = SoundLevel(3);
    tr3.Tag = 0xFF180038;  // the other TR3 tag
    seeds.push_back({"tr3-other-tag", tr3});
    fx::Spec wrapped = SoundLevel(4);
    wrapped.Wrapped = true;  // inside the "ZLIB" container
    seeds.push_back({"tr4-zlib", wrapped});
    fx::Spec block = SoundLevel(4);
    block.SoundMapLength = 2048;  // an extension block and the longer map it brings
    block.SoundMap.resize(2048, -1);
    block.SoundMap[2047] = 2;
    block.ExtensionBlock = fx::NgBlock(4, 12, 3);
    seeds.push_back({"tr4-extension-2048", block});
    fx::Spec outside = SoundLevel(4);
    outside.OutsideSounds = true;  // sample offsets and sizes only
    seeds.push_back({"tr4-outside-sounds", outside});
    fx::Spec rooms = SoundLevel(5);
    rooms.Rooms = 2;  // TR5 rooms are blocks of their own, each with its size
    rooms.Samples.clear();
    seeds.push_back({"tr5-two-rooms-no-samples", rooms});
    return seeds;
}

}  // namespace fuzz
