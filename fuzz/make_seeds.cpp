// Writes the seed corpora of the fuzz targets from the test fixtures.
#include <filesystem>
#include <string>

#include "fixtures/fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::filesystem::path root = argv[1];
    for (const char* d : {"load_level", "roundtrip", "zdecompress", "sound_names"})
        std::filesystem::create_directories(root / d);
    int n = 0;
    auto level = [&](const fx::Spec& spec) {
        fx::Bytes bytes = fx::Build(spec).Bytes;
        std::string name = "seed" + std::to_string(n++);
        fx::WriteFile(root / "roundtrip" / name, bytes);
        fx::Bytes raw = bytes;
        raw.insert(raw.begin(), 0);  // first byte even: read as it is
        fx::WriteFile(root / "load_level" / name, raw);
    };
    for (int kind = 1; kind <= 5; ++kind) {
        fx::Spec s;
        s.Kind = kind;
        s.Rooms = 1;
        s.Records = 1;
        s.Boxes = 1;
        s.Textiles = kind == 4 ? 1 : 0;
        s.SoundMap.assign(kind == 1 ? 256 : 370, -1);
        s.SoundMap[0] = 0;
        s.Details = {{0, 200, 10, 255, 0, 1 << 2}};
        if (kind >= 4) s.Samples = {fx::Wav(16)};
        if (kind == 5) {
            // Plain misc pages, which compress to almost nothing, so that the seed stays
            // well inside the fuzzers' input length; and one with two rooms and no samples.
            s.PlainMiscPages = true;
            level(s);
            s.Rooms = 2;
            s.Samples.clear();
        }
        level(s);
    }
    fx::Bytes stream = fx::Deflate(fx::Wav(200));
    stream.insert(stream.begin(), {0, 1});
    fx::WriteFile(root / "zdecompress" / "seed0", stream);
    std::string names = "000: LARA_FEET\r\n001: LARA_CLIMB2\n002:\n/FIN\r\n";
    fx::WriteFile(root / "sound_names" / "seed0", fx::Bytes(names.begin(), names.end()));
    return 0;
}
