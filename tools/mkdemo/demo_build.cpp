/*
 * Builds the demo's data in memory and writes it out as archives. BuildDemo converts the config
 * first, because the layout read from it guides the painters. It then queues sound synthesis on a
 * worker pool while the calling thread paints the pictures and queues their encoding. Both kinds
 * of job fill in the bytes of Member slots sized beforehand, so the pool has to finish before the
 * slots are gathered. BuildArchive then selects members by archive name, and the three archives
 * are complete before the first one is written.
 */
#include "tools/mkdemo/demo_build.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "lib/text.h"
#include "tools/mkdemo/description.h"
#include "tools/mkdemo/layout.h"
#include "tools/mkdemo/painters.h"
#include "tools/mkdemo/synth.h"
#include "tools/mkdemo/texts.h"
#include "tools/mkdemo/work_queue.h"
#include "tools/picture_writers/picture_writers.h"
#include "tools/safpack/folder_tree.h"
#include "tools/safpack/saf_writer.h"
#include "tools/sound_writers/sound_writers.h"

namespace nesu::mkdemo {

namespace {

namespace fs = std::filesystem;
using safpack::Packing;
using safpack::SafNode;

// What the game keeps of a sound's name, which a longer name does not fit
// (a script error where the scenario plays it): music and voices are kept
// in the channel records (19 characters), music also in the page state, and
// effects only there (30 bytes of Shift-JIS). The system sounds are loaded
// by their fixed names.
constexpr size_t kMaxChannelName = 19;
constexpr size_t kMaxPageStateBytes = 30;

// The folder before the first slash decides which limits apply; a name without a slash is not
// checked. Music is held to both limits, and they count different things: 16 kana are 16 UTF-16
// units and pass the first, but take 32 bytes in Shift-JIS and fail the second.
void CheckSoundName(const Item& item) {
    const size_t slash = item.name.find('/');
    if (slash == std::string::npos) return;
    const std::string folder = item.name.substr(0, slash);
    const std::u16string base = Utf8ToUtf16(item.name.substr(slash + 1));
    const bool channel = folder == "bgm" || folder == "voice", page_state = folder == "bgm" || folder == "se";
    if (channel && base.size() > kMaxChannelName) item.Fail("a music or voice name has at most 19 characters");
    if (page_state && Utf16ToCp932(base).size() > kMaxPageStateBytes)
        item.Fail("a music or effect name has at most 30 bytes in Shift-JIS");
}

// One file of an archive. The archive name is what BuildArchive compares, and for pictures and
// sounds the bytes stay empty until a pool job fills them.
struct Member {
    std::string archive;  // system, script or sound
    std::string path;     // inside the archive
    std::vector<uint8_t> bytes;
    Packing packing;
};

// Binary mode hands the converters the file's bytes as they are, with no translation of line ends.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A 32-bit FNV-1a hash: the same name gives the same seed in each run, and the product wraps
// modulo 2^32. Reading the bytes as unsigned char keeps those above 0x7F from being sign-extended
// before the xor.
uint32_t NameSeed(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

// The picture's file in its format, from its rows as RGBA (straight alpha).
std::vector<uint8_t> EncodePicture(int w, int h, const std::vector<uint8_t>& rgba, const std::string& format,
                                   int quality) {
    // One alpha value below 255 is enough to make a PNG keep its alpha channel.
    bool opaque = true;
    for (size_t i = 3; i < rgba.size(); i += 4) opaque = opaque && rgba[i] == 255;
    // Colours laid over black for the outputs without alpha. A channel of 200 at alpha 128 gives
    // (25600 + 127) / 255 = 100; at alpha 255 the value comes back unchanged.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0, o = 0; i < rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c) rgb[o++] = static_cast<uint8_t>((rgba[i + c] * rgba[i + 3] + 127) / 255);
    if (format == "png") {
        pictures::PngPicture png;
        png.width = w;
        png.height = h;
        // In PNG, colour type 2 is RGB and 6 is RGB with straight alpha, so the rows chosen next
        // have to match: three bytes a pixel or four.
        png.color_type = opaque ? 2 : 6;
        png.rows = opaque ? rgb : rgba;
        return pictures::WritePng(png);
    }
    if (format == "jpg") return pictures::WriteJpeg(w, h, 3, rgb, quality);
    if (format == "tif") {
        pictures::TiffPicture tiff;
        tiff.width = w;
        tiff.height = h;
        tiff.rows = rgb;
        return pictures::WriteTiff(tiff);
    }
    // BMP: bottom-up rows of blue, green, red, each padded to 4 bytes.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    pictures::BmpPicture bmp;
    bmp.width = w;
    bmp.height = h;
    // A width of 5 needs 15 bytes, which the stride rounds up to 16; the padding byte keeps the
    // zero assigned here.
    bmp.rows.assign(stride * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                bmp.rows[static_cast<size_t>(h - 1 - y) * stride + static_cast<size_t>(x) * 3 + c] =
                    rgb[(static_cast<size_t>(y) * w + x) * 3 + (2 - c)];
    return pictures::WriteBmp(bmp);
}

// Has to run after the painter or synthesizer has asked for its keys, since a key counts as
// unknown when nobody read it. The first such key is named in the error.
void CheckAllRead(const Item& item) {
    const std::vector<std::string> unread = item.Unread();
    if (!unread.empty()) item.Fail("unknown key '" + unread.front() + "'");
}

// Paints here, one after the other (a picture may use those before it, and
// the glyph renderer serves one caller); the files are encoded by the pool.
void PaintPictures(const std::vector<Item>& items, const Layout& layout, WorkQueue& pool,
                   std::vector<Member>& members) {
    // Sized once before a job is queued: the jobs hold a reference to this vector and write by
    // index, so growing it later would move the slots under them.
    members.assign(items.size(), Member{});
    PictureSet pictures;
    Glyphs glyphs;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.type != "picture") item.Fail("pictures.txt describes pictures only");
        const std::string archive = item.Get("archive", "script");
        if (archive != "system" && archive != "script") item.Fail("archive should be system or script");
        const std::string format = item.Get("format");
        if (format != "png" && format != "jpg" && format != "tif" && format != "bmp")
            item.Fail("format should be png, jpg, tif or bmp");
        if (item.name.rfind("thumb/", 0) == 0 && format != "tif" && format != "png")
            item.Fail("thumb/ pictures are TIFF or PNG: the game looks for a JPEG of the same name first");
        // Read for JPEG only, so a quality key on another format stays unread and CheckAllRead
        // rejects it.
        const int quality = format == "jpg" ? item.GetInt("quality", 88) : 0;
        const auto [w, h] = item.GetSize("size");
        const Painter painter = FindPainter(item.Get("kind"));
        if (!painter) item.Fail("no painter for kind '" + item.Get("kind") + "'");
        // The painter sees the pictures added so far, so an item can build only on those described
        // above it.
        PaintContext context{item, w, h, pictures, layout, glyphs, NameSeed(item.name)};
        const Canvas canvas = painter(context);
        // The encoder computes its row offsets from w and h, so the canvas must have exactly that
        // size.
        if (canvas.width() != w || canvas.height() != h) item.Fail("the painter drew another size");
        CheckAllRead(item);
        // PNG and JPEG are compressed formats already, so they are stored as they are.
        const bool packed = format == "bmp" || format == "tif";
        members[i] = Member{archive, item.name + "." + format, {}, packed ? Packing::Packed : Packing::Stored};
        // The set keeps the picture for later painters. The shared pointer goes into the job as
        // well, so the rows survive when the set is destroyed at the end of this function.
        std::shared_ptr<const std::vector<uint8_t>> rgba = pictures.Add(item.name, canvas);
        // The copies w = w and h = h are there because C++17 does not let a lambda capture
        // structured bindings by plain name.
        pool.Push([&members, i, w = w, h = h, rgba, format, quality] {
            members[i].bytes = EncodePicture(w, h, *rgba, format, quality);
        });
    }
}

// Checks names and formats on the calling thread and leaves the synthesis to the pool. The jobs
// refer to the items themselves, so the caller must keep both vectors alive until the pool is
// finished.
void MakeSounds(const std::vector<Item>& items, WorkQueue& pool, std::vector<Member>& members) {
    members.assign(items.size(), Member{});
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.type != "sound") item.Fail("sounds.txt describes sounds only");
        CheckSoundName(item);
        const std::string archive = item.Get("archive", "sound");
        if (archive != "system" && archive != "sound") item.Fail("archive should be system or sound");
        const std::string format = item.Get("format", "ogg");
        if (format != "ogg" && format != "wav") item.Fail("format should be ogg or wav");
        members[i] = Member{archive, item.name + (format == "wav" ? ".WAV" : ".ogg"), {},
                            format == "wav" ? Packing::Packed : Packing::Stored};
        // Each job reads only its own item and writes only its own member.
        pool.Push([&members, &item, i, format] {
            Audio audio = Synthesize(item);
            // Comes after Synthesize, which reads the sound's remaining keys.
            CheckAllRead(item);
            if (format == "wav") {
                // Clamping comes before the cast because a float outside the range of int16_t has
                // no defined conversion. 0.5 becomes 16383 and -1 becomes -32767.
                std::vector<int16_t> pcm(audio.samples.size());
                for (size_t k = 0; k < pcm.size(); ++k)
                    pcm[k] = static_cast<int16_t>(std::clamp(audio.samples[k], -1.0f, 1.0f) * 32767.0f);
                members[i].bytes = sounds::WriteWave(pcm, audio.channels, audio.rate);
            } else {
                members[i].bytes = sounds::EncodeVorbis(audio.samples, audio.channels, audio.rate, audio.quality,
                                                        static_cast<int>(NameSeed(item.name) & 0x7FFFFFFF));
                // An empty result is the encoder's sign of failure, so it must not reach the
                // archive as an empty member.
                if (members[i].bytes.empty()) item.Fail("the Vorbis encoder refused the quality");
            }
        });
    }
}

