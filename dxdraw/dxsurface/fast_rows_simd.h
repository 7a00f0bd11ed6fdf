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

// Rows of N = 1 to 3 pixels in 4-pixel vectors (T is the 128-bit vector
// type): four rows of one pixel, two of two or one of three to a vector.
template <class T, int N, class P>
void NarrowRows(uint8_t* dst, const uint8_t* src, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height,
                const P& pixels) {
    constexpr int kRows = N == 1 ? 4 : N == 2 ? 2 : 1;
    auto gather = [](const uint8_t* p, ptrdiff_t pitch) {
        if constexpr (N == 1)
            return T::Join2(T::Join1(T::Load1(p), T::Load1(p + pitch)),
                            T::Join1(T::Load1(p + 2 * pitch), T::Load1(p + 3 * pitch)));
        else if constexpr (N == 2)
            return T::Join2(T::Load2(p), T::Load2(p + pitch));
        else
            return T::Load3(p);
    };
    int y = 0;
    for (; y + kRows <= height; y += kRows, dst += kRows * dst_pitch, src += kRows * src_pitch) {
        const typename T::R r = pixels(gather(src, src_pitch), gather(dst, dst_pitch));
        if constexpr (N == 1) {
            T::Store1(dst, r);
            T::Store1(dst + dst_pitch, T::template DropPixels<1>(r));
            T::Store1(dst + 2 * dst_pitch, T::template DropPixels<2>(r));
            T::Store1(dst + 3 * dst_pitch, T::template DropPixels<3>(r));
        } else if constexpr (N == 2) {
            T::Store2(dst, r);
            T::Store2(dst + dst_pitch, T::template DropPixels<2>(r));
        } else {
            T::Store3(dst, r);
        }
    }
    // The rows left over, one to a vector.
    for (; y < height; ++y, dst += dst_pitch, src += src_pitch) {
        if constexpr (N == 1) T::Store1(dst, pixels(T::Load1(src), T::Load1(dst)));
        if constexpr (N == 2) T::Store2(dst, pixels(T::Load2(src), T::Load2(dst)));
    }
}

// Rows of 4 to 7 pixels in one 8-pixel vector: the row's first four pixels
// and its last four (T is the 256-bit vector type).
template <class T, class P>
void HalvesRows(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height,
                const P& pixels) {
    const int last = 4 * (width - 4);
    for (int y = 0; y < height; ++y, dst += dst_pitch, src += src_pitch) {
        const typename T::R s = T::LoadHalves(src, src + last);
        const typename T::R d = T::LoadHalves(dst, dst + last);
        T::StoreHalves(dst, dst + last, pixels(s, d));
    }
}

// Rows of any width; with 8-pixel vectors only widths of 4 and more.
template <class P>
void Rows(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height,
          const P& pixels) {
    if (width >= kVector) {
        WideRows(dst, src, width, dst_pitch, src_pitch, height, pixels);
    } else if constexpr (kVector == 8) {
        HalvesRows<V>(dst, src, width, dst_pitch, src_pitch, height, pixels);
    } else {
        if (width == 1) NarrowRows<V, 1>(dst, src, dst_pitch, src_pitch, height, pixels);
        if (width == 2) NarrowRows<V, 2>(dst, src, dst_pitch, src_pitch, height, pixels);
        if (width == 3) NarrowRows<V, 3>(dst, src, dst_pitch, src_pitch, height, pixels);
    }
}

// Rows of 1 to 3 pixels moved unchanged (T is the 128-bit vector type).
template <class T>
void MoveNarrowRows(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch,
                    int height) {
    for (int y = 0; y < height; ++y, dst += dst_pitch, src += src_pitch) {
        if (width == 1) T::Store1(dst, T::Load1(src));
        if (width == 2) T::Store2(dst, T::Load2(src));
        if (width == 3) T::Store3(dst, T::Load3(src));
    }
}

// Rows longer than this many bytes are moved by memcpy.
constexpr size_t kMoveByVectors = 512;

// Whole pixels moved unchanged.
void Move(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height,
          const FastRowArgs& args) {
    if constexpr (kVector > 4) {
        if (width < kVector) {
            Sse2RowTable()->move(dst, src, width, dst_pitch, src_pitch, height, args);
            return;
        }
    }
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
    } else if constexpr (kVector == 4) {
        MoveNarrowRows<V>(dst, src, width, dst_pitch, src_pitch, height);
    }
}

// One entry of the row table: table 0 plain, 1 MMX.
template <int Table, int Formula, int Group>
void Entry(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height,
           const FastRowArgs& args) {
    if constexpr (kVector > 4) {
        if (width < 4) {  // rows of fewer than four pixels take the 4-pixel loops
            Sse2RowTable()->rows[Table][Formula][Group](dst, src, width, dst_pitch, src_pitch, height, args);
            return;
        }
    }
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
