// The vector row loops of the fast kernels, written once over a vector type
// V and compiled once per instruction set: fast_rows_sse2.cpp and
// fast_rows_avx2.cpp define V and include this file inside an anonymous
// namespace, so that nothing compiled for one instruction set is shared with
// code that runs on another.
//
// A pixel unpacks to four 16-bit words blue, green, red, transparency. Each
// formula computes all four words; the transparency byte is then taken from
// the group rule, worked out on the packed bytes. Every product and sum stays
// below 65536, so 16-bit lanes hold them exactly; floor(x / 255) is
// (x x 0x8081) >> 23, exact for every 16-bit x.

using R = V::R;
using Q = V::Q;

// Rows narrower than a vector are moved in quads, 128-bit vectors of four
// pixels; an 8-pixel vector holds two (V::FromQuads, LowQuad, HighQuad).
struct Quad {
    // One, two or three pixels at the low end of a quad, the rest zero.
    static Q Load1(const uint8_t* p) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    }
    static Q Load2(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
    static Q Load3(const uint8_t* p) { return _mm_unpacklo_epi64(Load2(p), Load1(p + 8)); }
    static Q Load4(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store1(uint8_t* p, Q v) {
        const int32_t x = _mm_cvtsi128_si32(v);
        std::memcpy(p, &x, 4);
    }
    static void Store2(uint8_t* p, Q v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
    static void Store3(uint8_t* p, Q v) {
        Store2(p, v);
        Store1(p + 8, _mm_srli_si128(v, 8));
    }
    static void Store4(uint8_t* p, Q v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // The quad moved down by N pixels.
    template <int N>
    static Q Drop(Q v) {
        return _mm_srli_si128(v, 4 * N);
    }
    // Rows of N = 1 to 3 pixels, as many as fill a quad: four rows of one
    // pixel, two of two, one of three.
    template <int N>
    static constexpr int kRows = N == 1 ? 4 : N == 2 ? 2 : 1;
    template <int N>
    static Q Gather(const uint8_t* p, ptrdiff_t pitch) {
        if constexpr (N == 1)
            return _mm_unpacklo_epi64(_mm_unpacklo_epi32(Load1(p), Load1(p + pitch)),
                                      _mm_unpacklo_epi32(Load1(p + 2 * pitch), Load1(p + 3 * pitch)));
        else if constexpr (N == 2)
            return _mm_unpacklo_epi64(Load2(p), Load2(p + pitch));
        else
            return Load3(p);
    }
    template <int N>
    static void Scatter(uint8_t* p, ptrdiff_t pitch, Q v) {
        if constexpr (N == 1) {
            Store1(p, v);
            Store1(p + pitch, Drop<1>(v));
            Store1(p + 2 * pitch, Drop<2>(v));
            Store1(p + 3 * pitch, Drop<3>(v));
        } else if constexpr (N == 2) {
            Store2(p, v);
            Store2(p + pitch, Drop<2>(v));
        } else {
            Store3(p, v);
        }
    }
    // One row of N pixels.
    template <int N>
    static Q LoadRow(const uint8_t* p) {
        if constexpr (N == 1) return Load1(p);
        if constexpr (N == 2) return Load2(p);
        if constexpr (N == 3) return Load3(p);
        return Load4(p);
    }
    template <int N>
    static void StoreRow(uint8_t* p, Q v) {
        if constexpr (N == 1) Store1(p, v);
        if constexpr (N == 2) Store2(p, v);
        if constexpr (N == 3) Store3(p, v);
        if constexpr (N == 4) Store4(p, v);
    }
};

// The transparency word of each pixel copied into all four of its words.
inline R BroadcastT(R v) { return V::ShuffleT(v); }
inline R Div255(R x) { return V::Shr16<7>(V::MulHi16(x, V::Set16(0x8081))); }
inline R Shr8(R x) { return V::Shr16<8>(x); }
// The MMX weight w(t): 0 for 0, t + 1 above, that is t + min(t, 1).
inline R Weight(R t) { return V::Add16(t, V::Min16(t, V::Set16(1))); }

// --- formulas of the plain table ------------------------------------------

struct PlainCopyAlpha {  // M[a][s] + M[sT][d]
    R operator()(R s, R d) const {
        const R t = BroadcastT(s);
        const R a = V::Sub16(V::Set16(255), t);
        return V::Add16(Div255(V::Mul16(s, a)), Div255(V::Mul16(d, t)));
    }
};
struct PlainBrightLow {  // S[L][s]
    R level;
    R operator()(R s, R) const { return Shr8(V::Mul16(s, level)); }
};
struct PlainBrightHigh {  // S[512 - L][s] + S[L - 256][255]
    R down, white;
    R operator()(R s, R) const { return V::Add16(Shr8(V::Mul16(s, down)), white); }
};
struct PlainConstLow {  // S[L][s] + S[256 - L][d]
    R level, rest;
    R operator()(R s, R d) const { return V::Add16(Shr8(V::Mul16(s, level)), Shr8(V::Mul16(d, rest))); }
};
struct PlainConstAlphaLow {  // k = S[L][a]; M[k][s] + M[255 - k][d]
    R level;
    R operator()(R s, R d) const {
        const R a = V::Sub16(V::Set16(255), BroadcastT(s));
        const R k = Shr8(V::Mul16(a, level));
        return V::Add16(Div255(V::Mul16(s, k)), Div255(V::Mul16(d, V::Sub16(V::Set16(255), k))));
    }
};
struct PlainConstAlphaHigh {  // M[a][F(s)] + M[sT][d]
    R down, white;
    R operator()(R s, R d) const {
        const R t = BroadcastT(s);
        const R a = V::Sub16(V::Set16(255), t);
        const R f = V::Add16(Shr8(V::Mul16(s, down)), white);
        return V::Add16(Div255(V::Mul16(f, a)), Div255(V::Mul16(d, t)));
    }
};

// --- formulas of the MMX table --------------------------------------------

struct MmxCopyAlpha {  // (s W(sT) + d w(sT)) >> 8
    R operator()(R s, R d) const {
        const R w = Weight(BroadcastT(s));
        return Shr8(V::Add16(V::Mul16(s, V::Sub16(V::Set16(256), w)), V::Mul16(d, w)));
    }
};
struct MmxBrightHigh {  // (s (512 - L) + 255 (L - 256)) >> 8
    R down, white;
    R operator()(R s, R) const { return Shr8(V::Add16(V::Mul16(s, down), white)); }
};
struct MmxConstLow {  // (s L + d (256 - L)) >> 8
    R level, rest;
    R operator()(R s, R d) const { return Shr8(V::Add16(V::Mul16(s, level), V::Mul16(d, rest))); }
};
struct MmxConstAlphaLow {  // k = S[L][a]; (s w(k) + d W(k)) >> 8
    R level;
    R operator()(R s, R d) const {
        const R a = V::Sub16(V::Set16(255), BroadcastT(s));
        const R w = Weight(Shr8(V::Mul16(a, level)));
        return Shr8(V::Add16(V::Mul16(s, w), V::Mul16(d, V::Sub16(V::Set16(256), w))));
    }
};
struct MmxConstAlphaHigh {  // t = fade; (t W(sT) + d w(sT)) >> 8
    R down, white;
    R operator()(R s, R d) const {
        const R w = Weight(BroadcastT(s));
        const R f = Shr8(V::Add16(V::Mul16(s, down), white));
        return Shr8(V::Add16(V::Mul16(f, V::Sub16(V::Set16(256), w)), V::Mul16(d, w)));
    }
};

// --- row loops -------------------------------------------------------------

template <int Group>
R GroupTransparency(R s, R d) {
    if constexpr (Group == 0) return s;
    if constexpr (Group == 1) return V::SubsU8(s, V::Xor(d, V::Ones()));  // max(0, sT + dT - 255)
    if constexpr (Group == 2) return V::Xor(V::SubsU8(s, d), V::Ones());  // 255 - max(0, sT - dT)
    return d;
}

// The colour bytes of `colour` with the group's transparency byte.
template <int Group>
R WithTransparency(R colour, R s, R d) {
    const R tmask = V::Set32(0xFF000000u);
    return V::Or(V::AndNot(tmask, colour), V::And(tmask, GroupTransparency<Group>(s, d)));
}

// One vector of target pixels from source and target: the source's colour
// bytes after the AND with the colour.
template <int Group>
struct CopyPixels {
    R color;
    R operator()(R s, R d) const { return WithTransparency<Group>(V::And(s, color), s, d); }
};

// The colour formula `f` on the unpacked words.
template <int Group, bool Color, class F>
struct BlendPixels {
    R color;
    F f;
    R operator()(R s, R d) const {
        const R c = Color ? V::And(s, color) : s;
        return WithTransparency<Group>(V::Pack(f(V::Lo(c), V::Lo(d)), f(V::Hi(c), V::Hi(d))), s, d);
    }
};

constexpr int kVector = V::kPixels;

// Rows at least one vector wide: whole vectors, then the vector that ends
// at the last pixel, read before the row is written.
template <class P>
void WideRows(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height,
              const P& pixels) {
    const int whole = width - width % kVector;
    const int last = 4 * (width - kVector);
    for (int y = 0; y < height; ++y, dst += dst_pitch, src += src_pitch) {
        if (whole == width) {
            for (int x = 0; x < 4 * whole; x += 4 * kVector)
                V::Store(dst + x, pixels(V::Load(src + x), V::Load(dst + x)));
        } else {
            const R s = V::Load(src + last);
            const R d = V::Load(dst + last);
            for (int x = 0; x < 4 * whole; x += 4 * kVector)
                V::Store(dst + x, pixels(V::Load(src + x), V::Load(dst + x)));
            V::Store(dst + last, pixels(s, d));
        }
    }
}

// Rows of N = 1 to 3 pixels, gathered into the quads of a vector: with
// 4-pixel vectors four rows of one pixel, two of two or one of three to a
// vector, twice as many with 8-pixel ones. The rows left over go as many to
// a vector as fill one quad, then one by one.
template <int N, class P>
void NarrowRows(uint8_t* dst, const uint8_t* src, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height,
                const P& pixels) {
    constexpr int kQuadRows = Quad::kRows<N>;
    constexpr int kRows = kQuadRows * V::kQuads;
    int y = 0;
    for (; y + kRows <= height; y += kRows, dst += kRows * dst_pitch, src += kRows * src_pitch) {
        R s, d;
        if constexpr (V::kQuads == 2) {
            const ptrdiff_t ds = kQuadRows * dst_pitch, ss = kQuadRows * src_pitch;
            s = V::FromQuads(Quad::Gather<N>(src, src_pitch), Quad::Gather<N>(src + ss, src_pitch));
            d = V::FromQuads(Quad::Gather<N>(dst, dst_pitch), Quad::Gather<N>(dst + ds, dst_pitch));
            const R r = pixels(s, d);
            Quad::Scatter<N>(dst, dst_pitch, V::LowQuad(r));
            Quad::Scatter<N>(dst + ds, dst_pitch, V::HighQuad(r));
        } else {
            s = V::FromQuads(Quad::Gather<N>(src, src_pitch), Q{});
            d = V::FromQuads(Quad::Gather<N>(dst, dst_pitch), Q{});
            Quad::Scatter<N>(dst, dst_pitch, V::LowQuad(pixels(s, d)));
        }
    }
    if constexpr (V::kQuads == 2) {
        if (y + kQuadRows <= height) {
            const R s = V::FromQuads(Quad::Gather<N>(src, src_pitch), Q{});
            const R d = V::FromQuads(Quad::Gather<N>(dst, dst_pitch), Q{});
            Quad::Scatter<N>(dst, dst_pitch, V::LowQuad(pixels(s, d)));
            y += kQuadRows;
            dst += kQuadRows * dst_pitch;
            src += kQuadRows * src_pitch;
        }
    }
    for (; y < height; ++y, dst += dst_pitch, src += src_pitch) {
        const R s = V::FromQuads(Quad::LoadRow<N>(src), Q{});
        const R d = V::FromQuads(Quad::LoadRow<N>(dst), Q{});
        Quad::StoreRow<N>(dst, V::LowQuad(pixels(s, d)));
    }
}

// Rows of 4 to 7 pixels in one 8-pixel vector: the row's first four pixels
// and its last four.
template <class P>
void HalvesRows(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height,
                const P& pixels) {
    const int last = 4 * (width - 4);
    for (int y = 0; y < height; ++y, dst += dst_pitch, src += src_pitch) {
        const R s = V::FromQuads(Quad::Load4(src), Quad::Load4(src + last));
        const R d = V::FromQuads(Quad::Load4(dst), Quad::Load4(dst + last));
        const R r = pixels(s, d);
        Quad::Store4(dst, V::LowQuad(r));
        Quad::Store4(dst + last, V::HighQuad(r));
    }
}

// Rows of any width.
template <class P>
void Rows(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height,
          const P& pixels) {
    if (width >= kVector) {
        WideRows(dst, src, width, dst_pitch, src_pitch, height, pixels);
    } else if (width >= 4) {
        if constexpr (kVector == 8) HalvesRows(dst, src, width, dst_pitch, src_pitch, height, pixels);
    } else if (width == 1) {
        NarrowRows<1>(dst, src, dst_pitch, src_pitch, height, pixels);
    } else if (width == 2) {
        NarrowRows<2>(dst, src, dst_pitch, src_pitch, height, pixels);
    } else {
        NarrowRows<3>(dst, src, dst_pitch, src_pitch, height, pixels);
    }
}

// Rows longer than this many bytes are moved by memcpy.
constexpr size_t kMoveByVectors = 512;

// Whole pixels moved unchanged.
void Move(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height,
          const FastRowArgs&) {
    const auto bytes = 4 * static_cast<size_t>(width);
    if (bytes > kMoveByVectors) {
        for (int y = 0; y < height; ++y, dst += dst_pitch, src += src_pitch) std::memcpy(dst, src, bytes);
    } else if (width >= kVector) {
        const int whole = width - width % kVector;
        const int last = 4 * (width - kVector);
        for (int y = 0; y < height; ++y, dst += dst_pitch, src += src_pitch) {
            const R tail = V::Load(src + last);
            for (int x = 0; x < 4 * whole; x += 4 * kVector) V::Store(dst + x, V::Load(src + x));
            V::Store(dst + last, tail);
        }
    } else if (width >= 4) {  // 8-pixel vectors: the first and the last four pixels
        const int last = 4 * (width - 4);
        for (int y = 0; y < height; ++y, dst += dst_pitch, src += src_pitch) {
            const Q tail = Quad::Load4(src + last);
            Quad::Store4(dst, Quad::Load4(src));
            Quad::Store4(dst + last, tail);
        }
    } else {
        for (int y = 0; y < height; ++y, dst += dst_pitch, src += src_pitch) {
            if (width == 1) Quad::Store1(dst, Quad::Load1(src));
            if (width == 2) Quad::Store2(dst, Quad::Load2(src));
            if (width == 3) Quad::Store3(dst, Quad::Load3(src));
        }
    }
}

// One entry of the row table: table 0 plain, 1 MMX.
template <int Table, int Formula, int Group>
void Entry(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height,
           const FastRowArgs& args) {
    const int L = args.level;
    const R level = V::Set16(L <= 256 ? L : 0);
    const R rest = V::Set16(L <= 256 ? 256 - L : 0);
    const R down = V::Set16(L > 256 ? 512 - L : 0);
    // The constant part of the fade: S[L - 256][255] for plain, 255 (L - 256) for MMX.
    const R white = V::Set16(L > 256 ? (Table == 0 ? 255 * (L - 256) / 256 : 255 * (L - 256)) : 0);
    const R color = V::Set32(args.color_mask);
    auto run = [&](const auto& f) {
        using F = std::decay_t<decltype(f)>;
        if (args.color_mask == 0xFFFFFFFFu)
            Rows(dst, src, width, dst_pitch, src_pitch, height, BlendPixels<Group, false, F>{color, f});
        else
            Rows(dst, src, width, dst_pitch, src_pitch, height, BlendPixels<Group, true, F>{color, f});
    };
    if constexpr (Formula == kFastCopy) {
        Rows(dst, src, width, dst_pitch, src_pitch, height, CopyPixels<Group>{color});
    } else if constexpr (Table == 0) {
        if constexpr (Formula == kFastCopyAlpha) run(PlainCopyAlpha{});
        if constexpr (Formula == kFastBright || Formula == kFastConst) {
            if (L > 256)
                run(PlainBrightHigh{down, white});
            else if (Formula == kFastBright)
                run(PlainBrightLow{level});
            else
                run(PlainConstLow{level, rest});
        }
        if constexpr (Formula == kFastConstAlpha) {
            if (L > 256)
                run(PlainConstAlphaHigh{down, white});
            else
                run(PlainConstAlphaLow{level});
        }
    } else {
        if constexpr (Formula == kFastCopyAlpha) run(MmxCopyAlpha{});
        if constexpr (Formula == kFastBright || Formula == kFastConst) {
            if (L > 256)
                run(MmxBrightHigh{down, white});
            else if (Formula == kFastBright)
                run(PlainBrightLow{level});  // (s L) >> 8 in both tables
            else
                run(MmxConstLow{level, rest});
        }
        if constexpr (Formula == kFastConstAlpha) {
            if (L > 256)
                run(MmxConstAlphaHigh{down, white});
            else
                run(MmxConstAlphaLow{level});
        }
    }
}

template <int Table, int Formula>
void FillFormula(FastRowTable& t) {
    t.rows[Table][Formula][0] = Entry<Table, Formula, 0>;
    t.rows[Table][Formula][1] = Entry<Table, Formula, 1>;
    t.rows[Table][Formula][2] = Entry<Table, Formula, 2>;
    t.rows[Table][Formula][3] = Entry<Table, Formula, 3>;
}

template <int Table>
void FillTable(FastRowTable& t) {
    FillFormula<Table, kFastCopy>(t);
    FillFormula<Table, kFastCopyAlpha>(t);
    FillFormula<Table, kFastBright>(t);
    FillFormula<Table, kFastConst>(t);
    FillFormula<Table, kFastConstAlpha>(t);
}

FastRowTable MakeRowTable() {
    FastRowTable t{};
    FillTable<0>(t);
    FillTable<1>(t);
    t.move = Move;
    return t;
}
