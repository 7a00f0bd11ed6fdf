// Arbitrary bytes as a SAF archive of both generations: every member read
// through every reader, nested archives too. No crash, hang or leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/debug.h"
#include "lib/text.h"

namespace {

using namespace nesu;

// Drives one archive through its whole reading interface, then recurses into members that open as
// archives themselves. Results are mostly dropped; the point is that each call returns and each
// object is released.
void Exercise(IArchive* archive, int depth) {
    for (const char16_t* odd : {u"", u"/", u"a//b", u"..", u"x/y/z"}) (void)archive->Exists(odd);
    std::vector<FileEntry> files = archive->ListFiles();
    // With the depth limit below, this bounds the work for one opened archive: at most 1 + 64 + 64
    // * 64 = 4161 calls of Exercise.
    if (files.size() > 64) files.resize(64);
    uint8_t buffer[512];
    for (const FileEntry& f : files) {
        // (Crafted names may hold separators or repeat, so a listed path need
        // not lead back to the same record.)
        (void)archive->Exists(f.path);
        (void)archive->IsCompressed(f.path);

        uint32_t size = 0;
        if (void* p = ReadArchiveMember(archive, f.path, nullptr, &size)) std::free(p);
        if (void* p = ReadArchiveText(archive, f.path, nullptr, &size)) {
            // The size excludes the added NUL, so index size is still inside the buffer and must
            // read 0.
            if (static_cast<uint8_t*>(p)[size] != 0) __builtin_trap();
            std::free(p);
        }

        ComPtr<IArchiveFile> member(archive->OpenFile(f.path));
        if (member) {
            (void)member->Read(buffer, sizeof buffer);
            (void)member->Seek(-1, kSeekEnd);
            (void)member->Read(buffer, sizeof buffer);
            // For a 10-byte member the seek above lands on 8 and the read takes the last 2 bytes,
            // so Clone is tried from the end position.
            ComPtr<IArchiveFile> copy(member->Clone());
            if (copy) (void)copy->Read(buffer, 7);
        }
        ComPtr<IMappingFile> mapping(archive->OpenMapping(f.path));
        if (mapping) {
            // Size 0 maps to the member's end. A non-null result means the range is not empty, so
            // GetSize() - 1 cannot wrap; the volatile read really touches the last byte.
            if (const auto* p = static_cast<const volatile uint8_t*>(mapping->Map(0, 0))) (void)p[mapping->GetSize() - 1];
            // Covers member bytes 1 to 3, so the mapping starts off a page boundary and p[2] is
            // its last byte.
            if (const auto* p = static_cast<const volatile uint8_t*>(mapping->Map(1, 3))) (void)p[2];
        }
        if (depth < 2) {
            ComPtr<IArchive> inner(archive->OpenArchive(f.path));
            if (inner) Exercise(inner.get(), depth + 1);
        }
    }
}

// The process id in the name keeps parallel fuzzing processes from overwriting each other's input
// file.
const std::string& ScratchPath() {
    static const std::string path = "/tmp/nesu_fuzz_saf_" + std::to_string(::getpid()) + ".saf";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetAssertionHandler([](const AssertionReport&) {});
    SetDebugSink([](std::u16string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::u16string path = Utf8ToUtf16(ScratchPath());
    // The first two ignore the generation byte, so the same input reaches both loaders; the third
    // also tests the choice between them.
    for (IArchive* (*open)(std::u16string_view) : {CreateArchive5, CreateArchive6, OpenSafArchive}) {
        ComPtr<IArchive> archive(open(path));
        if (archive) Exercise(archive.get(), 0);
    }
    return 0;
}
