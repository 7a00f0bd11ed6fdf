// Archive member reads, each measured against its anchor in the same run.
// Counter "ratio" = anchor time / our time: above 1 we are faster.
//   stored member        vs pread of the same bytes         (goal >= 0.9)
//   deflated member      vs zlib uncompress of the stream   (goal >= 0.95)
//   DecodeLzss           vs zlib uncompress, same content   (goal >= 1.0)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lib/archive/archive.h"
#include "lib/archive/lzss.h"
#include "lib/combase/com_ptr.h"
#include "lib/file.h"
#include "lib/text.h"
#include "tools/safpack/lzss_encoder.h"
#include "tools/safpack/saf_writer.h"

namespace nesu {
namespace {

// Times four ways of reading 8 MiB of content, each paired with a plain system or zlib call that
// yields the same amount of data. One Fixture, built on first use, writes a temporary archive and
// keeps the in-memory streams the anchors and the LZSS decoder need. Each benchmark fetches it
// through F() before any timing starts, then hands two lambdas to Compare, which times them and
// fills in the counters.
constexpr size_t kMemberSize = 8 << 20;
// kMemberSize must stay a multiple of this: 8388608 / 65536 = 128 whole pieces, so the pread loop
// stops exactly at the member's end.
constexpr size_t kChunk = 64 << 10;

// Script-like text: words, Shift-JIS pairs and line ends.
std::vector<uint8_t> TextLike(size_t n) {
    static const char* const kWords[] = {"the ",  "garden ", "rain ",  "said ", "\x82\xa0\x82\xa2", "\r\n",
                                         "night ", "a ",      "\x93\xfa\x96\x7b", "@voice01 ", "#1 ", "MES "};
    std::mt19937 rng(7);
    std::vector<uint8_t> v;
    v.reserve(n + 16);
    while (v.size() < n) {
        const char* w = kWords[rng() % 12];
        v.insert(v.end(), w, w + std::char_traits<char>::length(w));
    }
    v.resize(n);
    return v;
}

struct Fixture {
    std::string path;
    ComPtr<IArchive> archive;
    uint64_t stored_offset = 0;  // of "stored.bin" in the file
    std::vector<uint8_t> text;
    std::vector<uint8_t> text_zlib;
    std::vector<uint8_t> text_lzss;

