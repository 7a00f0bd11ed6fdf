// The blit kernels: each table against its own formulas, case by case, and
// every vector fast path against its table's formula loop on random pixels.
#include "dxdraw/dxsurface/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "dxdraw/dxsurface/kernel_tables.h"

namespace nesu::DxDraw {
namespace {

// Spot values chosen so that truncation, index order and table ends all show. The kernels take
// their rounding from these tables, so a changed entry shifts colours in the kernels that read it.
TEST(KernelTablesTest, LookupTablesHoldTheirFormulas) {
    EXPECT_EQ(kBlitTables.mul[128][255], 128);
    EXPECT_EQ(kBlitTables.mul[254][255], 254);
    // The division by 255 drops the fraction: 100 * 50 / 255 is 19.6 and gives 19.
    EXPECT_EQ(kBlitTables.mul[100][50], 19);
    // The scale factor runs from 0 to 256 inclusive and divides by 256, so 256 leaves a byte
    // unchanged. Smaller factors truncate: 77 * 200 / 256 is 60.2 and gives 60.
    EXPECT_EQ(kBlitTables.scale[256][255], 255);
    EXPECT_EQ(kBlitTables.scale[77][200], 60);
    EXPECT_EQ(kBlitTables.scale[179][100], 69);
    // A weight is its index plus one, except that 0 stays 0. That lets 255 reach 256, so a shift
    // right by 8 returns a fully weighted byte exactly, while a zero weight still contributes
    // nothing. The inverse weight is 256 minus the weight, so a pair sums to 256.
    EXPECT_EQ(kBlitTables.weight[0], 0);
    EXPECT_EQ(kBlitTables.weight[1], 2);
    EXPECT_EQ(kBlitTables.weight[255], 256);
    EXPECT_EQ(kBlitTables.inverse_weight[0], 256);
    // The opacities add up, which in transparency terms is the sum less 255, floored at 0: 128 +
    // 128 - 255 = 1.
    EXPECT_EQ(kBlitTables.group1[128][128], 1);
    // The first index is the target's transparency and the second the source's: 255 - (200 - 50) =
    // 105. Swapped indices would give 255, so this entry also fixes the order.
    EXPECT_EQ(kBlitTables.group2[50][200], 105);
    // Indexed by mask byte plus level, which spans 0 to 255 + 512 = 767. The entry is that sum
    // less 256, limited to a byte: 300 gives 44, and 767 gives 511 before the limit and 255 after
    // it.
    EXPECT_EQ(kBlitTables.clamp[0], 0);
    EXPECT_EQ(kBlitTables.clamp[300], 44);
    EXPECT_EQ(kBlitTables.clamp[767], 255);
}

// Twenty-nine is seven ops with a kernel for each of the four groups, plus the one shared kernel
// of op 11. The fast and reference tables must have the same gaps, since the tests below look up
// one index in both.
TEST(KernelTablesTest, BothTablesFillTheSameTwentyNineKernels) {
    for (const BltKernelTable* t :
         {&PlainKernelTable(), &MmxKernelTable(), &PlainReferenceTable(), &MmxReferenceTable()}) {
        // An index is group * 16 + op, so the low four bits alone decide whether the entry is
        // filled. Unfilled entries are null and must not be called.
        for (int index = 0; index < 64; ++index) EXPECT_EQ(t->entry[index] != nullptr, IsFilledOp(index & 15)) << index;
        // Op 11 is one kernel for all four groups.
        EXPECT_EQ(t->entry[11], t->entry[27]);
        EXPECT_EQ(t->entry[11], t->entry[59]);
        // The other ops need separate kernels per group, because the group decides how the
        // target's transparency byte is computed. Op 11 leaves that byte alone, so its groups have
        // nothing to tell apart.
        EXPECT_NE(t->entry[0], t->entry[16]);
    }
}

// Picks the pair of tables a case runs on, formula loop and fast version alike, and with it the
// row widths.
enum Table { kPlain, kMmx };

// One pixel's inputs and the exact result. A case names a single table because the two round
// differently, so a shared formula usually needs one entry per table.
struct KernelCase {
    const char* name;
    Table table;
    // The low byte is the table index: 11 + 48 is op 11 in group 3. In 0x10002 the low byte
    // selects op 2 of group 0 and bit 16 is BLT_ALPHA.
    uint32_t flags;  // kernel index and flags
    int level;
    uint32_t color;     // as Blt hands it on: all ones unless BLT_COLOR
    uint32_t src, dst;  // 0xTTRRGGBB
    // Matters to op 5, the mask transition; the other ops here leave it at 0.
    uint8_t mask;
    uint32_t expect;
};

// As an AND mask this leaves the source pixel whole, its transparency byte included.
constexpr uint32_t kAll = 0xFFFFFFFFu;

// The plain table truncates each product before adding, while the MMX table sums first and shifts
// once. Op 2 at level 77 with bytes 200 over 100: plain gives 60 + 69 = 129 (0x81), MMX gives
// (15400 + 17900) >> 8 = 130 (0x82). Op 4 at level 128 with 1 from 10: plain subtracts 128 / 256 =
// 0 and keeps 10, MMX gives (2560 - 128) >> 8 = 9. Expected values must therefore not be copied
// from one table's entry to the other's.
const KernelCase kCases[] = {
    // Constant opacity, where the tables round differently.
    {"op 2 level 77, plain", kPlain, 2, 77, kAll, 0x00C8C8C8, 0x00646464, 0, 0x00818181},
    {"op 2 level 77, MMX", kMmx, 2, 77, kAll, 0x00C8C8C8, 0x00646464, 0, 0x00828282},
    {"op 2 level 128, plain", kPlain, 2, 128, kAll, 0x00FFFFFF, 0, 0, 0x007F7F7F},
    {"op 2 level 128, MMX", kMmx, 2, 128, kAll, 0x00FFFFFF, 0, 0, 0x007F7F7F},
    {"op 2 level below 0 keeps the target", kPlain, 2, -5, kAll, 0x00C8C8C8, 0x00646464, 0, 0x00646464},
    {"op 2 alpha level 128, plain", kPlain, 0x10002, 128, kAll, 0x00C8C8C8, 0x00646464, 0, 0x00959595},
    {"op 2 alpha level 128, MMX", kMmx, 0x10002, 128, kAll, 0x00C8C8C8, 0x00646464, 0, 0x00969696},
    {"op 2 alpha level 384, plain", kPlain, 0x10002, 384, kAll, 0x00212121, 0, 0, 0x008F8F8F},
    {"op 2 alpha level 384, MMX", kMmx, 0x10002, 384, kAll, 0x00212121, 0, 0, 0x00909090},
    // Brightness: black, the source, white.
    {"op 1 level 0, plain", kPlain, 1, 0, kAll, 0x00102030, 0x00405060, 0, 0},
    {"op 1 level 0, MMX", kMmx, 1, 0, kAll, 0x00102030, 0x00405060, 0, 0},
    {"op 1 level 256, plain", kPlain, 1, 256, kAll, 0x00102030, 0x00405060, 0, 0x00102030},
    {"op 1 level 256, MMX", kMmx, 1, 256, kAll, 0x00102030, 0x00405060, 0, 0x00102030},
    {"op 1 level 512, plain", kPlain, 1, 512, kAll, 0x00102030, 0x00405060, 0, 0x00FFFFFF},
    {"op 1 level 512, MMX", kMmx, 1, 512, kAll, 0x00102030, 0x00405060, 0, 0x00FFFFFF},
    {"op 1 level 600 counts as 512", kPlain, 1, 600, kAll, 0x00102030, 0x00405060, 0, 0x00FFFFFF},
    {"op 1 level 384, plain", kPlain, 1, 384, kAll, 0x00212121, 0, 0, 0x008F8F8F},
    {"op 1 level 384, MMX", kMmx, 1, 384, kAll, 0x00212121, 0, 0, 0x00909090},
    {"op 1 alpha, invisible source, plain", kPlain, 0x10001, 256, kAll, 0xFF102030, 0x00405060, 0, 0xFF405060},
    // Add saturates, subtract floors.
    {"op 3 level 256, plain", kPlain, 3, 256, kAll, 0x00646464, 0x00C8C8C8, 0, 0x00FFFFFF},
    {"op 3 level 256, MMX", kMmx, 3, 256, kAll, 0x00646464, 0x00C8C8C8, 0, 0x00FFFFFF},
    {"op 3 level 300 counts as 256", kMmx, 3, 300, kAll, 0x00646464, 0x00C8C8C8, 0, 0x00FFFFFF},
    {"op 3 alpha, MMX", kMmx, 0x10003, 256, kAll, 0x80FFFFFF, 0x00C8C8C8, 0, 0x80FFFFFF},
    {"op 4 level 256, plain", kPlain, 4, 256, kAll, 0x00646464, 0x00323232, 0, 0},
    {"op 4 level 256, MMX", kMmx, 4, 256, kAll, 0x00646464, 0x00323232, 0, 0},
    {"op 4 level 128, plain", kPlain, 4, 128, kAll, 0x00010101, 0x000A0A0A, 0, 0x000A0A0A},
    {"op 4 level 128, MMX floors", kMmx, 4, 128, kAll, 0x00010101, 0x000A0A0A, 0, 0x00090909},
    // Mask transition.
    {"op 5 level 0 keeps the target, plain", kPlain, 5, 0, kAll, 0x00FFFFFF, 0x00000000, 200, 0},
    {"op 5 level 0 keeps the target, MMX", kMmx, 5, 0, kAll, 0x00FFFFFF, 0x00000000, 200, 0},
    {"op 5 level 512 copies, plain", kPlain, 5, 512, kAll, 0x00C8C8C8, 0x00646464, 0, 0x00C8C8C8},
    {"op 5 level 512 copies, MMX", kMmx, 5, 512, kAll, 0x00C8C8C8, 0x00646464, 0, 0x00C8C8C8},
    {"op 5 alpha level 512, plain", kPlain, 0x10005, 512, kAll, 0x80C8C8C8, 0x00646464, 0, 0x80959595},
    {"op 5 alpha level 512, MMX", kMmx, 0x10005, 512, kAll, 0x80C8C8C8, 0x00646464, 0, 0x80969696},
    {"op 5 level 256 mask 128, plain", kPlain, 5, 256, kAll, 0x00FFFFFF, 0, 128, 0x00808080},
    {"op 5 level 256 mask 128, MMX", kMmx, 5, 256, kAll, 0x00FFFFFF, 0, 128, 0x00808080},
    // XOR.
    {"op 10, plain", kPlain, 10, 256, kAll, 0x000F0F0F, 0x00F0F0F0, 0, 0x00FFFFFF},
    {"op 10 alpha, MMX", kMmx, 0x1000A, 256, kAll, 0x800F0F0F, 0x00F0F0F0, 0, 0x80F7F7F7},
    // By target opacity; never writes the transparency byte.
    {"op 11 on an invisible target, plain", kPlain, 11, 256, kAll, 0x00102030, 0xFF405060, 0, 0xFF405060},
    {"op 11 on an invisible target, MMX", kMmx, 11, 256, kAll, 0x00102030, 0xFF405060, 0, 0xFF405060},
    {"op 11 on an opaque target, plain", kPlain, 11 + 48, 256, kAll, 0x80102030, 0x00405060, 0, 0x00102030},
    {"op 11 on an opaque target, MMX", kMmx, 11 + 16, 256, kAll, 0x80102030, 0x00405060, 0, 0x00102030},
    // Copy by per-pixel transparency: 0 the source, 255 the target.
    {"op 0 alpha opaque source, plain", kPlain, 0x10000, 0, kAll, 0x00102030, 0x00405060, 0, 0x00102030},
    {"op 0 alpha opaque source, MMX", kMmx, 0x10000, 0, kAll, 0x00102030, 0x00405060, 0, 0x00102030},
    {"op 0 alpha invisible source, plain", kPlain, 0x10000, 0, kAll, 0xFF102030, 0x00405060, 0, 0xFF405060},
    {"op 0 alpha invisible source, MMX", kMmx, 0x10000, 0, kAll, 0xFF102030, 0x00405060, 0, 0xFF405060},
    {"op 0 alpha transparency 1, plain", kPlain, 0x10000, 0, kAll, 0x01FFFFFF, 0, 0, 0x01FEFEFE},
    {"op 0 alpha transparency 1, MMX", kMmx, 0x10000, 0, kAll, 0x01FFFFFF, 0, 0, 0x01FDFDFD},
    // The transparency byte of each group.
    {"group 0 takes the source's", kPlain, 0, 0, kAll, 0x80102030, 0x80405060, 0, 0x80102030},
    {"group 1 adds opacities", kPlain, 16, 0, kAll, 0x80102030, 0x80405060, 0, 0x01102030},
    {"group 1 adds opacities, MMX", kMmx, 16, 0, kAll, 0x80102030, 0x80405060, 0, 0x01102030},
    {"group 2 subtracts opacities", kPlain, 32, 0, kAll, 0xC8102030, 0x32405060, 0, 0x69102030},
    {"group 2 subtracts opacities, MMX", kMmx, 32 + 2, 256, kAll, 0xC8102030, 0x32405060, 0, 0x69102030},
    {"group 3 keeps the target's", kPlain, 48, 0, kAll, 0xC8102030, 0x32405060, 0, 0x32102030},
    {"group 3 keeps the target's, MMX", kMmx, 48 + 0x10000, 0, kAll, 0x00102030, 0x32405060, 0, 0x32102030},
    // BLT_COLOR 0xFF0000 keeps the red byte only.
    {"colour copy, plain", kPlain, 0x40000, 0, 0xFFFF0000, 0x00102030, 0x00405060, 0, 0x00100000},
    {"colour copy, MMX", kMmx, 0x40000, 0, 0xFFFF0000, 0x00102030, 0x00405060, 0, 0x00100000},
    {"colour add, plain", kPlain, 0x40003, 256, 0xFFFF0000, 0x00102030, 0x00010101, 0, 0x00110101},
    {"colour opacity, MMX", kMmx, 0x40002, 256, 0xFFFF0000, 0x00102030, 0x00405060, 0, 0x00100000},
    {"colour brightness, plain", kPlain, 0x40001, 512, 0xFFFF0000, 0x00102030, 0x00405060, 0, 0x00FFFFFF},
    {"colour with alpha, plain", kPlain, 0x50000, 0, 0xFFFF0000, 0x00102030, 0x00405060, 0, 0x00100000},
    // The plain kernels read bits 16-23 as one byte; MMX tests bit 16 alone.
    {"flag byte 3 means no alpha, plain", kPlain, 0x30000, 0, kAll, 0xFF102030, 0x00405060, 0, 0xFF102030},
    {"flag byte 3 has alpha, MMX", kMmx, 0x30000, 0, kAll, 0xFF102030, 0x00405060, 0, 0xFF405060},
    {"flag byte 6 means no colour, plain", kPlain, 0x60000, 0, 0xFFFF0000, 0x00102030, 0x00405060, 0, 0x00102030},
    {"op 5 tests bit 16 alone, plain", kPlain, 0x30005, 512, kAll, 0x80C8C8C8, 0x00646464, 0, 0x80959595},
};

// Runs the case on a row of `width` equal pixels and checks every pixel.
void Check(const KernelCase& c, const BltKernelTable& table, int width) {
    // The switch bits above the low byte are dropped for the lookup; the kernel reads them itself
    // from the parameter block.
    const BltKernel kernel = table.entry[c.flags & 0xFF];
    ASSERT_NE(kernel, nullptr);
    // Each mask byte is widened to a full pixel, since the mask is read as a 32-bit picture with
    // its value in the lowest byte.
    std::vector<uint32_t> src(width, c.src), dst(width, c.dst), mask(width, c.mask);
    BLTPARAM p;
    p.flags = c.flags;
    p.level = static_cast<int16_t>(c.level);
    // Passed on even when the flags do not ask for colour. The case with flag byte 6 relies on
    // this: it hands over 0xFFFF0000 and still expects the whole source from the plain table.
    p.color = c.color;
    // With a height of 1 there is no next row to step to, so the three pitches can be 0.
    kernel(reinterpret_cast<uint8_t*>(dst.data()), reinterpret_cast<const uint8_t*>(src.data()),
           reinterpret_cast<const uint8_t*>(mask.data()), width, &p, 0, 0, 0, 1);
    // All pixels are equal, so vector body and leftover pixels must agree on one value; a
    // failure's position tells which of them went wrong.
    for (int x = 0; x < width; ++x) ASSERT_EQ(dst[x], c.expect) << std::hex << "pixel " << x << " got " << dst[x];
}

// The formula loop runs first for each case, so a failure there points at the formula or the
// expected value, and a failure in the later runs alone points at a fast path.
TEST(KernelFormulaTest, EachTableGivesItsOwnFormulas) {
    for (const KernelCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const bool mmx = c.table == kMmx;
        // The formula loops, and the fast table on a row long enough for
        // every vector width and with a pair or a single pixel left over.
        Check(c, mmx ? MmxReferenceTable() : PlainReferenceTable(), mmx ? 2 : 1);
        // No full 128-bit vector of four pixels fits in this row, so the handling of short rows is
        // tested by itself. MMX widths stay even because Blt gives that table the even part of a
        // row.
        Check(c, mmx ? MmxKernelTable() : PlainKernelTable(), mmx ? 2 : 1);
        Check(c, mmx ? MmxKernelTable() : PlainKernelTable(), mmx ? 18 : 19);
    }
}

// --- every fast kernel against its formula loop ------------------------------

struct Buffers {
    // Bytes rather than pixels, so that a row can begin at an offset that is not a multiple of
    // four.
    std::vector<uint8_t> src, dst, mask;
};

// The generator comes from the caller with a fixed seed, so a failing combination comes back on
// the next run.
Buffers RandomBuffers(std::mt19937& rng, size_t bytes) {
    Buffers b{std::vector<uint8_t>(bytes), std::vector<uint8_t>(bytes), std::vector<uint8_t>(bytes)};
    std::uniform_int_distribution<int> byte(0, 255);
    // Transparency bytes favour the ends, where the formulas have their edges.
    const uint8_t edges[] = {0, 0, 1, 254, 255, 255};
    for (size_t i = 0; i < bytes; ++i) {
        b.src[i] = static_cast<uint8_t>(byte(rng));
        b.dst[i] = static_cast<uint8_t>(byte(rng));
        b.mask[i] = static_cast<uint8_t>(byte(rng));
        // Every fourth byte is a source transparency byte, as long as rows start on a multiple of
        // four. About three in eight (96 of 256) are replaced by an edge value.
        if (i % 4 == 3 && byte(rng) < 96) b.src[i] = edges[byte(rng) % 6];
    }
    return b;
}

// The formula loop serves as the expected result, so this test shows agreement, not correctness;
// the cases above tie the loops to real numbers. It covers ops 0, 1 and 2 in all four groups.
TEST(FastKernelTest, VectorPathsMatchTheFormulaLoops) {
    std::mt19937 rng(20240611);
    // Both sides of 256, where brightening toward white begins, and values outside 0 to 512, which
    // the fast paths must limit just as the loops do.
    const int levels[] = {0, 1, 77, 128, 255, 256, 257, 300, 384, 511, 512, -3, 700};
    // The last two are flag bytes 3 and 6, which the plain and MMX kernels interpret differently;
    // each fast path has to follow its own table.
    const uint32_t flag_sets[] = {0, BLT_ALPHA, BLT_COLOR, BLT_ALPHA | BLT_COLOR, 0x30000, 0x60000};
    std::vector<BlitSimd> levels_simd = {BlitSimd::kNone, BlitSimd::kSse2, BlitSimd::kAvx2};
    const BlitSimd saved = GetBlitSimd();
    int runs = 0;
    for (BlitSimd simd : levels_simd) {
        // A level above the processor's best would be lowered when set, and would just repeat an
        // earlier pass.
        if (static_cast<int>(simd) > static_cast<int>(BestBlitSimd())) continue;
        SetBlitSimd(simd);
        for (int mmx = 0; mmx < 2; ++mmx) {
            const BltKernelTable& fast = mmx ? MmxKernelTable() : PlainKernelTable();
            const BltKernelTable& reference = mmx ? MmxReferenceTable() : PlainReferenceTable();
            for (int group = 0; group < 4; ++group) {
                for (int op : {0, 1, 2}) {
                    const int index = group * 16 + op;
                    for (uint32_t flags : flag_sets) {
                        // Widths up to 17 leave various remainders after vectors of four or eight
                        // pixels. The MMX table steps through even widths only.
                        for (int width = mmx ? 2 : 1; width <= 17; width += mmx ? 2 : 1) {
                            const int height = 1 + width % 3;
                            // Pitches: bottom-up, top-down with a gap, and one
                            // that is not a whole number of pixels.
                            const ptrdiff_t pitches[] = {-4 * width, 4 * width + 12, 4 * width + 3};
                            const ptrdiff_t pitch = pitches[(width + op) % 3];
                            // The rows plus 64 bytes, which leaves a margin of 32 at each end.
                            const size_t span = static_cast<size_t>(std::abs(pitch)) * height + 64;
                            Buffers b = RandomBuffers(rng, span);
                            Buffers expect = b;
                            // With a negative pitch the first row lies highest in memory and later
                            // rows go down. Width 4, op 2: pitch -16, height 2, span 96, start 96
                            // - 32 - 16 = 48, and the second row begins at 32, still clear of the
                            // margin.
                            const size_t start = pitch < 0 ? span - 32 - std::abs(pitch) : 32;
                            BLTPARAM p;
                            p.flags = flags | static_cast<uint32_t>(index);
                            p.level = static_cast<int16_t>(levels[rng() % std::size(levels)]);
                            // The top byte stays all ones so that masking colours cannot clear the
                            // source's transparency byte.
                            p.color = 0xFF000000u | (rng() & 0xFFFFFF);
                            // The MMX kernels get all ones when BLT_COLOR is off, as Blt hands it
                            // on. The plain ones keep the random colour and must ignore it unless
                            // their flag byte asks for it.
                            if (mmx && !(flags & BLT_COLOR)) p.color = 0xFFFFFFFFu;
                            // The mask pointer can be null because the formulas of ops 0 to 2 do
                            // not use a mask.
                            reference.entry[index](expect.dst.data() + start, expect.src.data() + start, nullptr, width,
                                                   &p, pitch, pitch, pitch, height);
                            fast.entry[index](b.dst.data() + start, b.src.data() + start, nullptr, width, &p, pitch,
                                              pitch, pitch, height);
                            // Compares the whole buffer, margins and gaps between rows included,
                            // so a vector store that runs past a row's end fails here too.
                            ASSERT_EQ(b.dst, expect.dst)
                                << "simd " << static_cast<int>(simd) << " mmx " << mmx << " index " << index
                                << " flags " << std::hex << flags << std::dec << " level " << p.level << " width "
                                << width << " pitch " << pitch;
                            ++runs;
                        }
                    }
                }
            }
        }
    }
    // The level is shared by the whole process, so later tests would otherwise run at the last one
    // set here.
    SetBlitSimd(saved);
    // Guards against the loops passing without having compared anything.
    EXPECT_GT(runs, 0);
}

TEST(FastKernelTest, SimdLevelCannotExceedTheProcessor) {
    const BlitSimd saved = GetBlitSimd();
    // Asks for the highest level whatever the processor has; the setter must lower the request, or
    // a kernel could execute instructions the processor lacks.
    SetBlitSimd(BlitSimd::kAvx2);
    EXPECT_LE(static_cast<int>(GetBlitSimd()), static_cast<int>(BestBlitSimd()));
    SetBlitSimd(saved);
#if defined(__x86_64__)
    // SSE2 is part of the x86-64 baseline, so detection must report at least that there.
    EXPECT_GE(static_cast<int>(BestBlitSimd()), static_cast<int>(BlitSimd::kSse2));
#endif
}

}  // namespace
}  // namespace nesu::DxDraw
