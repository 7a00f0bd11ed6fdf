// Arbitrary bytes as an Ogg stream of the sound archive ("bgm/fuzz.ogg"):
// the first byte chooses how the archive holds the member (its low bits,
// see member_archive.h) and whether the stream loops (bit 7); the rest is
// the stream, whose Ogg pages get their checksums mended first (a mutated
// page would else be dropped by libogg before the decoder sees it). It is
// opened through the archive reader and the Ogg
// controller as a music channel opens it, and decoded block by block for a
// bounded number of bytes, with a rewind half-way. Every area is filled,
// the counters stay inside the stream, and nothing crashes.
#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/sound/member_archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/debug.h"
#include "sound/stream/ogg_stream_control.h"
#include "sound/stream/stream_archive_reader.h"
#include "sound/stream/stream_reader.h"
#include "sound/stream_channel.h"

namespace {

using namespace nesu;

constexpr uint32_t kMaxArea = 1 << 16;
constexpr uint64_t kMaxDecoded = 1 << 20;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Sets the checksum of every whole Ogg page of the stream.
void MendPageChecksums(std::vector<uint8_t>& stream) {
    size_t at = 0;
    while (at + 27 <= stream.size()) {
        if (std::memcmp(stream.data() + at, "OggS", 4) != 0) {
            ++at;
            continue;
        }
        const size_t segments = stream[at + 26];
        const size_t header = 27 + segments;
        if (at + header > stream.size()) return;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += stream[at + 27 + i];
        if (at + header + body > stream.size()) return;
        ogg_page page{stream.data() + at, static_cast<long>(header), stream.data() + at + header, static_cast<long>(body)};
        ogg_page_checksum_set(&page);
        at += header + body;
    }
}

}  // namespace

// libvorbisfile 1.3.7 loses the serial-number list it reads for a chained
// link whose headers do not read (8 bytes at the open of such a stream,
// inside the library). Nothing here can free it; the program's own
// freeing of the decoder is checked by the sound tests under the leak
// checker.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetDebugSink([](std::u16string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool loop = data[0] & 0x80;
    std::vector<uint8_t> stream(data + 1, data + size);
    MendPageChecksums(stream);
    ComPtr<IArchive> archive =
        fuzz::ArchiveHolding(fuzz::ScratchFolder("nesu_fuzz_ogg"), data[0] & 0x7F, u"bgm", u"fuzz.ogg", stream);
    if (!archive) return 0;

    auto* control = static_cast<CStreamControl_Ogg*>(CreateOggStreamControl(CreateStreamArchiveReader(archive.get())));
    ComPtr<CStreamControl_Ogg> holder(control);
    if (!control->Open(u"BGM\\fuzz.ogg")) return 0;
    const WAVEFORMATEX* f = control->GetFormat();
    Check(f->wBitsPerSample == 16 && f->nChannels > 0 && f->nBlockAlign == f->nChannels * 2);

    STREAMCHANNEL channel;
    channel.format = *f;
    control->SetupChannel(&channel);
    if (loop) channel.flags |= SCF_LOOP;
    const uint32_t area = channel.block == 0 ? 4096 : channel.block < kMaxArea ? channel.block : kMaxArea;
    std::vector<uint8_t> buffer(area);
    uint64_t decoded = 0;
    bool rewound = false;
    while (decoded < kMaxDecoded) {
        if (channel.flags & SCF_ENDED && !(channel.flags & SCF_LOOP)) break;
        control->Decode(&channel, buffer.data(), area);
        Check(channel.left <= channel.total);
        decoded += area;
        if (!rewound && decoded >= kMaxDecoded / 2) {
            control->Rewind(&channel);
            channel.left = channel.total;
            channel.flags &= ~SCF_ENDED;
            rewound = true;
        }
    }
    control->Close();
    return 0;
}
