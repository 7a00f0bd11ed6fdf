// The archive member a sound fuzz target reads: the input's bytes stored as
// a member of a SAF archive (stored, zlib or LZSS packed; generation 5 or
// 6) or as a file of a directory archive, as the game's sound data may
// hold them.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/support.h"
#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/text.h"
#include "tools/safpack/saf_writer.h"

namespace nesu::fuzz {

// An archive that holds `bytes` as `folder`/`file` (a folder of "" for the
// root); `how` chooses the archive: 0 stored, 1 zlib, 2 LZSS, 3 a
// directory, 4 generation 5 stored, 5 generation 5 zlib. Null when it
// cannot be made.
inline ComPtr<IArchive> ArchiveHolding(const std::string& scratch, int how, const std::u16string& folder,
                                       const std::u16string& file, const std::vector<uint8_t>& bytes) {
    using namespace safpack;
    if (how % 6 == 3) {
        std::string dir = scratch + "/dir";
        ::mkdir(dir.c_str(), 0700);
        std::string parent = dir;
        if (!folder.empty()) {
            parent += "/" + Utf16ToUtf8(folder);
            ::mkdir(parent.c_str(), 0700);
        }
        if (!WriteFileBytes(parent + "/" + Utf16ToUtf8(file), bytes)) return {};
        return ComPtr<IArchive>(OpenDirArchive(Utf8ToUtf16(dir)));
    }
    SafOptions options;
    options.generation = how % 6 >= 4 ? 5 : 6;
    options.lzss = how % 6 == 2;
    const Packing packing = how % 6 == 0 || how % 6 == 4 ? Packing::Stored : Packing::Packed;
    SafNode member = File(file, bytes, packing);
    SafNode root = folder.empty() ? Folder(u"", {member}) : Folder(u"", {Folder(folder, {member})});
    std::string error;
    auto archive = BuildSafArchive(root, options, &error);
    const std::string path = scratch + "/member.saf";
    if (!archive || !WriteFileBytes(path, *archive)) return {};
    return ComPtr<IArchive>(OpenSafArchive(Utf8ToUtf16(path)));
}

}  // namespace nesu::fuzz
