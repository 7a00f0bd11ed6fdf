// The Ogg stream controller and the byte-stream readers under it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "sound/stream/ogg_stream_control.h"
#include "sound/stream/stream_reader.h"
#include "sound/stream/vorbis_setup.h"
#include "tests/sound/sound_fixture.h"

namespace nesu::test {
namespace {

// Drives the Ogg stream controller over three byte sources and compares what it decodes with a
// reference decode of the same stream. Reader picks the source, Open puts a controller over it,
// Setup prepares a channel, and Decode then fills an area while it updates the channel's flags and
// bytes left. The codebook check and the byte readers are also tested directly. The tests share
// one set of fixtures, built once for the suite, so a file that one test writes stays in the
// folder for those after it.
class OggStreamTest : public ::testing::Test {
protected:
    static inline OggFiles* files_ = nullptr;
    static void SetUpTestSuite() {
        // Each stream decodes to frames * channels * 2 bytes: 44100 for mono22k, 40000 for stereo,
        // 2000 for short and 0 for empty.
        files_ = new OggFiles({{"mono22k", 22050, 1, 22050},
                               {"stereo", 44100, 2, 10000},
                               {"short", 8000, 1, 1000},
                               {"empty", 8000, 1, 0}});
        // A file that exists and can be read but is not Ogg, so opening it gets past the reader
        // and fails in the decoder.
        files_->folder.Write("plain.txt", std::string(5000, 'x'));
    }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }

