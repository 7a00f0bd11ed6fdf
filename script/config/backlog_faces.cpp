/*
 * Builds the backlog's letter-to-face table from config.xml and works out where a face lies in the
 * sheet. The lookups throw when something required is absent, so a caller gets a complete table or
 * an exception. Unreadable numbers are tolerated.
 */
#include "script/config/backlog_faces.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "lib/debug.h"
#include "lib/text.h"
#include "script/config/config_file.h"
#include "script/config/value_formats.h"

namespace nesu {
namespace {

constexpr size_t kFaceChrChars = 9;  // the reader's buffer holds 9 characters and the terminator

}  // namespace

TEXANIM BacklogFaceFrame(int k) {
    TEXANIM f;
    f.width = kBacklogFaceSize;
    f.height = kBacklogFaceSize;
    // Far-off numbers stay far off the sheet instead of wrapping round.
    const int64_t left = std::clamp<int64_t>(int64_t{kBacklogFaceSize} * k, INT_MIN, INT_MAX - kBacklogFaceSize);
    // The upper bound stops 48 short of INT_MAX so that the right edge below cannot overflow.
    // Frame 2 gives left 96 and right 144.
    f.left = static_cast<int32_t>(left);
    f.top = 0;
    f.right = f.left + kBacklogFaceSize;
    f.bottom = kBacklogFaceSize;
    return f;
}

BacklogFaceTable ReadBacklogFaces() {
    std::unique_ptr<XML::Node> root = ReadConfigFile();
    const XML::Node& system = RequireElement(*root, u"system", u"");
    const XML::Node& backlog = RequireElement(system, u"backlog", u"system");
    BacklogFaceTable table;
    for (const XML::Node* face : backlog.FindChildren(u"face")) {
        std::u16string chr = ScanWord(RequireAttribute(*face, u"chr", u"system/backlog/face"));
        if (chr.size() > kFaceChrChars) {
            DebugPrintf(u"config.xml: the face chr '%s' is cut to %d characters.\n", chr,
                        static_cast<int>(kFaceChrChars));
            chr.resize(kFaceChrChars);
        }
        ToUpperAsciiInPlace(chr);
        BacklogFace entry;
        // An empty chr still makes an entry, with letter 0.
        entry.chr = chr.empty() ? char16_t{0} : chr[0];
        ScanIntList(RequireAttribute(*face, u"number", u"system/backlog/face"), &entry.number, 1);
        table.faces.push_back(entry);
        // INT_MAX is kept as it is because adding 1 would overflow. Numbers 3, 0 and 5 raise the
        // count to 4, 4 and 6.
        table.frameCount = std::max(table.frameCount, entry.number == INT_MAX ? INT_MAX : entry.number + 1);
    }
    return table;
}

}  // namespace nesu
