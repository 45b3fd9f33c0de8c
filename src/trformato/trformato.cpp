#include "trformato/trformato.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "platform/diskio.h"
#include "platform/platform.h"
#include "platform/translate.h"
#include "trformato/layout.h"
#include "zfiles/zfiles.h"

namespace {

std::int32_t KindOfTag(std::uint32_t tag) {
    switch (tag) {
        case TagTR1:
            return 1;
        case TagTR2:
            return 2;
        case TagTR3a:
        case TagTR3b:
            return 3;
        case TagTR4:
            return 4;
        default:
            return 0;
    }
}

// A length or count that goes into a signed 32-bit field (or through the memory file),
// checked in 64 bits: a level too large for its layout is refused, never cut short.
std::int32_t Fits32(std::uint64_t n) {
    if (n > INT32_MAX)
        throw ETooLarge("Level too large to save: a size of " + std::to_string(n) +
                        " bytes would pass " + std::to_string(INT32_MAX) +
                        ", the most its file can hold");
    return static_cast<std::int32_t>(n);
}

void ShowReadError() {
    MessageBoxA(Tr("trformato", "Error Reading File"), Tr("trformato", "Error"),
                MB_ICONERROR | MB_OK);
}

std::atomic<ChunkThreads> gChunkThreads{ChunkThreads::ByCost};

std::function<void()> gThreadStartHook;

// What the work on a chunk costs on one core, in nanoseconds per byte of its contents, as
// measured on the benchmark's levels on a quiet machine: deflating at level 9 costs about
// 45 a byte of 32-bit texture pages, 70 of 16-bit pages, 50 of the misc pages and 90 of
// level data (index 3); inflating, or checking a kept stream, about 5 whatever the chunk.
constexpr double kDeflateNsPerByte[4] = {45, 70, 50, 90};
constexpr double kInflateNsPerByte = 5;

// What one more thread costs: starting it and giving it a zlib state, about a tenth of a
// millisecond, taken twice over.
constexpr double kThreadStartNs = 2e5;

// How long jobs of the given costs (dearest first) take on `threads` threads and `cores`
// cores, when each thread takes the dearest job left as soon as it is free and the
// threads at work share the cores evenly.
double Makespan(const std::array<double, 4>& sorted, std::size_t threads, std::size_t cores) {
    std::array<double, 4> left{};  // work left on each thread's job
    std::size_t next = 0, busy = 0;
    for (std::size_t t = 0; t < threads && next < sorted.size(); ++t, ++busy)
        left[t] = sorted[next++];
    double time = 0;
    while (busy > 0) {
        const double speed = std::min(1.0, static_cast<double>(cores) / static_cast<double>(busy));
        const double step = *std::min_element(left.begin(), left.begin() + busy);
        time += step / speed;
        std::size_t still = 0;
        for (std::size_t t = 0; t < busy; ++t) {
            const double rest = left[t] - step;
            if (rest > 0)
                left[still++] = rest;
            else if (next < sorted.size())
                left[still++] = sorted[next++];
        }
        busy = still;
    }
    return time;
}

// Runs job(i) for each of the four chunks, given what each is estimated to cost (in ns),
// on as many threads (the calling thread being one) as the estimate says finish first on
// this machine's cores, each thread taking the dearest chunk left when it is free. One
// thread a core each taking the chunks in turn is best when one chunk outweighs the rest;
// one thread a chunk, the cores shared among them all, when their costs are closer: then
// the work ends about when the cores together could have done it. Every job runs to its
// end; then the failure of the first chunk that failed, in chunk order, is rethrown.
template <class Job>
void RunChunks(const std::array<double, 4>& costs, Job job) {
    std::array<std::size_t, 4> order = {0, 1, 2, 3};
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return costs[a] > costs[b]; });
    std::size_t threads = 1;
    switch (gChunkThreads.load()) {
        case ChunkThreads::ByCost: {
            std::array<double, 4> sorted;
            for (std::size_t k = 0; k < order.size(); ++k) sorted[k] = costs[order[k]];
            const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
            double best = Makespan(sorted, 1, cores);
            for (std::size_t t = 2; t <= order.size(); ++t) {
                const double time = Makespan(sorted, t, cores) + (t - 1) * kThreadStartNs;
                if (time < best) best = time, threads = t;
            }
            break;
        }
        case ChunkThreads::Always:
            threads = order.size();
            break;
        case ChunkThreads::Never:
            break;
    }

    std::array<std::exception_ptr, 4> failures;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k; (k = next++) < order.size();) {
            try {
                job(order[k]);
            } catch (...) {
                failures[order[k]] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    try {
        pool.reserve(threads - 1);
        for (std::size_t t = 1; t < threads; ++t) {
            if (gThreadStartHook) gThreadStartHook();
            pool.emplace_back(work);
        }
    } catch (...) {
        // A thread could not be started, whatever the reason (no resources, no memory for
        // it or for the list): the threads already running and the calling thread share
        // the work.
    }
    work();
    for (auto& t : pool) t.join();
    for (auto& f : failures)
        if (f) std::rethrow_exception(f);
}

// A chunk's header as stored, and its stream.
struct StoredChunk {
    std::uint32_t UncompressedSize = 0;
    std::uint32_t CompressedSize = 0;
    Block Stream;
};

// A writable view of a block, for reads straight into it.
std::span<std::uint8_t> Room(Block& b) {
    return {b.data(), b.size()};
}

// How a TR4 or TR5 read ended. BadLevelData: the level data does not end where it must
// or lacks a mark of its layout, the two sizes of TR5 level data differ, or a TR5 misc
// chunk does not hold the three pages its size claims.
enum class TR4Read { Done, TrailingBytes, OutsideSounds, BadLevelData };

// The stored UncompressedSize of the third chunk that marks a TR5 level (three 256 x 256
// 32-bit pages instead of two).
constexpr std::uint32_t kTR5MiscSize = 786432;

// What lies between the misc chunk and the level data in a TR5 file: LaraType,
// WeatherType, 28 bytes, and the level data's length twice.
constexpr std::size_t kTR5MiddleSize = 2 + 2 + 28 + 4 + 4;

// The engine-extension block that ends the file, or an empty block when there is none.
// The block starts with "NG" and ends with a zero 32-bit word, "NGLE" and its own length
// L; between them lies a list of chunks (16-bit size in words, header included, and a tag
// 0x80xx) that must arrive exactly at the zero word. It may not start before minStart.
Block ReadExtensionBlock(TZReader& src, std::uint64_t minStart) {
    const std::uint64_t n = src.Size();
    std::uint8_t tail[8];
    if (n < 14) return {};
    src.Read(n - 8, tail);
    if (std::memcmp(tail, "NGLE", 4) != 0) return {};
    const auto len = static_cast<std::int32_t>(GetU32(tail + 4));
    if (len < 14 || static_cast<std::uint64_t>(len) > n || n - len < minStart) return {};
    Block b;
    b.ResizeUninit(static_cast<std::size_t>(len));
    src.Read(n - static_cast<std::uint64_t>(len), Room(b));
    if (b[0] != 'N' || b[1] != 'G') return {};
    const std::size_t zeroWord = b.size() - 12;
    std::size_t p = 2;
    while (p != zeroWord) {
        if (p + 4 > zeroWord) return {};
        std::uint16_t words = GetU16(b.data() + p);
        std::uint16_t tag = GetU16(b.data() + p + 2);
        if (words < 2 || (tag & 0xFF00) != 0x8000) return {};
        p += std::size_t{words} * 2;
    }
    return GetU32(b.data() + zeroWord) == 0 ? std::move(b) : Block();
}

// Reads the TR4 or TR5 envelope and the level data inside it into L, and sets kind to 5
// when the third chunk's stored size says TR5. The file is read in place: each stream,
// each sample and TR5's level data go straight into their own blocks, with no copy of the
// whole file made first; a stream is released once inflated. TR5 keeps its level data
// uncompressed between the misc chunk and the samples, and carries no extension block.
TR4Read ReadTR4(TZReader& src, TR2_Nivel& L, std::int32_t& kind) {
    const std::uint64_t n = src.Size();
    std::uint64_t pos = 4;  // after the tag
    auto read = [&](std::span<std::uint8_t> part) {
        src.Read(pos, part);
        pos += part.size();
    };
    std::uint8_t head[8];
    read({head, 6});
    L.NumRoomTextiles = GetU16(head);
    L.NumObjectTextiles = GetU16(head + 2);
    L.NumBumpTextiles = GetU16(head + 4);
    std::array<StoredChunk, 4> stored;
    Block tr5Data;  // TR5's level data, as stored
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (i == 3 && kind == 5) {
            std::uint8_t middle[kTR5MiddleSize];
            read(middle);
            L.LaraType = GetU16(middle);
            L.WeatherType = GetU16(middle + 2);
            std::memcpy(L.HeadPadding.data(), middle + 4, L.HeadPadding.size());
            const std::uint32_t size = GetU32(middle + 32);
            if (size > n - pos) RaiseInOutError(IOERR_READ_BEYOND_EOF);
            if (GetU32(middle + 36) != size) return TR4Read::BadLevelData;
            L.GeometryChunk.UncompressedSize = L.GeometryChunk.CompressedSize = size;
            tr5Data.ResizeUninit(size);
            read(Room(tr5Data));
            break;
        }
        read(head);
        stored[i].UncompressedSize = GetU32(head);
        stored[i].CompressedSize = GetU32(head + 4);
        if (stored[i].CompressedSize > n - pos) RaiseInOutError(IOERR_READ_BEYOND_EOF);
        if (i == 2 && stored[i].UncompressedSize == kTR5MiscSize) kind = 5;
        stored[i].Stream.ResizeUninit(stored[i].CompressedSize);
        read(Room(stored[i].Stream));
    }

    // The sample records, each read straight into its block together with the next
    // record's header, for as long as they lie inside the file.
    read({head, 4});
    const std::uint32_t numSamples = GetU32(head);
    const std::uint64_t recordsStart = pos;
    L.Samples.reserve(std::min<std::uint64_t>(numSamples, (n - pos) / 8));
    bool samplesFit = true;
    bool haveHead = false;  // head holds the header of the record at pos
    for (std::uint32_t i = 0; i < numSamples; ++i) {
        if (!haveHead) {
            if (n - pos < 8) {
                samplesFit = false;
                break;
            }
            src.Read(pos, head);
        }
        TR4_Sample s;
        s.UncompressedSize = GetU32(head);
        s.CompressedSize = GetU32(head + 4);
        if (s.CompressedSize > n - pos - 8) {
            samplesFit = false;
            break;
        }
        Block data;
        data.ResizeUninit(s.CompressedSize);
        const std::uint64_t next = pos + 8 + s.CompressedSize;
        haveHead = i + 1 < numSamples && n - next >= 8;
        const std::span<std::uint8_t> parts[] = {Room(data), {head, haveHead ? 8u : 0u}};
        src.Read(pos + 8, parts);
        s.Data = std::move(data);
        pos = next;
        L.Samples.push_back(std::move(s));
    }

    // How the file ends, decided before anything is inflated: right after the samples, or
    // (TR4 only) with an engine-extension block behind them.
    const std::uint64_t samplesEnd = pos;
    if (kind == 5 && !samplesFit) RaiseInOutError(IOERR_READ_BEYOND_EOF);
    if (kind == 5 && samplesEnd != n) return TR4Read::TrailingBytes;
    if (!samplesFit || samplesEnd != n) {
        Block block = ReadExtensionBlock(src, recordsStart);
        if (block.empty()) {
            if (!samplesFit) RaiseInOutError(IOERR_READ_BEYOND_EOF);
            return TR4Read::TrailingBytes;
        }
        if (!samplesFit || samplesEnd != n - block.size()) {
            // Offset and size pairs instead of sample records: the sounds live elsewhere.
            if (numSamples > 0 && recordsStart + std::uint64_t{numSamples} * 8 == n - block.size())
                return TR4Read::OutsideSounds;
            if (!samplesFit) RaiseInOutError(IOERR_READ_BEYOND_EOF);
            return TR4Read::TrailingBytes;
        }
        L.ExtensionBlock = std::move(block);
    }
    L.NumSamples = numSamples;

    std::array<TR4_Chunk*, 4> chunks = {&L.Textiles32Chunk, &L.Textiles16Chunk,
                                        &L.MiscTextilesChunk, &L.GeometryChunk};
    const std::size_t streams = kind == 5 ? 3 : 4;
    std::array<Block, 4> contents;
    std::array<double, 4> costs{};  // by the stored sizes: only an estimate here
    for (std::size_t i = 0; i < streams; ++i)
        costs[i] = stored[i].UncompressedSize * kInflateNsPerByte;
    // The chunks together may hold no more than a signed 32-bit size, however their
    // streams are damaged: past that every inflate stops with EDecompressionError.
    std::atomic<std::int64_t> budget{INT32_MAX};
    RunChunks(costs, [&](std::size_t i) {
        if (i >= streams) return;
        // The stream lies inside the file, which a signed 32-bit size holds. The stored
        // UncompressedSize is the first length of the output: right in any sound file, it
        // spares growing and copying; wrong, it changes nothing but that.
        const std::uint32_t guess = stored[i].UncompressedSize;
        contents[i] = ZDecompressBuffer(
            stored[i].Stream.data(), static_cast<std::int32_t>(stored[i].CompressedSize),
            guess > INT32_MAX ? 0 : static_cast<std::int32_t>(guess), budget);
        stored[i].Stream.clear();
    });
    for (std::size_t i = 0; i < streams; ++i) {
        chunks[i]->CompressedSize = stored[i].CompressedSize;
        chunks[i]->UncompressedSize = static_cast<std::uint32_t>(contents[i].size());
    }
    // The third chunk's size is what tells a TR5 file from a TR4 one, and a save writes
    // the true size: pages that are not the three they claim to be would come back as a
    // TR4 file.
    if (kind == 5 && contents[2].size() != kTR5MiscSize) return TR4Read::BadLevelData;
    L.Textiles32Chunk.Data = std::move(contents[0]);
    L.Textiles16 = std::move(contents[1]);
    L.MiscTextilesChunk.Data = std::move(contents[2]);
    Block levelData = kind == 5 ? std::move(tr5Data) : std::move(contents[3]);

    LevelReader data(levelData.span());
    try {
        layout::LevelData(data, L, kind);
    } catch (const layout::EMarkMissing&) {
        return TR4Read::BadLevelData;
    }
    // TR5 level data, and a TR4 level whose sound map length stands in NumDemoData, must
    // end right after their last section: the writer would not carry more.
    if ((kind == 5 || layout::SoundMapCounted(L, kind)) && data.Left() != 0)
        return TR4Read::BadLevelData;
    return TR4Read::Done;
}

}  // namespace