    // Where a stream's bytes come from.
    enum class Source { File, SafMember, DirMember };
    static IStreamReader* Reader(Source s) {
        switch (s) {
            case Source::File: return CreateStreamFileReader();
            case Source::SafMember: return CreateStreamArchiveReader(files_->archive.get());
            case Source::DirMember: {
                // This reference to the folder archive ends at the return, so the reader has to
                // keep the archive alive by itself.
                ComPtr<IArchive> dir(OpenDirArchive(files_->folder.U16("")));
                return CreateStreamArchiveReader(dir.get());
            }
        }
        // Only a value outside the enum gets here, since each enumerator returns above.
        return nullptr;
    }
    // A file is opened by its full path, an archive member by its bare name; ".ogg" is added for
    // both, so "stereo" becomes u"stereo.ogg" inside an archive.
    static std::u16string Name(Source s, const std::string& name) {
        return s == Source::File ? files_->Path(name) : OggFiles::Member(name);
    }
    // An open controller over the named stream.
    static ComPtr<CStreamControl_Ogg> Open(const std::string& name, Source s = Source::File) {
        // The cast is not checked at run time; it relies on the factory making a
        // CStreamControl_Ogg.
        auto* c = static_cast<CStreamControl_Ogg*>(CreateOggStreamControl(Reader(s)));
        ComPtr<CStreamControl_Ogg> control(c);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failed
        // open the caller still gets the controller, closed.
        EXPECT_EQ(c->Open(Name(s, name)), 1) << name;
        return control;
    }
    // A channel as SetupChannel leaves it, with the given flags added.
    static void Setup(IStreamControl* c, STREAMCHANNEL& ch, uint32_t flags = 0) {
        // The format is the caller's to fill in. The extra flags go in after SetupChannel, which
        // is expected to leave flags at 0.
        ch.format = *c->GetFormat();
        c->SetupChannel(&ch);
        ch.flags |= flags;
    }
};

TEST_F(OggStreamTest, OpenReportsTheFormatAndTheExactPcmSize) {
    struct Case {
        const char* name;
        uint16_t channels, align;
        uint32_t rate, bytesPerSecond, dataSize;
    };
    // Samples are 16 bits, so align is 2 * channels and bytesPerSecond is rate * align: 44100 * 4
    // = 176400 for stereo. A stream with no samples still opens, with a data size of 0.
    const Case cases[] = {
        {"mono22k", 1, 2, 22050, 44100, 44100},
        {"stereo", 2, 4, 44100, 176400, 40000},
        {"empty", 1, 2, 8000, 16000, 0},
    };
    for (const Case& c : cases) {
        auto control = Open(c.name);
        const WAVEFORMATEX* f = control->GetFormat();
        EXPECT_EQ(f->wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f->nChannels, c.channels);
        EXPECT_EQ(f->nSamplesPerSec, c.rate);
        EXPECT_EQ(f->wBitsPerSample, 16);
        EXPECT_EQ(f->nBlockAlign, c.align);
        EXPECT_EQ(f->nAvgBytesPerSec, c.bytesPerSecond);
        EXPECT_EQ(f->cbSize, 0);
        EXPECT_EQ(control->GetDataSize(), c.dataSize) << c.name;
        EXPECT_EQ(control->Probe(), 1);
        // Starts as a non-null value, so that the check below proves the refused query cleared it.
        void* none = reinterpret_cast<void*>(1);
        EXPECT_EQ(control->QueryInterface(IID_IUnknown, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
    }
}

TEST_F(OggStreamTest, StreamsThatCannotBeOpenedLeaveTheReaderClosed) {
    // The missing names fail in the reader itself. The text file opens as bytes and is then
    // refused as Ogg, so there the controller has to close a reader that was already open.
    const std::pair<Source, std::u16string> cases[] = {
        {Source::File, files_->Path("missing")},
        {Source::File, files_->folder.U16("plain.txt")},
        {Source::File, files_->folder.U16("")},  // a folder
        {Source::SafMember, u"missing.ogg"},
        {Source::DirMember, u"plain.txt"},
    };
    for (const auto& [source, name] : cases) {
        ComPtr<IStreamControl> control(CreateOggStreamControl(Reader(source)));
        EXPECT_EQ(control->Open(name), 0);
        EXPECT_EQ(control->GetReader()->GetSize(), 0u);
        EXPECT_EQ(control->GetReader()->Tell(), -1);
    }
}

// A reader that cannot seek: vorbisfile then knows no length.
class UnseekableReader final : public CComImpl<IStreamReader> {
public:
    // Takes over the caller's reference to inner without adding one; the destructor gives it back.
    explicit UnseekableReader(IStreamReader* inner) : inner_(inner) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        return AnswerInterface(this, iid, out, {&IID_IUnknown});
    }
    int Open(std::u16string_view name) override { return inner_->Open(name); }
    int Close() override { return inner_->Close(); }
    uint32_t Read(void* b, uint32_t n) override { return inner_->Read(b, n); }
    // vorbisfile tries a seek while it opens a stream and treats a failure as a source it can only
    // read forwards. The other calls go through unchanged.
    int64_t Seek(int64_t, int) override { return -1; }
    int64_t Tell() override { return inner_->Tell(); }
    uint64_t GetSize() override { return inner_->GetSize(); }

private:
    // Private, so that the object can be destroyed only through its reference count.
    ~UnseekableReader() override { inner_->Release(); }
    IStreamReader* inner_;
};

// The same file opens in other tests, so the refusal here comes from the failing seek alone.
TEST_F(OggStreamTest, AStreamWithNoKnownLengthIsRefused) {
    ComPtr<IStreamControl> control(CreateOggStreamControl(new UnseekableReader(CreateStreamFileReader())));
    EXPECT_EQ(control->Open(files_->Path("stereo")), 0);
    EXPECT_EQ(control->GetDataSize(), 0u);
}

// Streams of the encoder whose first codebook has one code length changed,
// so that its codes overfill the code space, the second with bytes before
// its first page (both kept as seeds of the Ogg fuzz target, behind the
// byte that chooses the archive). They opened, and their first decode died
// of SIGFPE inside the library.
TEST_F(OggStreamTest, AStreamWhoseCodebookTheLibraryCannotSetUpIsRefused) {
    for (const char* seed_name : {"incomplete_codebook_loop_folder", "bytes_before_the_first_page"}) {
        SCOPED_TRACE(seed_name);
        // The macro is joined to the path as an adjacent literal, so it must be a string literal
        // that ends in a slash.
        std::ifstream in(std::string(NESU_SOURCE_ROOT "fuzz/corpus/fuzz_ogg_stream/") + seed_name, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A seed file that cannot be opened reads as empty and stops the test here; the check also
        // makes begin() + 1 below valid.
        ASSERT_GT(seed.size(), 1u);
        files_->folder.Write("broken.ogg", std::vector<uint8_t>(seed.begin() + 1, seed.end()));
        // The SAF archive was packed when the fixtures were built and does not hold broken.ogg;
        // the folder archive is opened anew by Reader and sees it.
        for (Source s : {Source::File, Source::DirMember}) {
            ComPtr<IStreamControl> control(CreateOggStreamControl(Reader(s)));
            EXPECT_EQ(control->Open(Name(s, "broken")), 0);
            EXPECT_EQ(control->GetReader()->GetSize(), 0u);
        }
    }
}

// Setup headers as bits, lowest bit first, as Vorbis packs them.
class SetupWriter {
public:
    SetupWriter() {
        // Packet type 5 marks a setup header and the codec name follows. The length counts the
        // type byte, 1 + 6 = 7. These are whole bytes, so bit_ can start at 0 after them.
        for (char c : std::string_view("\x05vorbis", 7)) bytes_.push_back(static_cast<uint8_t>(c));
    }
    // Appends the n lowest bits of value, with n at most 32, and starts a zero byte whenever the
    // last one is full. Bits(1, 1).Bits(5, 3) on a fresh byte gives 1, then 1, 0, 1 upwards, which
    // is 0x0B.
    SetupWriter& Bits(uint32_t value, int n) {
        for (int i = 0; i < n; ++i, ++bit_) {
            if (bit_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(1u << (bit_ % 8));
        }
        return *this;
    }
    // A codebook head: sync, dimensions, entries.
    SetupWriter& Book(uint32_t dim, uint32_t entries) { return Bits(0x564342, 24).Bits(dim, 16).Bits(entries, 24); }
    // Unordered lengths (0: an unused entry, which makes the book sparse),
    // then no lookup table.
    SetupWriter& Lengths(std::initializer_list<int> lengths) {
        bool sparse = false;
        for (int l : lengths) sparse |= l == 0;
        // The first bit says unordered, the second whether each entry has a "used" bit before its
        // length. {1, 0, 1, 0} takes 2 + 6 + 1 + 6 + 1 bits and then 4 for the lookup type.
        Bits(0, 1).Bits(sparse, 1);
        for (int l : lengths) {
            if (sparse) Bits(l != 0, 1);
            // A length is stored less one, so 5 bits cover 1 to 32.
            if (l != 0) Bits(static_cast<uint32_t>(l - 1), 5);
        }
        return Bits(0, 4);
    }
    std::vector<uint8_t> bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int bit_ = 0;
};

TEST(VorbisSetup, CodebooksTheLibraryCannotDecodeWithAreFound) {
    // The number of books is also stored less one, so the 0 byte means one book. The packet stops
    // after that book, so the answer has to come from the codebooks alone.
    auto one = [](uint32_t dim, std::initializer_list<int> lengths) {
        return SetupWriter().Bits(0, 8).Book(dim, static_cast<uint32_t>(lengths.size())).Lengths(lengths).bytes();
    };
    // Ordered lengths: 1 code of length 1, 1 of length 2, 2 of length 3
    // (runs read with as many bits as the entries left need).
    const std::vector<uint8_t> ordered =
        SetupWriter().Bits(0, 8).Book(1, 4).Bits(1, 1).Bits(0, 5).Bits(1, 3).Bits(1, 2).Bits(2, 2).Bits(0, 4).bytes();
    // The widths are 3, 2, 2 and 1 bits for 4, 3, 2 and 1 entries left. Each run holds one code,
    // giving lengths 1, 2, 3 and 4, which fill 1/2 + 1/4 + 1/8 + 1/16 = 15/16 of the code space.
    const std::vector<uint8_t> ordered_short =
        SetupWriter().Bits(0, 8).Book(1, 4).Bits(1, 1).Bits(0, 5).Bits(1, 3).Bits(1, 2).Bits(1, 2).Bits(1, 1).Bits(0, 4).bytes();
    // A good book with a lookup table of type 1 (2 values of 3 bits for 4
    // entries of 2 dimensions), then a bad one.
    const std::vector<uint8_t> second_bad = SetupWriter()
                                                .Bits(1, 8)
                                                .Book(2, 4)
                                                .Bits(0, 1).Bits(0, 1).Bits(1, 5).Bits(1, 5).Bits(1, 5).Bits(1, 5)
                                                .Bits(1, 4).Bits(0, 32).Bits(0, 32).Bits(2, 4).Bits(0, 1).Bits(5, 3).Bits(6, 3)
                                                .Book(1, 2).Lengths({1, 2})
                                                .bytes();
    const std::vector<uint8_t> whole = one(1, {2, 2, 2, 2});
    // The book count and the book take 98 bits, or 13 bytes. Without the last 2 bytes 88 bits are
    // left, and they end inside the third length.
    const std::vector<uint8_t> cut(whole.begin(), whole.end() - 2);
    // The three codes of length 1 overfill the code space, so the packet can pass only because its
    // type byte is no longer 5.
    std::vector<uint8_t> id_header = one(1, {1, 1, 1});
    id_header[0] = 1;

    // A book is decodable when 2^-length summed over its used entries is exactly 1: {1, 1, 2}
    // gives 5/4 and {1, 2} gives 3/4. The exceptions are a book with no used entry and one with a
    // single entry of one bit. A dimension of 0 is refused even with complete lengths.
    const struct {
        const char* what;
        std::vector<uint8_t> packet;
        bool decodable;
    } cases[] = {
        {"a complete code", one(1, {2, 2, 2, 2}), true},
        {"unused entries beside a complete code", one(4, {1, 0, 1, 0}), true},
        {"no used entry", one(1, {0, 0, 0}), true},
        {"one entry of one bit", one(1, {1}), true},
        {"complete runs of lengths", ordered, true},
        {"too many codes", one(1, {1, 1, 2}), false},
        {"too few codes", one(1, {1, 2}), false},
        {"one entry of two bits", one(1, {2}), false},
        {"runs that leave code space", ordered_short, false},
        {"no dimensions", one(0, {1, 1}), false},
        {"a bad book after a good one", second_bad, false},
        {"a packet cut short (the library refuses it)", cut, true},
        {"not a setup header", id_header, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VorbisSetupDecodable(c.packet.data(), c.packet.size()), c.decodable) << c.what;
}

TEST_F(OggStreamTest, FilesAndArchiveMembersGiveTheSamePcm) {
    for (Source s : {Source::File, Source::SafMember, Source::DirMember}) {
        for (const char* name : {"mono22k", "stereo"}) {
            auto control = Open(name, s);
            const std::vector<uint8_t>& pcm = files_->pcm[name];
            ASSERT_EQ(control->GetDataSize(), pcm.size()) << name << " from source " << int(s);
            STREAMCHANNEL ch;
        Setup(control.get(), ch);
            // In blocks of whole frames that do not divide the stream.
            std::vector<uint8_t> got;
            // 3004 is a multiple of both frame sizes, 2 and 4. The 44100 bytes of mono22k take 15
            // blocks, 45060 bytes, so the last 960 must be silence.
            std::vector<uint8_t> area(3004);
            // Setup added no SCF_LOOP, so the end of the data sets SCF_ENDED and ends the loop.
            while (!(ch.flags & SCF_ENDED)) {
                control->Decode(&ch, area.data(), uint32_t(area.size()));
                got.insert(got.end(), area.begin(), area.end());
            }
            ASSERT_GE(got.size(), pcm.size());
            EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), got.begin())) << name << " from source " << int(s);
            EXPECT_EQ(std::count(got.begin() + long(pcm.size()), got.end(), 0), long(got.size() - pcm.size()));
            EXPECT_EQ(ch.left, 0u);
        }
    }
}

TEST_F(OggStreamTest, DecodeAtTheEndOfTheData) {
    const std::vector<uint8_t>& pcm = files_->pcm["short"];  // 2000 bytes
    ASSERT_EQ(pcm.size(), 2000u);
    {
        // An exact multiple of the area: ended in the call that reads the
        // last byte; a loop restarts in the next call, with no silence.
        auto control = Open("short");
        STREAMCHANNEL ch;
        Setup(control.get(), ch, SCF_LOOP);
        std::vector<uint8_t> area(1000);
        control->Decode(&ch, area.data(), 1000);
        EXPECT_FALSE(ch.flags & SCF_ENDED);
        control->Decode(&ch, area.data(), 1000);
        EXPECT_TRUE(ch.flags & SCF_ENDED);
        EXPECT_TRUE(std::equal(area.begin(), area.end(), pcm.begin() + 1000));
        // Although the flag is set, a looping channel goes on: this call clears it and reads from
        // the start, which leaves 2000 - 1000 bytes.
        control->Decode(&ch, area.data(), 1000);
        EXPECT_FALSE(ch.flags & SCF_ENDED);
        EXPECT_TRUE(std::equal(area.begin(), area.end(), pcm.begin()));
        EXPECT_EQ(ch.left, 1000u);
    }
    {
        // Without a loop the rest of the area is silence; an ended stream
        // writes nothing.
        auto control = Open("short");
        STREAMCHANNEL ch;
        Setup(control.get(), ch);
        // 0x55 is not a silence value, so bytes that were not written stay recognisable.
        std::vector<uint8_t> area(3000, 0x55);
        control->Decode(&ch, area.data(), 3000);
        EXPECT_TRUE(ch.flags & SCF_ENDED);
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), area.begin()));
        EXPECT_EQ(std::count(area.begin() + 2000, area.end(), 0), 1000);
        std::fill(area.begin(), area.end(), 0x55);
        control->Decode(&ch, area.data(), 3000);
        EXPECT_EQ(std::count(area.begin(), area.end(), 0x55), 3000);
    }
    {
        // A loop that ends inside the area goes on from its start, as often
        // as the area needs.
        auto control = Open("short");
        STREAMCHANNEL ch;
        Setup(control.get(), ch, SCF_LOOP);
        std::vector<uint8_t> area(7100);
        // 7100 is three passes of 2000 and 1100 bytes of a fourth, so 900 are left. The area does
        // not stop on the end of a pass, so SCF_ENDED stays clear.
        control->Decode(&ch, area.data(), 7100);
        for (size_t i = 0; i < area.size(); ++i) ASSERT_EQ(area[i], pcm[i % 2000]) << i;
        EXPECT_FALSE(ch.flags & SCF_ENDED);
        EXPECT_EQ(ch.left, 900u);
    }
    {
        // 8-bit silence is 0x80 (the channel's format decides).
        auto control = Open("short");
        STREAMCHANNEL ch;
        Setup(control.get(), ch);
        // Changed after Setup, so that only the fill value depends on it; the decoded data is
        // still 2000 bytes.
        ch.format.wBitsPerSample = 8;
        std::vector<uint8_t> area(2500);
        control->Decode(&ch, area.data(), 2500);
        EXPECT_EQ(std::count(area.begin() + 2000, area.end(), 0x80), 500);
    }
}

