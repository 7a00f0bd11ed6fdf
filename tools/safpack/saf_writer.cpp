/*
 * Lays out a tree of SafNode as an archive image in memory. BuildSafArchive flattens the tree into
 * a list of Placed records, checks and encodes the names, appends the member data behind space
 * reserved for the tables, and fills in those tables last, when sectors and sizes are known. One
 * index ties the passes together: record i goes with names[i] and name_offsets[i]. The records
 * point into the caller's tree, which must not change during the build.
 */
#include "tools/safpack/saf_writer.h"

#include <zlib.h>

#include <cstdio>
#include <deque>

#include "lib/archive/saf_format.h"
#include "lib/text.h"
#include "tools/safpack/lzss_encoder.h"

namespace nesu::safpack {

SafNode File(std::u16string name, std::vector<uint8_t> data, Packing packing) {
    SafNode n;
    n.name = std::move(name);
    n.data = std::move(data);
    n.packing = packing;
    return n;
}

SafNode Folder(std::u16string name, std::vector<SafNode> children) {
    SafNode n;
    n.name = std::move(name);
    n.directory = true;
    n.children = std::move(children);
    return n;
}

// The view excludes a literal's closing zero: Bytes("<a/>") has four bytes.
std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> DeflateBytes(const std::vector<uint8_t>& data, int level) {
    // compress2 takes the room in size and leaves the real length there. compressBound is the
    // worst case, so incompressible data fits as well.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) return {};
    out.resize(size);
    return out;
}

bool WriteFileBytes(const std::string& native_path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(native_path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It stands
    // before && so that the file is closed after a short write too.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

namespace {

// For a folder, a is the record of its first child and c the number of children. For a file, a is
// its first sector, b its stored size and c its unpacked size, which is 0 for a member stored as
// it is.
struct Placed {
    const SafNode* node;
    uint32_t a = 0, b = 0, c = 0;
};

// The result suits bool functions; BuildSafArchive drops it with a comma and returns nothing
// instead.
bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// The CP932 form of a name, when it has one.
std::optional<std::string> NameBytes(const std::u16string& name) {
    std::string bytes = Utf16ToCp932(name);
    // A character that CP932 lacks does not survive the way there and back, so the comparison
    // finds it. A zero byte would end the name early in the pool.
    if (Cp932ToUtf16(bytes) != name || bytes.find('\0') != std::string::npos) return std::nullopt;
    return bytes;
}

std::string Printable(const std::u16string& name) { return Utf16ToUtf8(name); }

}  // namespace

std::optional<std::vector<uint8_t>> BuildSafArchive(const SafNode& root, const SafOptions& options,
                                                    std::string* error) {
    const bool gen5 = options.generation == 5;
    if (!gen5 && options.generation != 6) return Fail(error, "generation must be 5 or 6"), std::nullopt;
    if (gen5 && options.lzss) return Fail(error, "LZSS members need generation 6"), std::nullopt;
    if (!root.directory) return Fail(error, "the root must be a folder"), std::nullopt;

    // Breadth first: each folder's children get consecutive records.
    std::vector<Placed> records{{&root}};
    // Holds indexes, not references, because records may reallocate as it grows.
    std::deque<size_t> folders{0};
    while (!folders.empty()) {
        const size_t d = folders.front();
        folders.pop_front();
        const SafNode* dir = records[d].node;
        // The next free record is where the first child will go. A root with file x and folder y,
        // which holds z, gives the order root, x, y, z: the root gets a = 1, c = 2 and y gets a =
        // 3, c = 1.
        records[d].a = static_cast<uint32_t>(records.size());
        records[d].c = static_cast<uint32_t>(dir->children.size());
        for (const SafNode& child : dir->children) {
            if (child.directory) folders.push_back(records.size());
            records.push_back({&child});
            // The header stores the count in 16 bits, and the root is included in it.
            if (records.size() > 0xFFFF) return Fail(error, "more than 65535 entries"), std::nullopt;
        }
    }
    const size_t n = records.size();

    // Names.
    std::vector<std::string> names(n);
    std::vector<uint8_t> pool;
    std::vector<uint32_t> name_offsets(n);
    for (size_t i = 0; i < n; ++i) {
        const SafNode& node = *records[i].node;
        // The root alone may have an empty name.
        auto bytes = i == 0 ? std::optional<std::string>(std::string()) : NameBytes(node.name);
        if (!bytes) return Fail(error, "name without a CP932 form: " + Printable(node.name)), std::nullopt;
        if (i != 0 && bytes->empty()) return Fail(error, "empty name"), std::nullopt;
        if (gen5) {
            if (bytes->size() > kSaf5NameBytes)
                return Fail(error, "name longer than 20 bytes: " + Printable(node.name)), std::nullopt;
            // A blank could not be told from the default padding; it is refused with zero padding
            // as well.
            if (bytes->find(' ') != std::string::npos)
                return Fail(error, "blank in a generation-5 name: " + Printable(node.name)), std::nullopt;
            // The first byte also carries the directory marker, so the name itself must leave the
            // top bit free.
            if (!bytes->empty() && static_cast<uint8_t>((*bytes)[0]) >= 0x80)
                return Fail(error, "generation-5 name must begin with an ASCII character: " + Printable(node.name)),
                       std::nullopt;
        } else {
            // Each name ends in a zero byte, the root's being just that byte: a root, "a" and "bc"
            // get offsets 0, 1 and 3.
            name_offsets[i] = static_cast<uint32_t>(pool.size());
            pool.insert(pool.end(), bytes->begin(), bytes->end());
            pool.push_back(0);
        }
        names[i] = std::move(*bytes);
    }

    const size_t header = gen5 ? sizeof(Saf5Header) : sizeof(Saf6Header);
    const size_t record = gen5 ? sizeof(Saf5Record) : sizeof(Saf6Record);
    const size_t tables = header + n * record + pool.size();
    std::vector<uint8_t> out(tables);
    // Adding the sector size less one before dividing rounds up; a size already on a boundary
    // stays.
    out.resize((tables + kSafSectorSize - 1) / kSafSectorSize * kSafSectorSize, 0);

    // Member data, in record order, each from a sector boundary.
    for (size_t i = 1; i < n; ++i) {
        Placed& p = records[i];
        const SafNode& node = *p.node;
        if (node.directory) continue;
        std::vector<uint8_t> packed_storage;
        const std::vector<uint8_t>* stored = &node.data;
        uint64_t unpacked = 0;
        if (node.raw_stored) {
            stored = &*node.raw_stored;
            unpacked = node.raw_unpacked_size;
        } else if (node.packing == Packing::Packed && !node.data.empty()) {
            // The packed form is kept even when it is longer than the data.
            packed_storage = options.lzss ? EncodeLzss(node.data) : DeflateBytes(node.data, options.zlib_level);
            stored = &packed_storage;
            unpacked = node.data.size();
        }
        if (stored->size() > UINT32_MAX || unpacked > UINT32_MAX || out.size() / kSafSectorSize > UINT32_MAX)
            return Fail(error, "member too large: " + Printable(node.name)), std::nullopt;
        // out ends on a sector boundary here, so the division is exact. An empty member adds
        // nothing, and the next one gets the same sector number.
        p.a = static_cast<uint32_t>(out.size() / kSafSectorSize);
        p.b = static_cast<uint32_t>(stored->size());
        p.c = static_cast<uint32_t>(unpacked);
        out.insert(out.end(), stored->begin(), stored->end());
        out.resize((out.size() + kSafSectorSize - 1) / kSafSectorSize * kSafSectorSize, 0);
    }

    // Header, records and name pool.
    uint8_t flags = options.scramble ? kSafFlagScrambled : 0;
    if (options.lzss) flags |= kSafFlagLzss;
    // Taken only now, since growing out for the members could have moved its memory.
    uint8_t* table = out.data() + header;
    if (gen5) {
        WriteSaf5Header(out.data(), {flags, 5, static_cast<uint16_t>(n)});
        for (size_t i = 0; i < n; ++i) {
            Saf5Record r{};
            // Padding first, then the name over it, then the marker. For the nameless root the
            // marker falls on a padding byte.
            std::memset(r.name, static_cast<uint8_t>(options.gen5_padding), sizeof r.name);
            std::memcpy(r.name, names[i].data(), names[i].size());
            if (records[i].node->directory) r.name[0] |= kSaf5DirectoryBit;
            r.a = records[i].a;
            r.b = records[i].b;
            r.c = records[i].c;
            WriteSaf5Record(table + i * record, r);
        }
        // Relies on the transform being its own inverse, so the unscrambling routine also
        // scrambles. The records must be complete before this.
        if (options.scramble) UnscrambleSaf5Directory(table, n * record);
    } else {
        WriteSaf6Header(out.data(), {flags, 6, static_cast<uint16_t>(n), static_cast<uint32_t>(pool.size())});
        for (size_t i = 0; i < n; ++i) {
            uint32_t name = name_offsets[i] | (records[i].node->directory ? kSaf6DirectoryBit : 0);
            WriteSaf6Record(table + i * record, {name, records[i].a, records[i].b, records[i].c});
        }
        uint8_t* names_at = table + n * record;
        if (!pool.empty()) std::memcpy(names_at, pool.data(), pool.size());
        if (options.scramble) {
            UnscrambleSaf6Directory(table, n * record);
            UnscrambleSaf6Names(names_at, pool.size());
        }
    }
    return out;
}

}  // namespace nesu::safpack
