// Moving sounds between levels in the core, where quenvar-cli's output cannot show a
// fault clearly: where copies go when a kept sample lies inside another record's run,
// refusals that must leave the level exactly as it was (the rule failing half way, the
// 16-bit limits), samples that several records share on import, and the line and key
// that sounds.json's refusals name.
#include "transfer/transfer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "platform/diskio.h"
#include "platform/exceptions.h"
#include "tr_sonidos/tr_sonidos.h"
#include "transfer/soundsjson.h"

namespace {

namespace fs = std::filesystem;
using Bytes = fx::Bytes;

TR2_Nivel LoadSpec(const fx::Spec& spec, const fx::TempDir& dir) {
    const std::string path = dir / "level.tr4";
    fx::WriteFile(path, fx::Build(spec).Bytes);
    TR2_Nivel level;
    EXPECT_EQ(LoadLevel(level, path), LoadDone);
    return level;
}

std::vector<Bytes> Samples(const TR2_Nivel& l) {
    std::vector<Bytes> out;
    for (const TR4_Sample& s : l.Samples) out.emplace_back(s.Data.begin(), s.Data.end());
    return out;
}

class TransferCore : public ::testing::Test {
  protected:
    fx::TempDir dir;
    std::vector<Bytes> wavs = [] {
        std::vector<Bytes> w;
        for (int i = 0; i < 8; ++i) w.push_back(fx::Wav(20 + i, 22050, std::uint8_t(i + 1)));
        return w;
    }();

