// Files the reader refuses: tags that name no layout, TR4 files with bytes after their
// samples, files that end early, counts larger than the file, damaged streams. Every one
// leaves the open level exactly as it was.
#include <zlib.h>

#include <cerrno>

#include "level_test_util.h"
#include "platform/diskio.h"
#include "zfiles/zfiles.h"

namespace {

using namespace lt;

// The level that is open when the refused file is read, and a copy to compare with.
class RefusalTest : public LevelTest {
  protected:
    void SetUp() override {
        LevelTest::SetUp();
        fx::Spec spec = SoundSpec(kLayouts[1]);
        spec.Seed = 7;
        ASSERT_EQ(LoadLevel(open, Put(fx::Build(spec).Bytes, "open.tr2")), LoadDone);
        ASSERT_EQ(open.FormatKind, 2);
        before = open;
    }
    // Reading bytes must fail with EInOutError "Read beyond end of file".
    void ExpectReadBeyondEnd(const fx::Bytes& bytes, const std::string& what) {
        std::string path = Put(bytes, "damaged.bin");
        try {
            AddressSpaceCap cap(std::size_t{512} << 20);
            LoadLevel(open, path);
            ADD_FAILURE() << what << ": no exception";
        } catch (const EInOutError& e) {
            EXPECT_STREQ(e.what(), "Read beyond end of file") << what;
            EXPECT_EQ(e.ErrorCode, IOERR_READ_BEYOND_EOF) << what;
        } catch (const std::exception& e) {
            ADD_FAILURE() << what << ": " << typeid(e).name() << " " << e.what();
        }
        EXPECT_TRUE(open == before) << what << ": the open level changed";
        EXPECT_TRUE(box.Calls.empty()) << what;
    }

    TR2_Nivel open;
    TR2_Nivel before;
};

// Builds the layout's file with its first four bytes replaced by tag.
fx::Bytes WithTag(int kind, std::uint32_t tag) {
    fx::Spec spec;
    spec.Kind = kind;
    fx::Bytes b = fx::Build(spec).Bytes;
    for (int i = 0; i < 4; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(tag >> (8 * i));
    return b;
}

fx::Bytes TR4With(void (*change)(fx::Spec&)) {
    fx::Spec spec = fx::TypicalTR4();
    change(spec);
    return fx::Build(spec).Bytes;
}

const RefusedCase kRefused[] = {
    {"TexturesOnly", [] { return WithTag(3, TagTexturesOnly); }, LoadDone,
     "This level only contains Textures", "Wrong File", MB_ICONWARNING | MB_OK},
    {"Tag21", [] { return WithTag(1, 0x00000021); }, LoadDone, "Error Reading File", "Error",
     MB_ICONERROR | MB_OK},
    {"TagZero", [] { return WithTag(2, 0); }, LoadDone, "Error Reading File", "Error",
     MB_ICONERROR | MB_OK},
    {"TR3OtherVariant", [] { return WithTag(3, 0xFF280038); }, LoadDone, "Error Reading File",
     "Error", MB_ICONERROR | MB_OK},
    {"TR4AndOne", [] { return WithTag(4, 0x01345254); }, LoadDone, "Error Reading File", "Error",
     MB_ICONERROR | MB_OK},
    {"TR4AndSpace", [] { return WithTag(4, 0x20345254); }, LoadDone, "Error Reading File", "Error",
     MB_ICONERROR | MB_OK},
    {"WrappedBadTag", [] { return fx::ZlibContainer(WithTag(2, 0x0000002E)); }, LoadDone,
     "Error Reading File", "Error", MB_ICONERROR | MB_OK},
    {"TR4ByteAfterSamples", [] { return TR4With([](fx::Spec& s) { s.Trailing = {0}; }); },
     LoadTrailingBytes, "Error Reading File", "Error", MB_ICONERROR | MB_OK},
    {"TR4BytesAfterNoSamples",
     [] {
         return TR4With([](fx::Spec& s) {
             s.Samples.clear();
             s.Trailing = {1, 2, 3};
         });
     },
     LoadTrailingBytes, "Error Reading File", "Error", MB_ICONERROR | MB_OK},
    {"WrappedTR4ByteAfterSamples",
     [] {
         return TR4With([](fx::Spec& s) {
             s.Trailing = {0x54};
             s.Wrapped = true;
         });
     },
     LoadTrailingBytes, "Error Reading File", "Error", MB_ICONERROR | MB_OK},
};

class RefusedFiles : public RefusalTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFiles, ShowTheirBoxAndLeaveTheOpenLevelAsItWas) {
    ExpectRefused(GetParam(), open, before, "refused.bin");
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedFiles, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.Name); });