// Inserts the matching members in vector order under their slash-separated paths. A refused
// insertion or a failed build throws with the archive's name in front of the message.
std::vector<uint8_t> BuildArchive(const std::vector<Member>& members, const std::string& archive) {
    SafNode root = safpack::Folder(u"", {});
    std::string error;
    for (const Member& m : members) {
        if (m.archive != archive) continue;
        if (!safpack::InsertAt(root, Utf8ToUtf16(m.path), safpack::File(u"", m.bytes, m.packing), &error))
            throw std::runtime_error(archive + ".saf: " + error);
    }
    safpack::SafOptions saf;
    saf.zlib_level = 6;
    auto bytes = safpack::BuildSafArchive(root, saf, &error);
    if (!bytes) throw std::runtime_error(archive + ".saf: " + error);
    return *bytes;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // Parent folders come first, because a loose member such as title/title.png needs its own
    // subfolder.
    fs::create_directories(path.parent_path());
    if (!safpack::WriteFileBytes(path.string(), bytes)) throw std::runtime_error(path.string() + ": cannot be written");
}

}  // namespace

BuildReport BuildDemo(const BuildOptions& options) {
    const fs::path source(options.source), output(options.output);
    std::vector<Member> members;
    // The converted bytes serve twice, as a member of script.saf and as the source of the layout,
    // so the pictures agree with the config that is shipped.
    const std::vector<uint8_t> config = ConvertConfigXml(ReadText(source / "config.xml"), (source / "config.xml").string());
    members.push_back(Member{"script", "_start.txt", ConvertText(ReadText(source / "_start.txt"), (source / "_start.txt").string()), Packing::Packed});
    members.push_back(Member{"script", "iv.txt", ConvertText(ReadText(source / "iv.txt"), (source / "iv.txt").string()), Packing::Packed});
    members.push_back(Member{"script", "config.xml", config, Packing::Packed});
    const Layout layout = ReadLayout(config);

    const std::vector<Item> picture_items = ReadDescriptions((source / "pictures.txt").string());
    const std::vector<Item> sound_items = ReadDescriptions((source / "sounds.txt").string());
    // The sounds are made by the pool while the pictures are painted here.
    // The jobs write into these two; the pool is finished (also when painting
    // throws) before they go.
    std::vector<Member> sounds, pictures;
    {
        WorkQueue pool;
        MakeSounds(sound_items, pool, sounds);
        PaintPictures(picture_items, layout, pool, pictures);
        pool.Finish();
    }
    // Safe to copy only now that Finish has returned and no job writes into the slots any more.
    members.insert(members.end(), pictures.begin(), pictures.end());
    members.insert(members.end(), sounds.begin(), sounds.end());

    BuildReport report;
    report.pictures = static_cast<int>(pictures.size());
    report.sounds = static_cast<int>(sounds.size());
    // Building all three before writing any means that an error in one leaves the archives on disk
    // untouched.
    const std::vector<uint8_t> system = BuildArchive(members, "system");
    const std::vector<uint8_t> script = BuildArchive(members, "script");
    const std::vector<uint8_t> sound = BuildArchive(members, "sound");
    report.system_bytes = system.size();
    report.script_bytes = script.size();
    report.sound_bytes = sound.size();
    WriteFile(output / "system.saf", system);
    WriteFile(output / "script.saf", script);
    WriteFile(output / "sound.saf", sound);
    if (options.loose) {
        // Only the two folders the tool owns are replaced, so nothing stale stays.
        fs::remove_all(output / "script" / "data");
        fs::remove_all(output / "script" / "sound");
        for (const Member& m : members) {
            // A script member title/title.png lands in script/data/title/title.png. Members of the
            // system archive get no loose copy.
            if (m.archive == "script") WriteFile(output / "script" / "data" / m.path, m.bytes);
            if (m.archive == "sound") WriteFile(output / "script" / "sound" / m.path, m.bytes);
        }
    }
    return report;
}

}  // namespace nesu::mkdemo
