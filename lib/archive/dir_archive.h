// CDirArchive: a folder on disk read as an archive (development data).
#pragma once

#include <optional>
#include <string>

#include "lib/archive/archive.h"

namespace nesu {

class CDirArchive final : public CComImpl<IArchive> {
public:
    // Sets the archive up over a folder, made absolute; false when the
    // folder does not exist.
    bool Open(std::u16string_view path);

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    bool Exists(std::u16string_view path) override;
    IArchiveFile* OpenFile(std::u16string_view path) override;
    IMappingFile* OpenMapping(std::u16string_view path) override;
    IArchive* OpenArchive(std::u16string_view path) override;
    std::vector<FileEntry> ListFiles() override { return {}; }
    IArchive* Clone() override;
    bool IsCompressed(std::u16string_view) override { return false; }
    ICompressedFile* OpenCompressed(std::u16string_view path) override;

    // The folder, absolute, ending in '/'.
    const std::u16string& folder() const { return folder_; }
    // The disk path a member name stands for: '\' taken as '/', each
    // component matched without regard to ASCII case. Nothing for a name
    // that does not exist, is absolute or has a ".." or empty component.
    std::optional<std::string> Resolve(std::u16string_view path) const;

private:
    ~CDirArchive() override = default;

    std::u16string folder_;
    std::string native_folder_;
};

}  // namespace nesu