    // A source level whose slot 2 has two samples.
    TR2_Nivel Source() {
        fx::Spec s;
        s.SoundMap.assign(370, -1);
        s.SoundMap[2] = 0;
        s.Details = {{0, 9, 8, 7, 6, (2 << 2) | FlagRadio}};
        s.Samples = {wavs[6], wavs[7]};
        fx::TempDir own;
        return LoadSpec(s, own);
    }
};

TEST_F(TransferCore, CopySlotsIsOneChangeOrNone) {
    fx::Spec d;
    d.SoundMap.assign(370, -1);
    d.SoundMap[0] = 0;
    d.Details = {{0, 1, 1, 1, 1, 1 << 2}};
    d.Samples = {wavs[0]};
    TR2_Nivel dst = LoadSpec(d, dir);
    const TR2_Nivel before = dst, src = Source();

    // The second pair fails (slot 3 of the source is empty): the first is not kept.
    EXPECT_NE(fx::Refusal([&] {
                  CopySlots(src, {{2, 10}, {3, 11}}, dst);
              }).find("Copia del slot 3 al slot 11: El slot 3 del nivel de origen está vacío"),
              std::string::npos);
    EXPECT_TRUE(dst == before);
    EXPECT_NE(fx::Refusal([&] {
                  CopySlots(src, {{2, 10}, {2, 10}}, dst);
              }).find("El slot 10 del nivel de destino es el destino de más de un slot"),
              std::string::npos);
    EXPECT_TRUE(dst == before);

    // A later pair sees the earlier: the same source twice, the second copy behind the first.
    const std::vector<CopyResult> r = CopySlots(src, {{2, 10}, {2, 0}}, dst);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(std::tie(r[0].Entry, r[0].FirstSample), std::make_tuple(1, std::size_t(1)));
    EXPECT_EQ(r[1].Entry, 0);  // slot 0's own record, its one sample replaced
    EXPECT_EQ(Samples(dst), (std::vector<Bytes>{wavs[6], wavs[7], wavs[6], wavs[7]}));
}

TEST_F(TransferCore, CopiesGoBehindARunThatAKeptSampleLiesIn) {
    // Record 1 (slot 1) uses sample 1 only, which lies inside record 0's run 0-2: the
    // sample stays, and the copies cannot go at 1 without splitting record 0's run.
    fx::Spec d;
    d.SoundMap.assign(370, -1);
    d.SoundMap[0] = 0, d.SoundMap[1] = 1, d.SoundMap[4] = 2;
    d.Details = {{0, 1, 1, 1, 1, 3 << 2}, {1, 2, 2, 2, 2, 1 << 2}, {3, 3, 3, 3, 3, 1 << 2}};
    d.Samples = {wavs[0], wavs[1], wavs[2], wavs[3]};
    TR2_Nivel dst = LoadSpec(d, dir);
    const TR2_Nivel src = Source();

    CopyResult r = CopySlot(src, 2, dst, 1);
    EXPECT_EQ(r.Kept, 1u);
    EXPECT_EQ(r.Removed, 0u);
    EXPECT_EQ(r.FirstSample, 3u);
    EXPECT_EQ(Samples(dst),
              (std::vector<Bytes>{wavs[0], wavs[1], wavs[2], wavs[6], wavs[7], wavs[3]}));
    EXPECT_EQ(dst.SoundDetails[0], (TR2_SoundDetail{0, 1, 1, 1, 1, 3 << 2}));
    EXPECT_EQ(dst.SoundDetails[1], (TR2_SoundDetail{3, 9, 8, 7, 6, (2 << 2) | FlagRadio}));
    EXPECT_EQ(dst.SoundDetails[2].Sample, 5);
}

TEST_F(TransferCore, ACopyRefusedHalfWayLeavesTheLevelAsItWas) {
    fx::Spec d;
    d.SoundMap.assign(370, -1);
    d.SoundMap[2] = 0;
    d.Details = {{0, 1, 1, 1, 1, 1 << 2}};
    d.Samples = {wavs[0]};
    TR2_Nivel dst = LoadSpec(d, dir);
    const TR2_Nivel before = dst;
    const TR2_Nivel src = Source();

    // The rule refuses the second sample, after passing the first.
    std::vector<std::string> asked;
    WavRule rule = [&asked](Block image, const std::string& what) {
        asked.push_back(what);
        if (asked.size() == 2) throw Exception("no fits");
        return image;
    };
    EXPECT_EQ(fx::Refusal([&] { CopySlot(src, 2, dst, 2, rule); }), "no fits");
    EXPECT_EQ(asked, (std::vector<std::string>{"la muestra 0 del slot 2 del nivel de origen",
                                               "la muestra 1 del slot 2 del nivel de origen"}));
    EXPECT_TRUE(dst == before);

    // A level at the 16-bit limits: the samples would pass 32767, then the records.
    dst.Samples.resize(32766, dst.Samples[0]);
    dst.NumSamples = 32766;
    const TR2_Nivel full = dst;
    EXPECT_EQ(fx::Refusal([&] { CopySlot(src, 2, dst, 9); }), "El nivel pasaría de 32767 muestras");
    EXPECT_TRUE(dst == full);
    dst = before;
    dst.SoundDetails.resize(32767);
    dst.NumSoundDetails = 32767;
    const TR2_Nivel records = dst;
    EXPECT_NE(fx::Refusal([&] { CopySlot(src, 2, dst, 9); }).find("máximo de entradas de sonido"),
              std::string::npos);
    EXPECT_TRUE(dst == records);
    // Over a slot that has sound, no record is added: the copy goes in.
    EXPECT_EQ(fx::Refusal([&] { CopySlot(src, 2, dst, 2); }), "");
}

TEST(SlotFolderName, KeepsNamesInsideTheFolder) {
    struct Case {
        std::int32_t slot;
        std::string name;
        std::size_t map;
        std::string folder;
    };
    const Case cases[] = {
        {5, "LARA_FEET", 370, "005_LARA_FEET"},
        {5, "", 370, "005"},
        {12, "../../etc", 370, "012_____etc"},
        {12, "a/b\\c:d*e?f\"g<h>i|j k", 370, "012_a_b_c_d_e_f_g_h_i_j_k"},
        {12, "tab\there\x7F", 370, "012_tab_here_"},
        {12, "..", 370, "012__"},
        {12, "end.", 370, "012_end_"},
        {12, "Caf\xC3\xA9", 370, "012_Caf\xC3\xA9"},
        {42, "X", 2048, "0042_X"},
        {39999, "", 40000, "39999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlotFolderName(c.slot, c.name, c.map), c.folder) << c.name;
}

// Import, on a level whose records 1 (slot 1) and 2 (slot 5) share sample 2.
class ImportCore : public TransferCore {
  protected:
    fx::Spec spec = [this] {
        fx::Spec s;
        s.SoundMap.assign(370, -1);
        s.SoundMap[0] = 0, s.SoundMap[1] = 1, s.SoundMap[5] = 2, s.SoundMap[9] = 2;
        s.Details = {
            {0, 10, 1, 10, 0, 1 << 2}, {1, 20, 2, 20, 0, 2 << 2}, {2, 30, 3, 30, 0, 2 << 2}};
        s.Samples = {wavs[0], wavs[1], wavs[2], wavs[3]};
        return s;
    }();
    TR2_Nivel level = LoadSpec(spec, dir);
    std::string folder = dir / "sounds";
    void SetUp() override { ExportSounds(level, {}, folder); }
    void Put(const std::string& name, const Bytes& b) { fx::WriteFile(folder + "/" + name, b); }
};

TEST_F(ImportCore, ASharedSampleChangesThroughOneSlotOrSeveralAlike) {
    // Slot 1's second file and slot 5's first are both sample 2.
    Put("001/1.wav", wavs[5]);
    TR2_Nivel l = level;
    ImportResult r = ImportSounds(l, folder);
    ASSERT_EQ(r.Changed.size(), 1u);
    EXPECT_EQ(r.Changed[0].Slot, 1);
    EXPECT_EQ(r.Changed[0].Replaced, std::vector<std::string>{"001/1.wav"});
    EXPECT_EQ(r.Changed[0].AlsoChanged, (std::vector<std::int32_t>{5, 9}));
    EXPECT_EQ(r.Unchanged, (std::vector<std::int32_t>{0, 5, 9}));
    EXPECT_EQ(Samples(l), (std::vector<Bytes>{wavs[0], wavs[1], wavs[5], wavs[3]}));
    EXPECT_EQ(l.SoundDetails, level.SoundDetails);

    // The same new file through both: one replacement.
    Put("005/0.wav", wavs[5]);
    Put("009/0.wav", wavs[5]);
    l = level;
    r = ImportSounds(l, folder);
    EXPECT_EQ(Samples(l), (std::vector<Bytes>{wavs[0], wavs[1], wavs[5], wavs[3]}));
    ASSERT_EQ(r.Changed.size(), 2u);
    EXPECT_EQ(r.Changed[1].Slot, 5);
    EXPECT_EQ(r.Changed[1].AlsoChanged, (std::vector<std::int32_t>{1, 9}));

    // Different files for the one sample, and different files for one record: refused.
    Put("005/0.wav", wavs[6]);
    Put("009/0.wav", wavs[6]);
    l = level;
    EXPECT_NE(fx::Refusal([&] { ImportSounds(l, folder); })
                  .find("la muestra 2 la comparten los slots 1 y 5, y sus archivos 001/1.wav y "
                        "005/0.wav son distintos"),
              std::string::npos);
    EXPECT_TRUE(l == level);
    Put("005/0.wav", wavs[2]);
    Put("009/0.wav", wavs[2]);
    Put("009/1.wav", wavs[7]);
    Put("001/1.wav", wavs[2]);
    EXPECT_NE(fx::Refusal([&] { ImportSounds(l, folder); })
                  .find("los slots 5 y 9 usan la misma entrada de sonido, y la carpeta les da "
                        "detalles o archivos distintos"),
              std::string::npos);
    EXPECT_TRUE(l == level);
}

TEST_F(ImportCore, DroppingASharedSampleKeepsItAndAddingInsideAnotherRunIsRefused) {
    // Slot 1 keeps only its first sample: sample 2 stays for record 2.
    std::string json = folder + "/" + SoundsJsonName;
    std::ifstream in(json);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto write = [&json](std::string t) { fx::WriteFile(json, Bytes(t.begin(), t.end())); };
    std::string dropped = text;
    dropped.replace(dropped.find("\"001/0.wav\",\n        \"001/1.wav\""),
                    std::string("\"001/0.wav\",\n        \"001/1.wav\"").size(), "\"001/0.wav\"");
    write(dropped);
    TR2_Nivel l = level;
    ImportResult r = ImportSounds(l, folder);
    ASSERT_EQ(r.Changed.size(), 1u);
    EXPECT_EQ(r.Changed[0].Dropped, 1u);
    EXPECT_EQ(r.Changed[0].Removed, 0u);
    EXPECT_EQ(Samples(l), Samples(level));
    EXPECT_EQ(SampleCount(l.SoundDetails[1]), 1);

    // A third file for slot 1 would go at 3, inside record 2's run 2-3.
    Put("more.wav", wavs[7]);
    std::string grown = text;
    grown.replace(grown.find("\"001/1.wav\""), std::string("\"001/1.wav\"").size(),
                  "\"001/1.wav\", \"more.wav\"");
    write(grown);
    l = level;
    EXPECT_NE(fx::Refusal([&] { ImportSounds(l, folder); })
                  .find("clave \"slots[1].files\": las muestras de este slot se solapan con las "
                        "de la entrada 2"),
              std::string::npos);
    EXPECT_TRUE(l == level);
}

// Something in the way of the export (a file where slot 5's folder goes) is refused
// before anything is written: the earlier export stays whole and imports as before.
TEST_F(ImportCore, AnExportRefusedForSomethingInItsWayLeavesTheEarlierOne) {
    fs::remove_all(folder + "/005");
    Put("005", {'x'});
    const auto json = fx::ReadFile(folder + "/" + SoundsJsonName);
    EXPECT_EQ(fx::Refusal([&] { ExportSounds(level, {}, folder); }),
              "No se puede exportar a " + folder + ": " + folder +
                  "/005 es un archivo, y la exportación solo escribe carpetas y archivos normales");
    EXPECT_EQ(fx::ReadFile(folder + "/" + SoundsJsonName), json);
    EXPECT_EQ(fx::ReadFile(folder + "/005"), (Bytes{'x'}));
    fs::remove(folder + "/005");
    EXPECT_NE(fx::Refusal([&] {
                  ImportSounds(level, folder);
              }).find(folder + "/005/0.wav: el archivo no existe"),
              std::string::npos);
}

// An export that fails half way leaves no sounds.json, so nothing describes files it did
// not write, and only what it wrote: the same export then goes through, into a folder
// that held an earlier export or into a new one.
TEST_F(ImportCore, AnExportThatFailedCanBeDoneAgain) {
    const std::string fresh = dir / "fresh";
    for (const std::string& into : {folder, fresh}) {
        for (DiskStage stage : {DiskStage::Write, DiskStage::Rename}) {
            SCOPED_TRACE(into + (stage == DiskStage::Write ? " write" : " rename"));
            int calls = 0;  // the third file fails: 001/1.wav
            SetDiskFaultHook([&](DiskStage s) { return s == stage && ++calls == 3 ? ENOSPC : 0; });
            const std::string failed = fx::Refusal([&] { ExportSounds(level, {}, into); });
            SetDiskFaultHook({});
            EXPECT_EQ(failed, into + "/001/1.wav: Disk full");
            EXPECT_FALSE(fs::exists(into + "/" + SoundsJsonName));
            EXPECT_EQ(fx::ReadFile(into + "/000/0.wav"), wavs[0]);

            EXPECT_EQ(fx::Refusal([&] { ExportSounds(level, {}, into); }), "");
            TR2_Nivel l = level;
            const ImportResult r = ImportSounds(l, into);
            EXPECT_TRUE(r.Changed.empty());
            EXPECT_EQ(r.Unchanged, (std::vector<std::int32_t>{0, 1, 5, 9}));
            EXPECT_TRUE(l == level);
        }
    }
}

// Without a sounds.json, a folder is exported into only when it holds nothing but what an
// export writes: slot folders of numbered WAV files, and temporary files a write that was
// cut off left behind.
TEST_F(ImportCore, AFolderWithoutSoundsJsonMustHoldOnlyWhatAnExportWrites) {
    struct Case {
        std::vector<std::string> files;
        std::string refused;  // the entry named, or "" when the export goes through
    };
    // Temporary files are known by their names, which check the folder they lie in.
    const Case cases[] = {
        {{"005/0.wav", "005/<temporary>", "<temporary>"}, ""},
        {{"005/0.wav", ".quenvar-backup"}, ".quenvar-backup"},
        {{"005/.quenvar-Ab12Cd"}, "005/.quenvar-Ab12Cd"},
        {{"123_OTHER_NAME/7.wav"}, ""},
        {{"005/notes.txt"}, "005/notes.txt"},
        {{"005/0.wav.bak"}, "005/0.wav.bak"},
        {{"12_X/0.wav"}, "12_X"},
        {{"notes.txt"}, "notes.txt"},
        {{"sounds"}, "sounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.front());
        fx::TempDir own;
        const std::string into = own / "into";
        for (std::string f : c.files) {
            const fs::path in = fs::path(into + "/" + f).parent_path();
            fs::create_directories(in);
            if (f.ends_with("<temporary>"))
                f = fs::relative(in / TemporaryNameIn(in.string()), into).string();
            fx::WriteFile(into + "/" + f, {'x'});
        }
        const std::string message = fx::Refusal([&] { ExportSounds(level, {}, into); });
        if (c.refused.empty()) {
            EXPECT_EQ(message, "");
            EXPECT_EQ(fx::ReadFile(into + "/001/1.wav"), wavs[2]);
        } else {
            EXPECT_EQ(message, "No se puede exportar a " + into +
                                   ": la carpeta no está vacía y no tiene sounds.json (" + into +
                                   "/" + c.refused +
                                   " no es de una exportación; elige una carpeta nueva o vacía)");
            EXPECT_FALSE(fs::exists(into + "/000"));
        }
    }
    // A slot folder that is a link is no export's either.
    fx::TempDir own;
    fs::create_directories(own / "into");
    fs::create_directories(own / "elsewhere");
    fs::create_directory_symlink(own / "elsewhere", own / "into/777");
    EXPECT_NE(fx::Refusal([&] {
                  ExportSounds(level, {}, own / "into");
              }).find(own / "into/777 no es de una exportación"),
              std::string::npos);
}

// sounds.json refusals name the line of the key (of the element, in a list).
TEST(SoundsJson, RefusalsNameTheLineAndKey) {
    fx::TempDir dir;
    struct Case {
        std::string text;
        std::string message;  // after "PATH, "
    };
    const Case cases[] = {
        {"", "línea 1: no es JSON válido"},
        {"{\n  \"layout\": \"TR4\",\n  \"slots\": [\n  7\n  ]\n}",
         "línea 4, clave \"slots[0]\": debe ser un objeto"},
        {"{\"layout\": \"TR4\", \"slots\": [\n {\"slot\": 1,\n  \"files\": [\n   \"a.wav\",\n   "
         "3\n  ]}]}",
         "línea 5, clave \"slots[0].files[1]\": debe ser un texto"},
        {"{\"layout\": \"TR4\",\n \"slots\": [\n  {\"volume_percent\": 5}]}",
         "línea 3, clave \"slots[0].slot\": falta esta clave"},
        {"{\"layout\": \"TR4\",\n \"slots\": [{\"slot\": 1,\n \"slot\": 2}]}",
         "línea 3, clave \"slots[0].slot\": esta clave ya estaba"},
        {"{\"layout\": \"TR4\",\n \"slots\": [],\n \"extra\": 1}",
         "línea 3, clave \"extra\": clave desconocida (aquí solo valen: layout, map_length, note, "
         "slots)"},
        {"{\"layout\": \"TR4\",\n \"slots\": [{\"slot\": 1,\n \"flags\": {\"loop\": 1}}]}",
         "línea 3, clave \"slots[0].flags.loop\": debe ser true o false"},
        {"{\"layout\": \"TR4\",\n \"slots\": [{\"slot\": 18446744073709551615}]}",
         "línea 2, clave \"slots[0].slot\": el número es demasiado grande"},
        {"{\"layout\": \"TR4\",\n \"slots\": [{\"slot\": 1.5}]}",
         "línea 2, clave \"slots[0].slot\": debe ser un número entero"},
        {"{\"layout\": \"TR4\",\n \"slots\": [{\"slot\": 1,\n \"volume_percent\": tru}]}",
         "línea 3, clave \"slots[0].volume_percent\": no es JSON válido"},
        {"{\"slots\": []}", "línea 1, clave \"layout\": falta esta clave"},
    };
    const std::string path = dir / "sounds.json";
    for (const Case& c : cases) {
        fx::WriteFile(path, Bytes(c.text.begin(), c.text.end()));
        const std::string message = fx::Refusal([&] { ReadSoundsFile(path); });
        EXPECT_EQ(message.rfind(path + ", " + c.message, 0), 0u) << c.text << "\n" << message;
    }
    fs::remove(path);
    EXPECT_EQ(fx::Refusal([&] { ReadSoundsFile(path); }), path + ": File not found");
}

// A hostile sounds.json is refused at once and in little memory, and what its message
// quotes of it is short: nesting beyond 64 lists and objects, objects with more keys than
// any of the format's, keys and strings of any length, a file far larger than any export.
TEST(SoundsJson, HostileFilesAreRefusedAtOnceInLittleMemory) {
    fx::TempDir dir;
    const std::string path = dir / "sounds.json";
    auto repeat = [](const std::string& s, std::size_t n) {
        std::string r;
        for (std::size_t i = 0; i < n; ++i) r += s;
        return r;
    };
    // 20 KB: 10,000 lists in one another. It took 291 MB when every value kept its whole
    // key path; measured alone, before the other cases' allocations raise the high-water
    // mark (which a sanitizer's quarantine raises with every allocation).
    const std::string deep =
        "{\"layout\": \"TR4\", \"slots\": [], \"note\": " + repeat("[", 10000) +
        repeat("]", 10000) + "}";
    fx::WriteFile(path, Bytes(deep.begin(), deep.end()));
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_NE(fx::Refusal([&] { ReadSoundsFile(path); }), "");
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "KiB";

    const std::string longKey(1 << 20, 'k');
    struct Case {
        const char* what;
        std::string text;
        std::string message;  // after "PATH, "
    };
    const Case cases[] = {
        {"a deep note", deep,
         "línea 1, clave \"note" + repeat("[0]", 25) +
             "[…\": hay más de 64 listas u objetos uno dentro de otro"},
        {"deep inside a slot",
         "{\"layout\": \"TR4\",\n \"slots\": [{\"slot\": 1,\n \"files\": [\"a.wav\",\n" +
             repeat("{\"x\": ", 70) + "1" + repeat("}", 70) + "]}]}",
         "línea 4, clave \"slots[0].files[1]" + repeat(".x", 31) + ".…\": hay más de 64"},
        {"an object with many keys",
         "{\"layout\": \"TR4\", \"slots\": [{\"slot\": 1" +
             [] {
                 std::string keys;
                 for (int i = 0; i < 100000; ++i) keys += ", \"k" + std::to_string(i) + "\": 0";
                 return keys;
             }() +
             "}]}",
         "línea 1, clave \"slots[0].k63\": hay más de 64 claves en un mismo objeto"},
        {"a long unknown key", "{\"layout\": \"TR4\", \"slots\": [],\n\"" + longKey + "\": 1}",
         "línea 2, clave \"" + longKey.substr(0, 80) + "…\": clave desconocida"},
        // Every value below the key would carry the key in its path.
        {"a long key over a long list",
         "{\"layout\": \"TR4\", \"slots\": [], \"" + longKey.substr(0, 16384) + "\": [" +
             repeat("[0],", 4000) + "0]}",
         "línea 1, clave \"" + longKey.substr(0, 80) + "…\": clave desconocida"},
        {"a string that never ends", "{\"layout\": \"" + longKey,
         "línea 1, clave \"layout\": no es JSON válido: syntax error while parsing value - "
         "invalid string: missing closing quote; last read: '\"kkkk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fx::WriteFile(path, Bytes(c.text.begin(), c.text.end()));
        const std::string message = fx::Refusal([&] { ReadSoundsFile(path); });
        EXPECT_EQ(message.rfind(path + ", " + c.message, 0), 0u) << message.substr(0, 400);
        EXPECT_LT(message.size(), path.size() + 400) << message.substr(0, 400);
    }

    // 64 MiB and one byte, all holes: refused before it is read.
    fx::WriteFile(path, {});
    fs::resize_file(path, (64u << 20) + 1);
    EXPECT_EQ(fx::Refusal([&] { ReadSoundsFile(path); }),
              path +
                  ": el archivo pasa de 64 MiB, mucho más de lo que ocupa la descripción de un "
                  "nivel");
}

// One long list of 16 MB, in the places a list can stand: where the format wants a text
// (refused at its first element), as the slot numbers a "shared" note lists (checked, not
// kept), and as slots or file names past what any level or export has (refused at the
// first too many). The reader's peak memory stays a small multiple of the file: it once
// took 17 times the file for such a list before refusing it. Each case is its own test,
// so that it is measured alone when ctest runs it.
struct LongList {
    const char* Name;
    std::string Head, Element, Tail;
    std::string Refusal;  // after "PATH, "; empty: the file is read
};

void PrintTo(const LongList& c, std::ostream* os) {
    *os << c.Name;
}

class SoundsJsonLongList : public ::testing::TestWithParam<LongList> {};

TEST_P(SoundsJsonLongList, TakesMemoryInProportionToTheFile) {
    const LongList& c = GetParam();
    std::string text = c.Head;
    const std::size_t size = 16u << 20;
    text.reserve(size + c.Element.size() + c.Tail.size());
    while (text.size() < size) text += c.Element;
    text.pop_back();  // the last element's comma
    text += c.Tail;
    fx::TempDir dir;
    const std::string path = dir / "sounds.json";
    fx::WriteFile(path, Bytes(text.begin(), text.end()));
    text = std::string();

    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::string message;
    try {
        const SoundsFile f = ReadSoundsFile(path);
        EXPECT_EQ(f.Slots.Value.size(), 1u);
    } catch (const std::exception& e) {
        message = e.what();
    }
    getrusage(RUSAGE_SELF, &after);
    if (c.Refusal.empty())
        EXPECT_EQ(message, "");
    else
        EXPECT_EQ(message.rfind(path + ", " + c.Refusal, 0), 0u) << message;
    // The file itself, what its slots hold at the most (65535 of them) and room for the
    // sanitizers' redzones and quarantine; the old reader took 330 MB to 1.4 GB here.
    const long rise = after.ru_maxrss - before.ru_maxrss;  // KiB
    EXPECT_LT(rise, 4 * 16 * 1024 + 64 * 1024) << "KiB";
}

INSTANTIATE_TEST_SUITE_P(
    SoundsJson, SoundsJsonLongList,
    ::testing::Values(
        LongList{"NumbersForANote", "{\"layout\": \"TR4\", \"slots\": [], \"note\": [", "0,", "]}",
                 "línea 1, clave \"note\": debe ser un texto entre comillas"},
        LongList{"SlotNumbersOfASharedNote",
                 "{\"layout\": \"TR4\", \"slots\": [{\"slot\": 1, \"shared\": [{\"file\": "
                 "\"a.wav\", \"sample\": 0, \"also_in_slots\": [",
                 "7,", "]}]}]}", ""},
        LongList{"Slots", "{\"layout\": \"TR4\", \"slots\": [", "{\"slot\": 1},", "]}",
                 "línea 1, clave \"slots[65535]\": hay más de 65535 slots"},
        LongList{"FileNames", "{\"layout\": \"TR4\", \"slots\": [{\"slot\": 1, \"files\": [",
                 "\"a.wav\",", "]}]}",
                 "línea 1, clave \"slots[0].files[65536]\": las listas \"files\" nombran más de "
                 "65536 archivos"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
