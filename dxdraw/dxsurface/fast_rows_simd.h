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

// The columns after the last whole vector, all rows in one call.
inline void Tail(uint8_t* dst, const uint8_t* src, int from, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch,
                 int height, const FastRowArgs& args) {
    if (from < width)
        args.tail(dst + 4 * from, src + 4 * from, nullptr, width - from, args.param, dst_pitch, src_pitch, 0, height);
}

template <int Group>
void CopyRows(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height,
              const FastRowArgs& args) {
    const R color = V::Set32(args.color_mask);
    const R tmask = V::Set32(0xFF000000u);
    const int whole = width - width % V::kPixels;
    Tail(dst, src, whole, width, dst_pitch, src_pitch, height, args);
    for (int y = 0; y < height && whole > 0; ++y, dst += dst_pitch, src += src_pitch) {
        for (int x = 0; x < whole; x += V::kPixels) {
            const R s = V::Load(src + 4 * x);
            const R d = V::Load(dst + 4 * x);
            const R c = V::And(s, color);
            V::Store(dst + 4 * x, V::Or(V::AndNot(tmask, c), V::And(tmask, GroupTransparency<Group>(s, d))));
        }
    }
}

template <int Group, bool Color, class F>
void BlendRows(uint8_t* dst, const uint8_t* src, int width, ptrdiff_t dst_pitch, ptrdiff_t src_pitch, int height,
               const FastRowArgs& args, const F& f) {
    const R color = V::Set32(args.color_mask);
    const R tmask = V::Set32(0xFF000000u);
    const int whole = width - width % V::kPixels;
    Tail(dst, src, whole, width, dst_pitch, src_pitch, height, args);
    for (int y = 0; y < height && whole > 0; ++y, dst += dst_pitch, src += src_pitch) {
        for (int x = 0; x < whole; x += V::kPixels) {
            const R s = V::Load(src + 4 * x);
            const R d = V::Load(dst + 4 * x);
            const R c = Color ? V::And(s, color) : s;
            const R r = V::Pack(f(V::Lo(c), V::Lo(d)), f(V::Hi(c), V::Hi(d)));
            V::Store(dst + 4 * x, V::Or(V::AndNot(tmask, r), V::And(tmask, GroupTransparency<Group>(s, d))));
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
    auto run = [&](const auto& f) {
        if (args.color_mask == 0xFFFFFFFFu)
            BlendRows<Group, false>(dst, src, width, dst_pitch, src_pitch, height, args, f);
        else
            BlendRows<Group, true>(dst, src, width, dst_pitch, src_pitch, height, args, f);
    };
    if constexpr (Formula == kFastCopy) {
        CopyRows<Group>(dst, src, width, dst_pitch, src_pitch, height, args);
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
    return t;
}