std::int32_t LoadLevel(TR2_Nivel& level, const std::string& fileName) {
    TZReader src(fileName);
    std::uint8_t tagBytes[4];
    src.Read(0, tagBytes);  // a file shorter than a tag has no valid tag
    const std::uint32_t tag = GetU32(tagBytes);
    std::int32_t kind = KindOfTag(tag);
    if (kind == 0) {
        if (tag == TagTexturesOnly)
            MessageBoxA(Tr("trformato", "This level only contains Textures"),
                        Tr("trformato", "Wrong File"), MB_ICONWARNING | MB_OK);
        else
            ShowReadError();
        return LoadDone;
    }

    TR2_Nivel fresh;
    fresh.VersionTag = tag;
    if (kind == 4) {
        switch (ReadTR4(src, fresh, kind)) {
            case TR4Read::Done:
                break;
            case TR4Read::TrailingBytes:
                ShowReadError();
                return LoadTrailingBytes;
            case TR4Read::BadLevelData:
                ShowReadError();
                return LoadDone;
            case TR4Read::OutsideSounds:
                MessageBoxA(Tr("trformato",
                               "Este nivel guarda sus sonidos fuera del archivo y no "
                               "se puede abrir"),
                            Tr("trformato", "Wrong File"), MB_ICONWARNING | MB_OK);
                return LoadDone;
        }
    } else {
        Block file = src.ReadAll();
        LevelReader in(file.span());
        in.Take(4);  // the tag
        layout::ClassicFile(in, fresh, kind);
    }
    if (kind == 1) {
        // The slot list works on SoundMap: show the TR1 map there, the rest as empty slots.
        // The writer never writes SoundMap for TR1.
        fresh.SoundMap.assign(SlotCount, -1);
        std::copy(fresh.SoundMapTR1.begin(), fresh.SoundMapTR1.end(), fresh.SoundMap.begin());
    }
    fresh.FormatKind = kind;
    level = std::move(fresh);
    return LoadDone;
}