TEST_F(OggStreamTest, ADecoderThatOnlyFailsGivesSilenceInsteadOfHanging) {
    auto control = Open("stereo");
    STREAMCHANNEL ch;
        Setup(control.get(), ch, SCF_LOOP);
    // Closed only after Setup, so the channel keeps the 40000 bytes it has to count down.
    control->Close();  // from now on every ov_read is an error
    std::vector<uint8_t> area(50000, 0x55);
    control->Decode(&ch, area.data(), uint32_t(area.size()));
    EXPECT_EQ(std::count(area.begin(), area.end(), 0), long(area.size()));
    // The first 40000 bytes use up one pass and the other 10000 come off the next, which leaves
    // 30000. Without that count a looping channel would have no end to reach.
    EXPECT_EQ(ch.left, 2 * 40000u - 50000u) << "still counted, and looped once";
}

TEST_F(OggStreamTest, SetupChannelUsesTheSourceRateAndTheStreamSize) {
    auto control = Open("stereo");
    STREAMCHANNEL ch;
    // The channel gets a scaled rate, while the sizes below follow the source's 176400 bytes per
    // second: half of it for a block, four times it for the buffer.
    ch.format = ScaleFormatRate(*control->GetFormat(), 2048);
    // Flags left over from earlier playback, which SetupChannel has to clear.
    ch.flags = SCF_PLAYING | SCF_ENDED;
    EXPECT_EQ(control->SetupChannel(&ch), 1);
    EXPECT_EQ(ch.flags, 0u);
    EXPECT_EQ(ch.total, 40000u);
    EXPECT_EQ(ch.left, 40000u);
    EXPECT_EQ(ch.block, 88200u);  // g_StreamSize 4: half a second at 44100
    EXPECT_EQ(ch.bufferSize, 705600u);
}


