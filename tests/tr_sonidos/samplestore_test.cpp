// The samples of every layout through the sample store and the slot operations built on
// it: TR1's WAV images inside the level (play, extract, add, replace, remove, with every
// offset and record renumbered), TR2 and TR3 samples read from MAIN.SFX (scanned RIFF by
// RIFF, found beside the level in any case of its name, damaged or missing files refused
// clearly; changed through it in mainsfx_test.cpp). Saved levels are compared with the file the
// fixtures build for the expected contents, byte for byte.
#include "tr_sonidos/samplestore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/le.h"
#include "fixtures/fixtures.h"
#include "fixtures/recorders.h"
#include "platform/exceptions.h"
#include "platform/platform.h"
#include "tr_sonidos/mainsfx.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

namespace fs = std::filesystem;
using Bytes = fx::Bytes;

// Copies a span into Bytes, so EXPECT_EQ can compare the images and print them.
Bytes Of(std::span<const std::uint8_t> s) {
    return Bytes(s.begin(), s.end());
}

// Checks both that the load succeeded and which layout was detected.
TR2_Nivel LoadFile(const std::string& path, int kind) {
    TR2_Nivel level;
    EXPECT_EQ(LoadLevel(level, path), LoadDone);
    EXPECT_EQ(level.FormatKind, kind);
    return level;
}

// Real TR1 levels hold 8-bit PCM mono samples; lengths odd and even.
std::vector<Bytes> Tr1Wavs() {
    return {fx::Wav8(301, 22050, 1), fx::Wav8(150, 22050, 2), fx::Wav8(77, 11025, 3),
            fx::Wav8(420, 22050, 4)};
}