void SetChunkThreads(ChunkThreads mode) {
    gChunkThreads = mode;
}

void SetThreadStartHook(std::function<void()> hook) {
    gThreadStartHook = std::move(hook);
}

Block SerializeLevelData(const TR2_Nivel& level, std::int32_t kind) {
    LevelWriter out;
    layout::LevelData(out, const_cast<TR2_Nivel&>(level), kind);
    return out.Release();
}

void SaveLevel(TR2_Nivel& level, const std::string& fileName, std::int32_t kind) {
    TZfile f;
    ZAssign(f, fileName);
    ZRewrite(f, 1);

    if (!layout::TR4Family(kind)) {
        LevelWriter out;  // refuses to grow past the 32-bit limit
        if (kind < 4) {
            out.u32(level.VersionTag);
            layout::ClassicFile(out, level, kind);
        } else {
            layout::LevelData(out, level, kind);
        }
        ZBlockWrite(f, out.Data(), Fits32(out.Size()));
        ZClose(f, true);
        return;
    }

    // TR4: the level data first, then the envelope with the four chunks compressed anew.
    // TR5: the same with three chunks, the level data going out uncompressed after them.
    // Every size is checked against its 32-bit field before any work is done: the chunks'
    // held sizes, and the samples and the extension block, which go out as held.
    const bool tr5 = kind == 5;
    const std::size_t numStreams = tr5 ? 3 : 4;
    struct Source {
        const std::uint8_t* data;
        std::uint32_t size;
    };
    auto held = [](const Block& b, std::uint32_t size) {
        Fits32(size);
        if (b.size() < size)
            throw Exception(Tr("trformato",
                               "El nivel en memoria no es coherente: un bloque de "
                               "texturas es más corto que su tamaño"));
        return Source{b.data(), size};
    };
    std::array<Source, 4> sources = {
        held(level.Textiles32Chunk.Data, level.Textiles32Chunk.UncompressedSize),
        held(level.Textiles16, level.Textiles16Chunk.UncompressedSize),
        held(level.MiscTextilesChunk.Data, level.MiscTextilesChunk.UncompressedSize), Source{}};
    if (level.Samples.size() < level.NumSamples)
        throw Exception(Tr("trformato",
                           "El nivel en memoria no es coherente: tiene menos muestras "
                           "que NumSamples"));
    // The file's length without the streams: head, chunk headers, samples, block (TR4);
    // head, chunk headers, the part before the level data, samples (TR5).
    std::uint64_t fileBytes = tr5 ? 10 + 3 * 8 + kTR5MiddleSize + 4
                                  : 10 + 4 * 8 + 4 + std::uint64_t{level.ExtensionBlock.size()};
    for (std::uint32_t i = 0; i < level.NumSamples; ++i) {
        const TR4_Sample& s = level.Samples[i];
        if (s.Data.size() < s.CompressedSize)
            throw Exception(Tr("trformato",
                               "El nivel en memoria no es coherente: una muestra es "
                               "más corta que su tamaño"));
        fileBytes += 8 + std::uint64_t{s.CompressedSize};
    }
    Fits32(fileBytes);

    // The chunks are independent streams and are compressed concurrently. A chunk whose
    // stream from an earlier save still inflates to exactly its contents keeps that
    // stream: proving it costs an inflate, a small part of a deflate at level 9.
    Block levelData = SerializeLevelData(level, kind);
    sources[3] = Source{levelData.data(), static_cast<std::uint32_t>(Fits32(levelData.size()))};
    if (tr5) fileBytes += levelData.size();
    std::array<TR4_Chunk*, 4> chunks = {&level.Textiles32Chunk, &level.Textiles16Chunk,
                                        &level.MiscTextilesChunk, &level.GeometryChunk};
    std::array<Block, 4> made;  // streams compressed by this save
    std::array<std::span<const std::uint8_t>, 4> streams;
    std::array<double, 4> costs{};
    for (std::size_t i = 0; i < numStreams; ++i)
        costs[i] = sources[i].size *
                   (chunks[i]->Kept.Stream().empty() ? kDeflateNsPerByte[i] : kInflateNsPerByte);
    RunChunks(costs, [&](std::size_t i) {
        if (i >= numStreams) return;
        const Block& kept = chunks[i]->Kept.Stream();
        if (!kept.empty() && ZStreamHolds(kept.span(), sources[i].data, sources[i].size)) {
            streams[i] = kept.span();
            return;
        }
        made[i] = ZCompressBuffer(sources[i].data, static_cast<std::int32_t>(sources[i].size));
        streams[i] = made[i].span();
    });
    for (const auto& stream : streams) fileBytes += stream.size();
    Fits32(fileBytes);

    level.GeometryChunk.UncompressedSize = static_cast<std::uint32_t>(levelData.size());
    if (tr5)
        level.GeometryChunk.CompressedSize = level.GeometryChunk.UncompressedSize;
    else
        levelData.clear();  // TR4 writes the stream, not the data
    for (std::size_t i = 0; i < numStreams; ++i)
        chunks[i]->CompressedSize = static_cast<std::uint32_t>(streams[i].size());

    // The envelope goes to disk straight from the streams and the sample blocks, in one
    // safe replace of the file: no copy of the whole file is made in memory. The small
    // headers live in heads, sized up front so that the parts can point into it.
    std::vector<std::array<std::uint8_t, 8>> heads(4 + std::size_t{level.NumSamples});
    std::vector<std::span<const std::uint8_t>> parts;
    parts.reserve(2 * heads.size() + 4);
    std::uint8_t head[14];
    PutU32(head, level.VersionTag);
    PutU16(head + 4, level.NumRoomTextiles);
    PutU16(head + 6, level.NumObjectTextiles);
    PutU16(head + 8, level.NumBumpTextiles);
    parts.emplace_back(head, 10);
    for (std::size_t i = 0; i < numStreams; ++i) {
        PutU32(heads[i].data(), chunks[i]->UncompressedSize);
        PutU32(heads[i].data() + 4, chunks[i]->CompressedSize);
        parts.emplace_back(heads[i]);
        parts.push_back(streams[i]);
    }
    std::uint8_t middle[kTR5MiddleSize];
    if (tr5) {
        PutU16(middle, level.LaraType);
        PutU16(middle + 2, level.WeatherType);
        std::memcpy(middle + 4, level.HeadPadding.data(), level.HeadPadding.size());
        PutU32(middle + 32, level.GeometryChunk.UncompressedSize);
        PutU32(middle + 36, level.GeometryChunk.CompressedSize);
        parts.emplace_back(middle);
        parts.push_back(levelData.span());
    }
    PutU32(head + 10, level.NumSamples);
    parts.emplace_back(head + 10, 4);
    for (std::uint32_t i = 0; i < level.NumSamples; ++i) {
        const TR4_Sample& s = level.Samples[i];
        auto& h = heads[4 + i];
        PutU32(h.data(), s.UncompressedSize);
        PutU32(h.data() + 4, s.CompressedSize);
        parts.emplace_back(h);
        parts.emplace_back(s.Data.data(), s.CompressedSize);
    }
    if (!tr5) parts.push_back(level.ExtensionBlock.span());  // carried byte for byte
    ReplaceFileContents(fileName, parts);
    ZClose(f, false);
    for (std::size_t i = 0; i < numStreams; ++i)
        if (!made[i].empty()) chunks[i]->Kept.stream_ = std::move(made[i]);
}
