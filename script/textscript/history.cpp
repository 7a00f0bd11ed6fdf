/*
 * Keeps two global lists of names in the order they were first seen; lookups walk from the front
 * and ignore case, so a name that differs only in case is not added again.
 */
#include "script/textscript/history.h"

#include "lib/path.h"
#include "lib/text.h"

namespace nesu::TextScript {

FILEHISTGROUP ScriptFileHistory;
FILEHISTGROUP PictureHistory;

bool FILEHISTGROUP::Find(std::u16string_view name) const {
    for (FILEHISTNODE* n = GetFirst(); n; n = n->GetNext()) {
        if (EqualsNoCase(n->name, name)) return true;
    }
    return false;
}

int FILEHISTGROUP::AddUnique(std::u16string_view name) {
    if (Find(name)) return 1;
    Append(new FILEHISTNODE(name));
    return 0;
}

int RecordPictureHistory(std::u16string_view path) { return PictureHistory.AddUnique(BareName(path)); }

}  // namespace nesu::TextScript
