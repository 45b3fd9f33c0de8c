// A level that loads saves to a file that loads to the same level: the same sound set,
// the same level data and the same envelope contents.
#include "fuzz_common.h"
#include "platform/exceptions.h"
#include "trformato/trformato.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    std::string in = fuzz::WriteScratch("in.bin", data, size);
    TR2_Nivel first;
    try {
        if (LoadLevel(first, in) != LoadDone || first.FormatKind == 0) return 0;
    } catch (const Exception&) {
        return 0;
    }
    std::string out = fuzz::ScratchDir() + "/out.bin";
    SaveLevel(first, out, first.FormatKind);
    TR2_Nivel second;
    if (LoadLevel(second, out) != LoadDone || second.FormatKind != first.FormatKind) std::abort();
    if (!(second.SoundMap == first.SoundMap) || !(second.SoundDetails == first.SoundDetails) ||
        !(second.Samples == first.Samples))
        std::abort();
    if (!(SerializeLevelData(second, first.FormatKind) ==
          SerializeLevelData(first, first.FormatKind)))
        std::abort();
    // Everything else of the record, the chunk sizes that the writer recomputes aside.
    for (TR4_Chunk* c : {&first.Textiles32Chunk, &first.Textiles16Chunk, &first.MiscTextilesChunk,
                         &first.GeometryChunk})
        c->CompressedSize = 0;
    for (TR4_Chunk* c : {&second.Textiles32Chunk, &second.Textiles16Chunk,
                         &second.MiscTextilesChunk, &second.GeometryChunk})
        c->CompressedSize = 0;
    first.GeometryChunk.UncompressedSize = second.GeometryChunk.UncompressedSize;
    if (!(second == first)) std::abort();
    return 0;
}
