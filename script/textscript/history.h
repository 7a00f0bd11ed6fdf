// Histories of the scripts that have been run and the pictures that have
// been loaded, by bare name (no folder, no extension). They only record.
#pragma once

#include <string>
#include <string_view>

#include "lib/list.h"

namespace nesu::TextScript {

class FILEHISTGROUP;

class FILEHISTNODE : public CListNode<FILEHISTNODE, FILEHISTGROUP> {
public:
    explicit FILEHISTNODE(std::u16string_view file_name) : name(file_name) {}
    std::u16string name;
};

class FILEHISTGROUP : public CListGroup<FILEHISTGROUP, FILEHISTNODE> {
public:
    // Whether a member's name equals name, ignoring case.
    bool Find(std::u16string_view name) const;
    // 1 when the name is listed already; otherwise appends it and returns 0.
    int AddUnique(std::u16string_view name);
};

extern FILEHISTGROUP ScriptFileHistory;
extern FILEHISTGROUP PictureHistory;

// Records the bare name of a loaded picture; the result of AddUnique.
int RecordPictureHistory(std::u16string_view path);

}  // namespace nesu::TextScript
