// The inputs that once broke or stalled a reader (fuzz/regressions), given to quenvar-cli
// as a user would: each is handled within a second, refused with a message that says why
// where it is refused, never turned into a huge sample, and nothing but the command's own
// output reaches standard output.
#include <filesystem>

#include "cli_harness.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

using clitest::Result;
namespace fs = std::filesystem;

// The sanitizer build runs several times slower; the limits are what a user waits for in
// a release build.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSlower = 10;
#else
constexpr double kSlower = 1;
#endif
constexpr double kSeconds = 1.0 * kSlower;

std::string Finding(const std::string& name) {
    return std::string(QUENVAR_FINDINGS) + "/" + name;
}

// A TR1 level with 8-bit samples and a TR4 level with 16-bit ones, both at 22050 Hz.
fx::Spec LevelOf(int kind) {
    if (kind == 4) return fx::TypicalTR4();
    fx::Spec s;
    s.Kind = 1;
    s.SoundMap.assign(256, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[20] = 1;
    s.Details = {{0, 0x00, 0x7F, 0xFF, 0x7F, 2 << 2}, {2, 0x5E, 0x49, 0x00, 0x40, 1 << 2}};
    s.Samples = {fx::Wav8(300, 22050, 1), fx::Wav8(151, 22050, 2), fx::Wav8(90, 22050, 3)};
    return s;
}

// The WAV images slot s plays.
std::vector<fx::Bytes> SlotSounds(TR2_Nivel& level, std::int32_t slot) {
    std::vector<fx::Bytes> images;
    const TR2_SoundDetail* d = SlotEntry(level, slot);
    if (d == nullptr) return images;
    auto store = SamplesOf(level);
    for (int i = 0; i < SampleCount(*d); ++i) {
        auto image = store->Read(static_cast<std::size_t>(d->Sample + i));
        images.emplace_back(image.begin(), image.end());
    }
    return images;
}

class Findings : public clitest::Cli {
  protected:
    // The run took no longer than a user waits.
    static void Quick(const Result& r) {
        EXPECT_LT(r.seconds, kSeconds) << "took " << r.seconds << " s";
    }
};

struct WavCase {
    const char* file;
    bool audio;  // what it is read as when it is listed
    // What the refusal of "add --convert" says besides the file's name: why it cannot be
    // converted (its duration and the limit, or that it is no WAV at all).
    std::vector<std::string> says;
};

class WavFindings : public Findings, public ::testing::WithParamInterface<WavCase> {};

TEST_P(WavFindings, AreRefusedAtOnceWithTheirReasonAndLeaveTheLevel) {
    const WavCase& c = GetParam();
    for (int kind : {1, 4}) {
        SCOPED_TRACE("TR" + std::to_string(kind));
        const std::string level = Level(LevelOf(kind), kind == 1 ? "level.phd" : "level.tr4");
        const fx::Bytes before = fx::ReadFile(level);
        const Result r = Run({"add", level, "5", Finding(c.file), "--convert"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
        for (const std::string& part : c.says)
            EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        Quick(r);
        EXPECT_EQ(fx::ReadFile(level), before);
    }
}

// Stored byte for byte, the file is listed in a level's samples as what it is, and the
// JSON listing stays JSON: nothing a library prints reaches standard output.
TEST_P(WavFindings, StoredAsTheyAreAreListedQuicklyAndTheJsonStaysWhole) {
    const WavCase& c = GetParam();
    const std::string level = Level(LevelOf(4));
    ASSERT_EQ(Run({"add", level, "5", Finding(c.file), "--as-is"}).status, 0);
    const Result r = Run({"samples", level, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    Quick(r);
    clitest::Json listing;
    ASSERT_NO_THROW(listing = clitest::Json::parse(r.out)) << r.out.substr(0, 400);
    const auto& samples = listing.at("samples");
    const auto added = std::find_if(samples.begin(), samples.end(), [&](const auto& s) {
        return s.at("bytes") == fs::file_size(Finding(c.file));
    });
    ASSERT_NE(added, samples.end());
    EXPECT_EQ(added->at("audio"), c.audio);
    if (c.audio) {
        EXPECT_GT(added->at("duration").get<double>(), 600.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, WavFindings,
    ::testing::Values(
        // A MIDI sample dump: no container sounds are kept in.
        WavCase{"sds-193-bytes.wav",
                false,
                {"is not a WAV file that can be played (Format not recognised)"}},
        WavCase{"wav-100hz-3000s.wav",
                true,
                {"the sound lasts 3000.000 s, more than the limit of 10 minutes"}},
        WavCase{"flac-933-bytes-87hz.wav",
                true,
                {"the sound lasts ", "more than the limit of 10 minutes"}}),
    [](const auto& info) {
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// A sounds.json whose note is 10,000 nested lists is refused within a second and without
// taking memory that grows with its depth.
TEST_F(Findings, DeeplyNestedSoundsJsonIsRefusedQuicklyAndSmall) {
    const std::string level = Level(fx::TypicalTR4());
    const fx::Bytes before = fx::ReadFile(level);
    const std::string folder = dir / "export";
    fs::create_directories(folder);
    fs::copy_file(Finding("sounds-deep-20kb.json"), folder + "/sounds.json");
    const Result r = Run({"import", level, folder});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("sounds.json"), std::string::npos) << r.err;
    Quick(r);
    // quenvar-cli itself takes a few megabytes (many more under the sanitizers).
    EXPECT_LT(r.peakKilobytes, long(64 * 1024 * kSlower))
        << "reading a sounds.json nested 10,000 deep took " << r.peakKilobytes / 1024
        << " MB: the reader needs a depth limit";
    EXPECT_EQ(fx::ReadFile(level), before);
}

// A TR1 level whose records do not name their samples in array order (slot 7's record
// comes second and names sample 1, slot 1's comes first and names sample 2): adding a
// sample to slot 1 leaves slot 7 playing what it played.
TEST_F(Findings, AddingToARecordOutOfOrderKeepsTheOtherSlotsSounds) {
    const std::string level = Finding("tr1-records-out-of-order.phd");
    const std::string out = dir / "out.phd";
    TR2_Nivel old = Load(level);
    const Result r = Run({"add", level, "1", Finding("tone-8bit.wav"), "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    Quick(r);
    TR2_Nivel now = Load(out);
    for (std::int32_t slot = 0; slot < std::int32_t(old.SoundMap.size()); ++slot) {
        std::vector<fx::Bytes> want = SlotSounds(old, slot);
        if (slot == 1) want.push_back(fx::ReadFile(Finding("tone-8bit.wav")));
        EXPECT_TRUE(SlotSounds(now, slot) == want)
            << "slot " << slot << " plays other samples after an addition to slot 1: the "
            << "records after the changed one must be renumbered by the samples they name";
    }
}

}  // namespace
