// Writes the seed corpora of the fuzz targets, one folder per target, from the test
// fixtures: levels of every layout (fuzz_levels.h), sound files of the containers and
// codecs the audio module reads, a MAIN.SFX, the sounds.json that an export of each
// fixture level writes, a zlib stream and a names file.
#include <sndfile.h>

#include <filesystem>
#include <string>

#include "audio/encode.h"
#include "fixtures/fixtures.h"
#include "fuzz_levels.h"
#include "tr_sonidos/mainsfx.h"
#include "transfer/soundsjson.h"
#include "transfer/transfer.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& folder, const std::string& name, const fx::Bytes& bytes) {
    fs::create_directories(folder);
    fx::WriteFile((folder / name).string(), bytes);
}

// Short tones in the sound files people have: the WAV family with its codecs, AIFF,
// FLAC and Ogg.
void SoundSeeds(const fs::path& folder) {
    Write(folder, "pcm16.wav", fx::Wav(200));
    Write(folder, "pcm8-odd.wav", fx::Wav8(201, 11025, 2));
    const int W = SF_FORMAT_WAV;
    struct Kind {
        const char* name;
        int format, rate, channels;
    };
    const Kind kinds[] = {
        {"stereo44k.wav", W | SF_FORMAT_PCM_16, 44100, 2},
        {"float48k.wav", W | SF_FORMAT_FLOAT, 48000, 1},
        {"pcm24.wav", W | SF_FORMAT_PCM_24, 22050, 1},
        {"ms-adpcm.wav", W | SF_FORMAT_MS_ADPCM, 22050, 1},
        {"ms-adpcm-stereo.wav", W | SF_FORMAT_MS_ADPCM, 22050, 2},
        {"ima-adpcm.wav", W | SF_FORMAT_IMA_ADPCM, 22050, 1},
        {"gsm.wav", W | SF_FORMAT_GSM610, 8000, 1},
        {"ulaw.wav", W | SF_FORMAT_ULAW, 8000, 1},
        {"extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 22050, 1},
        {"rifx.wav", W | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 22050, 1},
        {"rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 22050, 1},
        {"wave64.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 22050, 1},
        {"aiff.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2},
        {"aifc.aifc", SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, 22050, 1},
        {"flac.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1},
        {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 1},
    };
    for (const Kind& k : kinds) {
        try {
            Write(folder, k.name,
                  audiotest::Encode(k.format, k.rate, k.channels,
                                    audiotest::Tone(600, k.channels, k.rate)));
        } catch (const std::exception&) {
            // A codec this libsndfile does not write: one seed fewer.
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const fs::path root = argv[1];
    for (const fuzz::SeedLevel& seed : fuzz::SeedLevels()) {
        const fx::Bytes bytes = fx::Build(seed.Spec).Bytes;
        Write(root / "roundtrip", seed.Name, bytes);
        Write(root / "tr1_samples", seed.Name, bytes);
        fx::Bytes raw = bytes;
        raw.insert(raw.begin(), 0);  // first byte even: read as it is
        Write(root / "load_level", seed.Name, raw);
    }

    SoundSeeds(root / "wav_inspect");
    SoundSeeds(root / "wav_convert");

    Write(root / "main_sfx", "main.sfx", fx::MainSfx(fuzz::SfxImages()));
    Write(root / "main_sfx", "one-odd-image.sfx", fx::MainSfx({fx::Wav8(33, 22050, 2)}));

    // The sounds.json of an export of each fixture level.
    const fs::path work = root / "sounds_json.work";
    for (int kind = 1; kind <= 4; ++kind) {
        const fs::path folder = work / ("tr" + std::to_string(kind));
        fs::create_directories(folder);
        fx::WriteFile((folder / "MAIN.SFX").string(), fx::MainSfx(fuzz::SfxImages()));
        fx::WriteFile((folder / "level.bin").string(), fx::Build(fuzz::SoundLevel(kind)).Bytes);
        TR2_Nivel level;
        TMainSfx sfx;
        if (LoadLevelWithSfx(level, sfx, (folder / "level.bin").string()) != LoadDone) return 1;
        ExportSounds(level, {}, (folder / "export").string(), &sfx);
        Write(root / "sounds_json", "tr" + std::to_string(kind) + ".json",
              fx::ReadFile((folder / "export" / SoundsJsonName).string()));
    }
    fs::remove_all(work);

    fx::Bytes stream = fx::Deflate(fx::Wav(200));
    stream.insert(stream.begin(), {0, 1});
    Write(root / "zdecompress", "seed0", stream);
    const std::string names = "000: LARA_FEET\r\n001: LARA_CLIMB2\n002:\n/FIN\r\n";
    Write(root / "sound_names", "seed0", fx::Bytes(names.begin(), names.end()));
    return 0;
}