// Cutting a file at any section boundary, or one byte into a section, leaves it without its
// last section: refused with "Read beyond end of file", never read as a partial level.
class TruncatedFiles : public RefusalTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(TruncatedFiles, AreRefusedAtEverySectionBoundary) {
    fx::Spec spec = SoundSpec(GetParam());
    fx::Built built = fx::Build(spec);
    std::vector<std::size_t> cuts = {built.Bytes.size() - 1};
    for (const auto& [name, offset] : built.Sections) {
        if (name.rfind("data:", 0) == 0) continue;
        cuts.push_back(offset);
        cuts.push_back(offset + 1);
    }
    for (std::size_t cut : cuts) {
        fx::Bytes bytes(built.Bytes.begin(),
                        built.Bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        ExpectReadBeyondEnd(bytes, "cut at " + std::to_string(cut));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TruncatedFiles, ::testing::ValuesIn(kLayouts), LayoutName);

// TR4 level data whose sections run past the end of the decompressed data.
TEST_F(RefusalTest, TR4LevelDataCutShortIsRefused) {
    fx::Spec spec = fx::TypicalTR4();
    fx::Built built = fx::Build(spec);
    for (const auto& [name, offset] : built.Sections) {
        if (name.rfind("data:", 0) != 0) continue;
        for (std::size_t cut : {offset, offset + 1}) {
            spec.EditLevelData = [cut](fx::Bytes& data) { data.resize(cut); };
            ExpectReadBeyondEnd(fx::Build(spec).Bytes, name + " cut at " + std::to_string(cut));
        }
    }
}

// A count far larger than the bytes that remain is refused before anything is allocated.
struct HugeCount {
    int Kind;
    const char* Section;  // "data:" names lie inside the TR4 level data
    std::size_t Skip;     // bytes from the section's start to the count
    int Width;            // 2 or 4
    std::uint32_t Value;
};

const HugeCount kHugeCounts[] = {
    {2, "NumTextiles", 0, 4, 0x7FFFFFFF},
    {1, "Rooms", 0, 2, 0xFFFF},
    {2, "Rooms[0].Vertices", 0, 2, 0xFFFF},
    {1, "Rooms[1].Lights", 0, 2, 0xFFFF},
    {3, "Rooms[1].NumZSectors", 0, 4, 0xFFFFFFFF},  // both sector counts
    {2, "FloorData", 0, 4, 0xFFFFFFFF},
    {1, "Animations", 0, 4, 0xFFFFFFFF},
    {3, "Moveables", 0, 4, 0xFFFFFFFF},
    {3, "Boxes", 0, 4, 0xFFFFFFFF},  // and the zones behind them
    {1, "BoxesTR1", 0, 4, 0x7FFFFFFF},
    {2, "Items", 0, 4, 0xFFFFFFFF},
    {2, "CinematicFrames", 0, 2, 0xFFFF},
    {1, "DemoData", 0, 2, 0xFFFF},
    {2, "SoundDetails", 0, 4, 0xFFFFFFFF},
    {1, "RawSamples", 0, 4, 0xFFFFFFFF},
    {3, "SampleIndices", 0, 4, 0xFFFFFFFF},
    {4, "GeometryChunk", 4, 4, 0xFFFFFFFF},  // CompressedSize
    {4, "Textiles32Chunk", 4, 4, 0x7FFFFFFF},
    {4, "NumSamples", 0, 4, 0xFFFFFFFF},
    {4, "Samples[1]", 4, 4, 0xFFFFFFFF},  // CompressedSize
    {4, "data:Rooms", 0, 2, 0xFFFF},
    {4, "data:Rooms[0].LightsTR4", 0, 2, 0xFFFF},
    {4, "data:ObjectTexturesTR4", 0, 4, 0xFFFFFFFF},
    {4, "data:FlybyCameras", 0, 4, 0xFFFFFFFF},
    {4, "data:SoundDetails", 0, 4, 0xFFFFFFFF},
};

void Poke(fx::Bytes& b, std::size_t at, int width, std::uint32_t value) {
    for (int i = 0; i < width; ++i)
        b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

void PrintTo(const HugeCount& c, std::ostream* os) {
    *os << "TR" << c.Kind << " " << c.Section;
}

class HugeCounts : public RefusalTest, public ::testing::WithParamInterface<HugeCount> {};

TEST_P(HugeCounts, AreRefusedWithoutAHugeAllocation) {
    const HugeCount& c = GetParam();
    fx::Spec spec = fx::TypicalTR4();
    spec.Kind = c.Kind;
    if (c.Kind != 4) spec.Samples.clear();
    fx::Built built = fx::Build(spec);
    std::string name = c.Section;
    fx::Bytes bytes = built.Bytes;
    std::size_t at = built.Offset(name) + c.Skip;
    if (name.rfind("data:", 0) == 0) {
        spec.EditLevelData = [&](fx::Bytes& data) { Poke(data, at, c.Width, c.Value); };
        bytes = fx::Build(spec).Bytes;
    } else {
        Poke(bytes, at, c.Width, c.Value);
    }
    ExpectReadBeyondEnd(bytes, name);
}

INSTANTIATE_TEST_SUITE_P(Cases, HugeCounts, ::testing::ValuesIn(kHugeCounts), [](const auto& info) {
    std::string n = "TR" + std::to_string(info.param.Kind) + "_";
    for (char ch : std::string(info.param.Section))
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

// A negative NumTextiles is an impossible count like any other, not zero textiles.
TEST_F(RefusalTest, NegativeNumTextilesIsRefused) {
    for (const Layout& lay : kClassicLayouts) {
        for (std::uint32_t value : {0xFFFFFFFFu, 0x80000000u}) {
            fx::Spec spec = SoundSpec(lay);
            spec.Textiles = 0;
            fx::Built built = fx::Build(spec);
            fx::Bytes bytes = built.Bytes;
            Poke(bytes, built.Offset("NumTextiles"), 4, value);
            ExpectReadBeyondEnd(bytes, std::string(lay.Name) + " NumTextiles " +
                                           std::to_string(static_cast<std::int32_t>(value)));
        }
    }
}

// Failures of the memory file and of decompression pass out unchanged; the open level
// stays as it was.
// A zlib stream of runs x 64 MiB zero bytes: one run compressed once and repeated (it ends
// with a full flush, so each copy stands on its own), closed by an empty final block and
// the trailer of the whole.
constexpr std::size_t kZeroRun = std::size_t{64} << 20;
fx::Bytes ZeroStream(std::size_t runs) {
    std::vector<std::uint8_t> zeros(kZeroRun);
    z_stream s{};
    deflateInit2(&s, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<std::uint8_t> run(deflateBound(&s, kZeroRun) + 16);
    s.next_in = zeros.data();
    s.avail_in = static_cast<uInt>(kZeroRun);
    s.next_out = run.data();
    s.avail_out = static_cast<uInt>(run.size());
    EXPECT_EQ(deflate(&s, Z_FULL_FLUSH), Z_OK);
    EXPECT_EQ(s.avail_in, 0u);
    run.resize(run.size() - s.avail_out);
    deflateEnd(&s);
    fx::Bytes stream = {0x78, 0x01};
    for (std::size_t i = 0; i < runs; ++i) stream.insert(stream.end(), run.begin(), run.end());
    const std::uint64_t total = std::uint64_t{kZeroRun} * runs;
    const auto adler = static_cast<std::uint32_t>((total % 65521) << 16 | 1);  // all zeros
    stream.insert(
        stream.end(),
        {0x03, 0x00, static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
         static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)});
    return stream;
}

// A "ZLIB" container whose stream inflates past what a signed 32-bit size can hold.
fx::Bytes InflatesPast32Bits() {
    // The same construction with one run is a sound stream of exactly one run.
    fx::Bytes one = ZeroStream(1);
    Block out = ZDecompressBuffer(one.data(), static_cast<std::int32_t>(one.size()), 0);
    EXPECT_EQ(out.size(), kZeroRun);
    fx::Bytes stream = ZeroStream(33);  // 2.06 GiB
    fx::Bytes file = {'Z', 'L', 'I', 'B'};
    for (std::uint32_t v : {static_cast<std::uint32_t>(stream.size()), 0u})
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

// Four damaged chunks, each inflating to 640 MiB: together past what a signed 32-bit size
// holds, though each alone is not.
TEST_F(RefusalTest, ChunksInflatingPast32BitsTogetherAreRefused) {
    const fx::Bytes stream = ZeroStream(10);
    const std::uint32_t each = static_cast<std::uint32_t>(kZeroRun * 10);
    fx::Bytes file = {'T', 'R', '4', 0, 1, 0, 0, 0, 0, 0};
    auto put32 = [&file](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    for (int chunk = 0; chunk < 4; ++chunk) {
        put32(each);
        put32(static_cast<std::uint32_t>(stream.size()));
        file.insert(file.end(), stream.begin(), stream.end());
    }
    put32(0);  // no samples
    try {
        LoadLevel(open, Put(file, "four-bombs.tr4"));
        ADD_FAILURE() << "no exception";
    } catch (const EDecompressionError& e) {
        EXPECT_STREQ(e.what(), "error (zlib stream of more than 2147483647 bytes of contents)");
    }
    EXPECT_TRUE(open == before);
    EXPECT_TRUE(box.Calls.empty());
}

TEST_F(RefusalTest, FailuresOfTheFileAndOfItsStreamsLeaveTheLevelAsItWas) {
    auto zeroStreamHeader = [](fx::Bytes b, std::size_t chunkAt) {
        b.at(chunkAt + 8) = 0;  // the zlib header of the chunk's stream
        b.at(chunkAt + 9) = 0;
        return b;
    };
    fx::Built tr4 = fx::Build(fx::TypicalTR4());
    fx::Bytes wrapped = fx::ZlibContainer(tr4.Bytes);
    wrapped.at(12) = 0;
    wrapped.at(13) = 0;
    fx::Bytes shortContainer = fx::ZlibContainer(tr4.Bytes);
    shortContainer.resize(shortContainer.size() - 10);  // stream shorter than CompressedSize
    const std::size_t streamLength = shortContainer.size() + 10 - 12;
    const std::string damagedStream = "damaged zlib stream: unknown compression method)";
    struct Case {
        const char* Name;
        std::string Path;
        std::string Message;
        int OpenFault = 0;  // errno the file's open fails with
    } cases[] = {
        {"missing file", dir / "no-such-level.tr4", "File not found"},
        {"a folder", dir.Path(), "File access denied (it is a folder, not a file)"},
        {"unreadable file", Put(tr4.Bytes, "unreadable.tr4"), "File access denied", EACCES},
        {"container shorter than its stream", Put(shortContainer, "short-container.bin"),
         "Read beyond end of file (the \"ZLIB\" container's stream is " +
             std::to_string(streamLength) + " bytes long, and " +
             std::to_string(streamLength - 10) + " follow its header)"},
        {"container inflating past 32 bits", Put(InflatesPast32Bits(), "bomb.bin"),
         "error (the \"ZLIB\" container holds a zlib stream of more than 2147483647 bytes of "
         "contents)"},
        {"empty file", Put({}, "empty.bin"), "Read beyond end of file"},
        {"shorter than a tag", Put({0x20, 0}, "short.bin"), "Read beyond end of file"},
        {"damaged texture chunk",
         Put(zeroStreamHeader(tr4.Bytes, tr4.Offset("Textiles16Chunk")), "t16.bin"),
         "error (" + damagedStream},
        {"damaged geometry chunk",
         Put(zeroStreamHeader(tr4.Bytes, tr4.Offset("GeometryChunk")), "geo.bin"),
         "error (" + damagedStream},
        {"damaged container", Put(wrapped, "wrapped.bin"),
         "error (the \"ZLIB\" container holds a " + damagedStream},
    };
    for (const Case& c : cases) {
        SetDiskFaultHook(
            [&c](DiskStage stage) { return stage == DiskStage::Open ? c.OpenFault : 0; });
        try {
            LoadLevel(open, c.Path);
            ADD_FAILURE() << c.Name << ": no exception";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.Message) << c.Name;
            if (c.Message.starts_with("error")) {
                EXPECT_NE(dynamic_cast<const EDecompressionError*>(&e), nullptr) << c.Name;
            } else {
                EXPECT_NE(dynamic_cast<const EInOutError*>(&e), nullptr) << c.Name;
            }
        }
        EXPECT_TRUE(open == before) << c.Name;
    }
    SetDiskFaultHook({});
    EXPECT_TRUE(box.Calls.empty());
}

}  // namespace