// Slot 0: samples 0 and 1 (with bits 0x0001, 0x0100, 0x2000). Slot 3: sample 2. Slot
// 255: sample 3.
fx::Spec Tr1Spec() {
    fx::Spec s;
    s.Kind = 1;
    s.SoundMap.assign(SlotCountTR1, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[3] = 1;
    s.SoundMap[255] = 2;
    // The sample count sits at bit 2 and up of Flags, so (2 << 2) means two samples. Record 0
    // covers samples 0 and 1, record 1 covers sample 2, and record 2 covers sample 3.
    s.Details = {{0, 0x00, 0x7F, 0xFF, 0x7F, (2 << 2) | FlagLoop | FlagClearedOnAdd | FlagPitch},
                 {2, 0x10, 0x20, 0x30, 0x40, 1 << 2},
                 {3, 0x50, 0x60, 0x70, 0x00, (1 << 2) | FlagVariable}};
    s.Samples = Tr1Wavs();
    return s;
}

class Tr1 : public testing::Test {
  protected:
    // Sound and message boxes go to recorders, so tests can check what would have played or been
    // shown. The level is rebuilt from the fixtures and loaded fresh on each call.
    void SetUp() override {
        platform::SetSoundPlayer(&player);
        platform::SetMessageBox(&box);
        path = dir / "level.phd";
        fx::WriteFile(path, fx::Build(Tr1Spec()).Bytes);
        level = LoadFile(path, 1);
    }
    void TearDown() override {
        // Clears the hooks so later tests never reach these members after they are destroyed.
        platform::SetSoundPlayer(nullptr);
        platform::SetMessageBox(nullptr);
    }
    std::string Wav(const std::string& name, const Bytes& bytes) {
        fx::WriteFile(dir / name, bytes);
        return dir / name;
    }
    // Saves the level and expects exactly the file the fixtures build from expected.
    void ExpectSavedAs(const fx::Spec& expected) {
        SaveLevel(level, dir / "saved.phd", 1);
        const Bytes want = fx::Build(expected).Bytes;
        const Bytes got = fx::ReadFile(dir / "saved.phd");
        // Sizes are compared first, so a length mismatch is reported as two numbers rather than as
        // a dump of every byte.
        ASSERT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
        // Reloading the file checks that each sample image is read back through the store exactly
        // as expected.
        TR2_Nivel again = LoadFile(dir / "saved.phd", 1);
        auto store = SamplesOf(again);
        ASSERT_EQ(store->Count(), expected.Samples.size());
        for (std::size_t i = 0; i < expected.Samples.size(); ++i)
            EXPECT_EQ(Of(store->Read(i)), expected.Samples[i]) << "sample " << i;
    }

    fx::TempDir dir;
    std::string path;
    TR2_Nivel level;
    fx::RecordingPlayer player;
    fx::RecordingBox box;
};

TEST_F(Tr1, ReadsEachEmbeddedWavAndPlaysSlots) {
    auto store = SamplesOf(level);
    EXPECT_TRUE(store->Readable());
    EXPECT_TRUE(store->Writable());
    ASSERT_EQ(store->Count(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Of(store->Read(i)), Tr1Wavs()[i]) << i;
        // SampleImage(level, i) gives the same image as the store's Read(i).
        EXPECT_EQ(Of(SampleImage(level, static_cast<std::int32_t>(i))), Tr1Wavs()[i]) << i;
    }
    // ExtractSample adds ".wav" to the name it is given, so "two" is written as two.wav.
    ExtractSample(SampleImage(level, 2), dir / "two");
    EXPECT_EQ(fx::ReadFile(dir / "two.wav"), Tr1Wavs()[2]);

    PlaySlot(level, 0);
    PlaySlot(level, 255);
    EXPECT_EQ(player.Played, (std::vector<Bytes>{Tr1Wavs()[0], Tr1Wavs()[1], Tr1Wavs()[3]}));
    EXPECT_TRUE(box.Calls.empty());
    // For each of the four samples, this lists the slots whose records name it.
    EXPECT_EQ(SlotsUsingSamples(level, 4),
              (std::vector<std::vector<std::int32_t>>{{0}, {0}, {3}, {255}}));
}

// Behind slot 0's two samples: the file's bytes go in between samples 1 and 2, the later
// offsets move by its length and the later records name their samples one higher.
TEST_F(Tr1, AddToASlotWithSamplesInsertsBehindThem) {
    const Bytes added = fx::Wav8(99, 22050, 9);
    AddWavToSlot(level, 0, Wav("new.wav", added));
    fx::Spec expected = Tr1Spec();
    expected.Samples.insert(expected.Samples.begin() + 2, added);
    // Record 0 now holds three samples, and the FlagClearedOnAdd bit is gone after the add.
    // Records 1 and 2 move up by one because they name samples behind the insertion.
    expected.Details[0].Flags = (3 << 2) | FlagLoop | FlagPitch;
    expected.Details[1].Sample = 3;
    expected.Details[2].Sample = 4;
    ExpectSavedAs(expected);
}

TEST_F(Tr1, AddToAnEmptySlotMakesARecordAndAppends) {
    const Bytes first = fx::Wav8(64, 22050, 5), second = fx::Wav8(33, 22050, 6);
    // Slot 7 has no record, so the first add makes record 3, starting at sample 4 after the four
    // existing ones. The second add appends to that same record.
    AddWavToSlot(level, 7, Wav("a.wav", first));
    AddWavToSlot(level, 7, Wav("b.wav", second));
    fx::Spec expected = Tr1Spec();
    expected.SoundMap[7] = 3;
    // Volume 32767 (the bytes FF 7F), chance 0: heard every time.
    expected.Details.push_back({4, 0xFF, 0x7F, 0, 0, 0x0408});
    expected.Samples.push_back(first);
    expected.Samples.push_back(second);
    ExpectSavedAs(expected);
    EXPECT_EQ(level.SoundMap[7], 3);
    // Both sound maps are kept in step.
    EXPECT_EQ(level.SoundMapTR1[7], 3);
}

TEST_F(Tr1, ReplaceAMiddleSampleWithALongerAndAShorterFile) {
    // 999 frames is longer than sample 1 (150 frames) and 10 is shorter, so later offsets must
    // move both up and down.
    for (int frames : {999, 10}) {
        SCOPED_TRACE(testing::Message() << frames << " frames");
        // SetUp() runs again so each size starts from the unchanged level and file.
        SetUp();
        const Bytes wav = fx::Wav8(frames, 22050, 7);
        ReplaceSample(level, Wav("r.wav", wav), 1);
        fx::Spec expected = Tr1Spec();
        expected.Samples[1] = wav;
        ExpectSavedAs(expected);
    }
}

TEST_F(Tr1, StoreInsertsAndRemovesAnywhere) {
    auto store = SamplesOf(level);
    const Bytes wav = fx::Wav8(20, 8000, 8);
    store->Insert(0, Block(wav.data(), wav.size()));
    // After the insert at 0, the former sample 1 is at index 2.
    store->Remove(2);  // the former sample 1
    // Inserting at Count() appends. The refusals below show that only indexes 0 to Count() are
    // accepted for Insert, and 0 to Count()-1 for Remove.
    store->Insert(store->Count(), Block(wav.data(), wav.size()));
    std::vector<Bytes> want = {wav, Tr1Wavs()[0], Tr1Wavs()[2], Tr1Wavs()[3], wav};
    ASSERT_EQ(store->Count(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(Of(store->Read(i)), want[i]) << i;
    fx::Spec expected = Tr1Spec();
    expected.Samples = want;  // the records are the caller's: unchanged
    ExpectSavedAs(expected);
    EXPECT_THROW(store->Remove(5), ESoundError);
    EXPECT_THROW(store->Insert(6, Block()), ESoundError);
}

// The limits of the TR4 operations hold for TR1 too, and offsets that make no sense are
// refused rather than guessed at. Each refusal leaves the level as it was.
TEST_F(Tr1, RefusalsChangeNothing) {
    const std::string wav = Wav("ok.wav", fx::Wav8(10));
    using Change = std::function<void(TR2_Nivel&)>;
    // Each value is written as four bytes at position 4*i of SampleIndices, replacing the leading
    // offsets so bad layouts can be built.
    auto offsets = [](std::vector<std::uint32_t> v) {
        return [v](TR2_Nivel& l) {
            for (std::size_t i = 0; i < v.size(); ++i) PutU32(l.SampleIndices.data() + 4 * i, v[i]);
        };
    };
    // end + 1 lies one byte past the sample block.
    const std::uint32_t end = level.NumRawSampleBytes;
    struct Case {
        const char* name;
        Change change;
        std::function<void(TR2_Nivel&)> op;
        const char* message;  // part of the refusal
    };
    const auto add0 = [&](TR2_Nivel& l) { AddWavToSlot(l, 0, wav); };
    const auto none = [](TR2_Nivel&) {};
    const Case cases[] = {
        {"add to slot 256", none, [&](TR2_Nivel& l) { AddWavToSlot(l, 256, wav); }, "0 a 255"},
        {"add to slot 369", none, [&](TR2_Nivel& l) { AddWavToSlot(l, 369, wav); }, "TR1"},
        {"add to slot 370", none, [&](TR2_Nivel& l) { AddWavToSlot(l, 370, wav); }, "370"},
        {"full entry",
         [](TR2_Nivel& l) {
             // 61 more samples behind slot 0's two.
             const Bytes w = fx::Wav8(3);
             auto store = SamplesOf(l);
             for (int i = 0; i < 61; ++i) store->Insert(2, Block(w.data(), w.size()));
             // 63 samples are now set, so one more is refused. Records 1 and 2 move by 61 to keep
             // naming the same images.
             l.SoundDetails[0].Flags = 63 << 2;
             l.SoundDetails[1].Sample += 61;
             l.SoundDetails[2].Sample += 61;
         },
         add0, "ya tiene 63 muestras"},
        {"map value naming no entry", [](TR2_Nivel& l) { l.SoundMap[0] = l.SoundMapTR1[0] = 9; },
         add0, "9"},
        {"range past the samples",
         [](TR2_Nivel& l) {
             // Three samples from sample 2 would reach sample 4, but only samples 0 to 3 exist.
             l.SoundDetails[2].Sample = 2;
             l.SoundDetails[2].Flags = 3 << 2;
         },
         [](TR2_Nivel& l) { PlaySlot(l, 255); }, "255"},
        {"replace sample 4", none, [&](TR2_Nivel& l) { ReplaceSample(l, wav, 4); }, "4"},
        {"extract sample -1", none, [](TR2_Nivel& l) { (void)SampleImage(l, -1); }, "-1"},
        {"offsets out of order: play", offsets({0, 400, 300, 500}),
         [](TR2_Nivel& l) { PlaySlot(l, 0); }, "antes que la muestra 1"},
        {"offsets out of order: add", offsets({0, 400, 300, 500}), add0, "TR1"},
        {"offset past the end: extract", offsets({0, 10, 20, end + 1}),
         [](TR2_Nivel& l) { (void)SampleImage(l, 0); }, "más allá del final"},
        {"offset past the end: add to an empty slot", offsets({0, 10, 20, end + 1}),
         [&](TR2_Nivel& l) { AddWavToSlot(l, 9, wav); }, "más allá del final"},
        {"offset past the end: replace", offsets({0, 10, 20, end + 1}),
         [&](TR2_Nivel& l) { ReplaceSample(l, wav, 0); }, "más allá del final"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own copy. before is taken after the setup change, so only the
        // operation's effect is compared.
        TR2_Nivel l = level;
        c.change(l);
        const TR2_Nivel before = l;
        try {
            c.op(l);
            ADD_FAILURE() << "not refused";
        } catch (const ESoundError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_TRUE(l == before);
    }
    // None of the refused operations played anything or showed a message.
    EXPECT_TRUE(player.Played.empty());
    EXPECT_TRUE(box.Calls.empty());
}

// ---------------------------------------------------------------------------------------
// MAIN.SFX

std::vector<Bytes> SfxWavs() {
    return {fx::Wav8(33, 22050, 1), fx::Wav(20, 22050, 2), fx::Wav8(10, 11025, 3),
            fx::Wav(7, 22050, 4)};
}

TEST(MainSfx, FindsEachImageByItsRiffHeader) {
    fx::TempDir dir;
    const auto wavs = SfxWavs();
    // The first image must be of odd length, so the padded file below really contains a pad byte.
    ASSERT_EQ(wavs[0].size() % 2, 1u);
    // Back to back, and with the pad byte RIFF puts after an image of odd length.
    Bytes padded = wavs[0];
    padded.push_back(0);
    for (std::size_t i = 1; i < wavs.size(); ++i)
        padded.insert(padded.end(), wavs[i].begin(), wavs[i].end());
    for (const Bytes& file : {fx::MainSfx(wavs), padded}) {
        fx::WriteFile(dir / "MAIN.SFX", file);
        TMainSfx sfx = TMainSfx::Load(dir / "MAIN.SFX");
        EXPECT_TRUE(sfx.Loaded());
        ASSERT_EQ(sfx.Count(), wavs.size());
        for (std::size_t i = 0; i < wavs.size(); ++i) EXPECT_EQ(Of(sfx.Image(i)), wavs[i]) << i;
    }
}

TEST(MainSfx, DamagedFilesAreRefusedSayingWhere) {
    fx::TempDir dir;
    const Bytes good = fx::MainSfx(SfxWavs());
    // The byte offset where the last image starts.
    const std::size_t last = good.size() - SfxWavs()[3].size();
    auto with = [&](std::function<void(Bytes&)> f) {
        Bytes b = good;
        f(b);
        return b;
    };
    const std::pair<Bytes, std::string> cases[] = {
        {{}, "no contiene ninguna imagen WAV"},
        {with([](Bytes& b) { b.insert(b.begin(), 'x'); }), "en el byte 0 no empieza"},
        {with([](Bytes& b) { b.pop_back(); }),
         "la imagen WAV 3 (en el byte " + std::to_string(last) + ") sigue más allá del final"},
        {with([](Bytes& b) {
             b.insert(b.end(), {'j', 'u', 'n', 'k'});
         }),
         "en el byte " + std::to_string(good.size()) + " no empieza"},
        {with([&](Bytes& b) { b[last + 8] = 'A'; }),
         "en el byte " + std::to_string(last) + " hay un bloque RIFF que no es una imagen WAV"},
        {Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0}, "no es una imagen WAV"},
    };
    for (const auto& [bytes, message] : cases) {
        fx::WriteFile(dir / "MAIN.SFX", bytes);
        try {
            TMainSfx::Load(dir / "MAIN.SFX");
            ADD_FAILURE() << message << ": accepted";
        } catch (const ESoundError& e) {
            // Every message begins by naming the file and saying that it is damaged.
            const std::string prefix = "El archivo " + (dir / "MAIN.SFX") + " está dañado: ";
            EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // A file that does not exist raises EInOutError, not ESoundError.
    EXPECT_THROW(TMainSfx::Load(dir / "missing.sfx"), EInOutError);
}

TEST(MainSfx, FoundBesideTheLevelInAnyCase) {
    // Any mix of letter case matches. When both "main.sfx" and "MAIN.SFX" exist, "MAIN.SFX" is
    // taken. Names that only contain MAIN.SFX match nothing, and "" means none was found.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"MAIN.SFX"}, "MAIN.SFX"},
        {{"main.sfx"}, "main.sfx"},
        {{"Main.sfx"}, "Main.sfx"},
        {{"mAiN.SfX"}, "mAiN.SfX"},
        {{"main.sfx", "MAIN.SFX"}, "MAIN.SFX"},
        {{"MAIN.SFX.bak", "xMAIN.SFX"}, ""},
    };
    for (const auto& [present, found] : cases) {
        fx::TempDir dir;
        for (const auto& name : present) fx::WriteFile(dir / name, {});
        fs::create_directory(dir / "levels");
        fx::WriteFile(dir / "levels/MAIN.SFX", {});  // another folder: never taken
        EXPECT_EQ(FindMainSfx(dir / "wall.tr2"), found.empty() ? "" : dir / found) << found;
    }
}

// A TR2 or TR3 level whose sample i is image SampleIndices[i] of MAIN.SFX. Slot 1: samples
// 0 to 2; slot 4: sample 3; slot 6: no samples.
fx::Spec SfxLevel(int kind) {
    fx::Spec s;
    s.Kind = kind;
    s.SoundMap.assign(SlotCount, -1);
    s.SoundMap[1] = 0;
    s.SoundMap[4] = 1;
    s.SoundMap[6] = 2;
    s.Details = {{0, 200, 10, 255, 0, 3 << 2}, {3, 100, 0, 1, 0, 1 << 2}, {0, 1, 2, 3, 4, 0}};
    // Sample i is image SampleIndices[i]. Record 2 has a count of 0, so slot 6 plays nothing.
    s.SampleIndices = std::vector<std::uint32_t>{2, 0, 3, 1};
    return s;
}

class MainSfxLevel : public testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        platform::SetSoundPlayer(&player);
        platform::SetMessageBox(&box);
        path = dir / "level.tr2";
        // Only the level is written here. Each test decides whether a MAIN.SFX exists.
        fx::WriteFile(path, fx::Build(SfxLevel(GetParam())).Bytes);
    }
    void TearDown() override {
        platform::SetSoundPlayer(nullptr);
        platform::SetMessageBox(nullptr);
    }
    fx::TempDir dir;
    std::string path;
    fx::RecordingPlayer player;
    fx::RecordingBox box;
};

TEST_P(MainSfxLevel, PlaysAndExtractsEverySlotsSamplesFromTheFileBesideIt) {
    const auto wavs = SfxWavs();
    fx::WriteFile(dir / "main.sfx", fx::MainSfx(wavs));
    TR2_Nivel level;
    TMainSfx sfx;
    ASSERT_EQ(LoadLevelWithSfx(level, sfx, path), LoadDone);
    ASSERT_TRUE(sfx.Loaded()) << sfx.Problem();
    EXPECT_EQ(sfx.Path(), dir / "main.sfx");
    const std::uint32_t image[] = {2, 0, 3, 1};
    for (std::int32_t i = 0; i < 4; ++i) {
        ExtractSample(SampleImage(level, i, &sfx), dir / ("s" + std::to_string(i)));
        EXPECT_EQ(fx::ReadFile(dir / ("s" + std::to_string(i) + ".wav")), wavs[image[i]]) << i;
    }
    PlaySlot(level, 1, &sfx);
    PlaySlot(level, 6, &sfx);
    PlaySlot(level, 4, &sfx);
    // Slot 1's samples 0 to 2 are images 2, 0 and 3. Slot 6 adds nothing, and slot 4's sample 3 is
    // image 1.
    EXPECT_EQ(player.Played, (std::vector<Bytes>{wavs[2], wavs[0], wavs[3], wavs[1]}));
    EXPECT_TRUE(box.Calls.empty());

    // Without its MAIN.SFX, adding, replacing and removing are refused, saying why
    // (mainsfx_test.cpp changes samples through it).
    const TR2_Nivel before = level;
    fx::WriteFile(dir / "a.wav", fx::Wav());
    for (auto op : std::vector<std::function<void()>>{
             [&] { AddWavToSlot(level, 1, dir / "a.wav"); },
             [&] { AddWavToSlot(level, 2, dir / "a.wav"); },
             [&] { ReplaceSample(level, dir / "a.wav", 0); },
             [&] { RemoveSampleFromSlot(level, 1, 1); }, [&] { RequireWritableSamples(level); }}) {
        try {
            op();
            ADD_FAILURE() << "not refused";
        } catch (const ESoundError& e) {
            EXPECT_EQ(std::string(e.what()), MainSfxNotFound);
        }
    }
    EXPECT_TRUE(level == before);
    EXPECT_EQ(fx::ReadFile(dir / "main.sfx"), fx::MainSfx(wavs));
}

TEST_P(MainSfxLevel, MissingShortOrDamagedFileIsRefusedClearly) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string message;
    };
    const Case cases[] = {
        {"missing", [] {}, std::string(MainSfxNotFound) + " (en " + dir.Path() + ")"},
        {"damaged",
         [&] {
             fx::WriteFile(dir / "MAIN.SFX", {'R', 'I', 'F'});
         },
         "El archivo " + (dir / "MAIN.SFX") +
             " está dañado: en el byte 0 no empieza una imagen WAV (falta \"RIFF\")"},
        {"fewer images than the level names",
         [&] {
             fx::WriteFile(dir / "MAIN.SFX", fx::MainSfx({fx::Wav8(5), fx::Wav8(6), fx::Wav8(7)}));
         },
         "La muestra 2 es la imagen Wav 3 de " + (dir / "MAIN.SFX") + ", que solo tiene 3"},
        // Sparse files: all holes, no room on the disk. Measured before anything is read.
        {"larger than a MAIN.SFX is read",
         [&] {
             fx::WriteFile(dir / "MAIN.SFX", {});
             // A sparse file one byte over MainSfxMaxBytes takes no disk room. The refusal comes
             // from its size alone.
             fs::resize_file(dir / "MAIN.SFX", MainSfxMaxBytes + 1);
         },
         "El archivo " + (dir / "MAIN.SFX") + " es demasiado grande para ser un MAIN.SFX (" +
             std::to_string(MainSfxMaxBytes + 1) + " bytes; como mucho " +
             std::to_string(MainSfxMaxBytes) + ")"},
        {"2 GiB and more",
         [&] {
             fx::WriteFile(dir / "MAIN.SFX", fx::MainSfx({fx::Wav8(5)}));
             fs::resize_file(dir / "MAIN.SFX", (std::uint64_t{2} << 30) + 2);
         },
         "El archivo " + (dir / "MAIN.SFX") + " es demasiado grande para ser un MAIN.SFX (más de " +
             std::to_string(MainSfxMaxBytes) + " bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's file. Nothing happens if there is none.
        fs::remove(dir / "MAIN.SFX");
        c.prepare();
        TR2_Nivel level;
        TMainSfx sfx;
        // The level still loads. The problem with MAIN.SFX surfaces only when a sample is used.
        ASSERT_EQ(LoadLevelWithSfx(level, sfx, path), LoadDone);
        for (auto op : std::vector<std::function<void()>>{
                 [&] { PlaySlot(level, 1, &sfx); }, [&] { (void)SampleImage(level, 2, &sfx); }}) {
            try {
                op();
                ADD_FAILURE() << "not refused";
            } catch (const ESoundError& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
        EXPECT_TRUE(player.Played.empty());  // not even the images that exist
    }
    // Without any MAIN.SFX given, the reason is the plain one.
    TR2_Nivel level = LoadFile(path, GetParam());
    // Without a MAIN.SFX passed in, the reason carries no folder.
    EXPECT_EQ(SamplesOf(level)->WhyNotReadable(), MainSfxNotFound);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MainSfxLevel, testing::Values(2, 3),
                         [](const auto& info) { return "TR" + std::to_string(info.param); });

// A refused file leaves the open level and its MAIN.SFX as they were; a TR4 level has none.
TEST(MainSfx, LoadLevelWithSfxIsCommitOrNothing) {
    fx::TempDir dir;
    fs::create_directory(dir / "tr2");
    fx::WriteFile(dir / "tr2/MAIN.SFX", fx::MainSfx(SfxWavs()));
    fx::WriteFile(dir / "tr2/level.tr2", fx::Build(SfxLevel(2)).Bytes);
    fx::Spec bad = SfxLevel(2);
    bad.Tag = 0x12345678;
    // A changed Tag makes this file one that LoadLevelWithSfx refuses.
    fx::WriteFile(dir / "bad.tr2", fx::Build(bad).Bytes);
    fx::RecordingBox box;
    platform::SetMessageBox(&box);
    TR2_Nivel level;
    TMainSfx sfx;
    LoadLevelWithSfx(level, sfx, dir / "tr2/level.tr2");
    const TR2_Nivel opened = level;
    LoadLevelWithSfx(level, sfx, dir / "bad.tr2");
    EXPECT_THROW(LoadLevelWithSfx(level, sfx, dir / "missing.tr2"), EInOutError);
    // Neither the refused file nor the missing one changed the level or the MAIN.SFX loaded with
    // it.
    EXPECT_TRUE(level == opened);
    EXPECT_TRUE(sfx.Loaded());
    EXPECT_EQ(sfx.Path(), dir / "tr2/MAIN.SFX");

    fx::WriteFile(dir / "tr2/level.tr4", fx::Build(fx::TypicalTR4()).Bytes);
    LoadLevelWithSfx(level, sfx, dir / "tr2/level.tr4");
    EXPECT_EQ(level.FormatKind, 4);
    // A TR4 level leaves sfx unloaded with no problem recorded.
    EXPECT_FALSE(sfx.Loaded());
    EXPECT_EQ(sfx.Problem(), "");
    platform::SetMessageBox(nullptr);
}

// ---------------------------------------------------------------------------------------
// Slot numbers beyond 16 bits

TEST(LongSoundMap, SlotsAbove32767AreNotNarrowed) {
    fx::TempDir dir;
    fx::Spec spec;
    spec.SoundMap.assign(40000, -1);
    spec.SoundMap[39999] = 0;
    spec.SoundMap[7233] = 1;  // 39999 - 32766: where a narrowed 39999 would wrap to -25537
    spec.Details = {{0, 255, 1, 255, 0, 1 << 2}, {1, 255, 1, 255, 0, 1 << 2}};
    spec.Samples = {fx::Wav(16, 22050, 1), fx::Wav(20, 22050, 2)};
    spec.ExtensionBlock = fx::NgBlock(2);
    spec.SoundMapLength = 40000;
    fx::WriteFile(dir / "long.tr4", fx::Build(spec).Bytes);
    TR2_Nivel level = LoadFile(dir / "long.tr4", 4);
    ASSERT_EQ(level.SoundMap.size(), 40000u);
    fx::RecordingPlayer player;
    platform::SetSoundPlayer(&player);
    PlaySlot(level, 39999);
    platform::SetSoundPlayer(nullptr);
    // Only record 0's sample plays, not record 1's from slot 7233.
    EXPECT_EQ(player.Played, std::vector<Bytes>{spec.Samples[0]});
    const Bytes wav = fx::Wav(9, 22050, 3);
    fx::WriteFile(dir / "x.wav", wav);
    AddWavToSlot(level, 39998, dir / "x.wav");
    // The new record is number 2, and its sample is appended after the two existing ones.
    EXPECT_EQ(level.SoundMap[39998], 2);
    EXPECT_EQ(Of(SampleImage(level, 2)), wav);
    // Slot 40000 is one past the map's 40000 entries.
    EXPECT_THROW(PlaySlot(level, 40000), ESoundError);
}

}  // namespace