TEST_F(OggStreamTest, ReadersPositionLikeAFile) {
    const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> v(1000);
        // Neighbouring bytes differ, so a read from a position that is off by one fails the
        // comparison.
        for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 7);
        return v;
    }();
    files_->folder.Write("bytes.bin", bytes);
    ComPtr<IArchive> dir(OpenDirArchive(files_->folder.U16("")));
    std::string error;
    auto saf = safpack::BuildSafArchive(safpack::Folder(u"", {safpack::File(u"bytes.bin", bytes)}), {}, &error);
    files_->folder.Write("bytes.saf", *saf);
    ComPtr<IArchive> archive(OpenSafArchive(files_->folder.U16("bytes.saf")));

    struct Step {
        int64_t offset;
        int origin;
        int64_t result;  // -1: refused, the position kept
    };
    // The steps build on each other: 990 and 5 more give 995, and the step of -1 from the current
    // position is refused because the one before it went to 0. The last step leaves 123, where the
    // first read starts.
    const Step steps[] = {
        {0, 2, 1000},     // to the end, as vorbisfile does to find the length
        {-10, 2, 990},    // the size plus the offset
        {5, 1, 995},
        {-1000, 2, 0},
        {-1, 0, -1},      // before the start
        {-1, 1, -1},
        {0, 3, -1},       // no such origin
        {123, 0, 123},
    };
    const std::pair<const char*, ComPtr<IStreamReader>> readers[] = {
        {"file", ComPtr<IStreamReader>(CreateStreamFileReader())},
        {"saf member", ComPtr<IStreamReader>(CreateStreamArchiveReader(archive.get()))},
        {"folder member", ComPtr<IStreamReader>(CreateStreamArchiveReader(dir.get()))},
    };
    for (const auto& [what, reader] : readers) {
        SCOPED_TRACE(what);
        EXPECT_EQ(reader->Read(nullptr, 10), 0u) << "closed";
        // what is made a std::string because == on two char pointers would compare addresses.
        ASSERT_EQ(reader->Open(std::string(what) == "file" ? files_->folder.U16("bytes.bin") : u"bytes.bin"), 1);
        EXPECT_EQ(reader->GetSize(), 1000u);
        int64_t at = 0;
        for (const Step& s : steps) {
            int64_t r = reader->Seek(s.offset, s.origin);
            EXPECT_EQ(r, s.result) << s.offset << " " << s.origin;
            // A refused seek leaves at as it was, and Tell has to agree.
            if (r >= 0) at = r;
            EXPECT_EQ(reader->Tell(), at);
        }
        uint8_t buffer[2000];
        EXPECT_EQ(reader->Read(buffer, 10), 10u);
        EXPECT_EQ(std::memcmp(buffer, bytes.data() + 123, 10), 0);
        EXPECT_EQ(reader->Seek(-3, 2), 997);
        EXPECT_EQ(reader->Read(buffer, 2000), 3u) << "what is left";
        EXPECT_EQ(std::memcmp(buffer, bytes.data() + 997, 3), 0);
        EXPECT_EQ(reader->Tell(), 1000);
        EXPECT_EQ(reader->Read(buffer, 10), 0u) << "past the end";
        EXPECT_EQ(reader->Seek(0, 2), 1000);
        EXPECT_EQ(reader->Read(buffer, 10), 0u);
        // Having reached the end does not stick: after a seek back the whole content can be read
        // again.
        EXPECT_EQ(reader->Seek(0, 0), 0);
        EXPECT_EQ(reader->Read(buffer, 2000), 1000u);
        EXPECT_EQ(reader->Close(), 1);
        EXPECT_EQ(reader->GetSize(), 0u);
    }
    // Without an archive there is nothing to read from, so no reader is made.
    EXPECT_EQ(CreateStreamArchiveReader(nullptr), nullptr);
}

}  // namespace
}  // namespace nesu::test