    Fixture() {
        std::vector<uint8_t> noise(kMemberSize);
        std::mt19937 rng(3);
        for (auto& b : noise) b = static_cast<uint8_t>(rng());
        text = TextLike(kMemberSize);
        text_zlib = safpack::DeflateBytes(text);
        text_lzss = safpack::EncodeLzss(text);
        safpack::SafNode root = safpack::Folder(
            u"", {safpack::File(u"stored.bin", noise), safpack::File(u"text.txt", text, safpack::Packing::Packed)});
        std::string error;
        auto bytes = safpack::BuildSafArchive(root, safpack::SafOptions{}, &error);
        // The process id keeps two runs at the same time from writing over each other's archive.
        path = (std::filesystem::temp_directory_path() / ("nesu_bench_" + std::to_string(::getpid()) + ".saf")).string();
        safpack::WriteFileBytes(path, *bytes);
        archive.reset(OpenSafArchive(Utf8ToUtf16(path)));
        for (const FileEntry& f : archive->ListFiles())
            if (f.path == u"stored.bin") stored_offset = f.offset;
    }
    // The archive member is released only after this body has run, so the file is unlinked first;
    // POSIX allows that even while it is open.
    ~Fixture() { std::filesystem::remove(path); }
};

// The library may call a benchmark function several times while it settles the iteration count;
// the static keeps the archive from being rebuilt each time.
Fixture& F() {
    static Fixture f;
    return f;
}

using Clock = std::chrono::steady_clock;

// Runs anchor and ours alternately; our time is the benchmark's time.
template <class Anchor, class Ours>
void Compare(benchmark::State& state, size_t bytes, Anchor anchor, Ours ours) {
    double anchor_s = 0, ours_s = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        anchor();
        auto t1 = Clock::now();
        ours();
        auto t2 = Clock::now();
        anchor_s += std::chrono::duration<double>(t1 - t0).count();
        const double mine = std::chrono::duration<double>(t2 - t1).count();
        ours_s += mine;
        // Only our share is reported, so the anchor's time does not count towards the benchmark's
        // result.
        state.SetIterationTime(mine);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["ratio"] = ours_s > 0 ? anchor_s / ours_s : 0;
    state.counters["anchor_ms"] = state.iterations() ? 1000 * anchor_s / double(state.iterations()) : 0;
}

void BM_StoredMemberWhole(benchmark::State& state) {
    Fixture& f = F();
    std::vector<uint8_t> buffer(kMemberSize);
    Compare(
        state, kMemberSize,
        [&] {
            // The open is timed here, unlike in the stream benchmark, where both sides open once
            // before the loop.
            UniqueFd fd(::open(f.path.c_str(), O_RDONLY | O_CLOEXEC));
            benchmark::DoNotOptimize(ReadAt(fd.get(), buffer.data(), kMemberSize, int64_t(f.stored_offset)));
        },
        [&] {
            uint32_t size = 0;
            benchmark::DoNotOptimize(ReadArchiveMember(f.archive.get(), u"stored.bin", buffer.data(), &size));
        });
}
// UseManualTime makes the library take the value from SetIterationTime; otherwise the anchor would
// be counted too.
BENCHMARK(BM_StoredMemberWhole)->Name("lib/archive/StoredMemberWhole")->UseManualTime()->Unit(benchmark::kMillisecond);

// The streaming reader's pattern: 64 KiB pieces through one open member.
void BM_StoredMemberStream(benchmark::State& state) {
    Fixture& f = F();
    std::vector<uint8_t> buffer(kChunk);
    UniqueFd fd(::open(f.path.c_str(), O_RDONLY | O_CLOEXEC));
    ComPtr<IArchiveFile> member(f.archive->OpenFile(u"stored.bin"));
    Compare(
        state, kMemberSize,
        [&] {
            for (size_t at = 0; at < kMemberSize; at += kChunk)
                benchmark::DoNotOptimize(::pread(fd.get(), buffer.data(), kChunk, off_t(f.stored_offset + at)));
        },
        [&] {
            // The member stays open across iterations, so without the rewind every pass after the
            // first would start at the end and read nothing.
            member->Seek(0, kSeekBegin);
            // After 128 full pieces, one more read comes back short and ends the loop.
            while (member->Read(buffer.data(), kChunk) == kChunk) {
            }
        });
}
BENCHMARK(BM_StoredMemberStream)->Name("lib/archive/StoredMemberStream")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DeflatedMember(benchmark::State& state) {
    Fixture& f = F();
    std::vector<uint8_t> buffer(kMemberSize);
    Compare(
        state, kMemberSize,
        [&] {
            // uncompress takes the buffer's capacity in n and overwrites it with the length
            // produced, so it is set anew on each pass.
            uLongf n = kMemberSize;
            benchmark::DoNotOptimize(
                uncompress(buffer.data(), &n, f.text_zlib.data(), static_cast<uLong>(f.text_zlib.size())));
        },
        [&] {
            uint32_t size = 0;
            benchmark::DoNotOptimize(ReadArchiveMember(f.archive.get(), u"text.txt", buffer.data(), &size));
        });
}
BENCHMARK(BM_DeflatedMember)->Name("lib/archive/DeflatedMember")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LzssDecode(benchmark::State& state) {
    Fixture& f = F();
    std::vector<uint8_t> buffer(kMemberSize);
    Compare(
        state, kMemberSize,
        [&] {
            uLongf n = kMemberSize;
            benchmark::DoNotOptimize(
                uncompress(buffer.data(), &n, f.text_zlib.data(), static_cast<uLong>(f.text_zlib.size())));
        },
        [&] {
            benchmark::DoNotOptimize(DecodeLzss(buffer.data(), kMemberSize, f.text_lzss.data(),
                                                static_cast<uint32_t>(f.text_lzss.size())));
        });
    // Encoded size over plain size: a 2 MiB stream would give 0.25.
    state.counters["lzss_ratio_of_size"] = double(f.text_lzss.size()) / double(kMemberSize);
}
BENCHMARK(BM_LzssDecode)->Name("lib/archive/LzssDecode")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nesu

BENCHMARK_MAIN();
