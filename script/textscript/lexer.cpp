/*
 * Splits the bytes from the group's reader into tokens, choosing the kind by the first byte after
 * any blanks. Decisions that need more bytes read ahead and put them back with UngetChar. Word and
 * message text is returned in the TokenValue, while the rest of a marked line goes to the group's
 * token buffer. Reading a word overwrites that buffer, so a line rest must be used before the next
 * call.
 */
#include "script/textscript/lexer.h"

#include "lib/text.h"

namespace nesu::TextScript {

// The null entry must stay last, as the search in yylex stops there. END may stand before END1
// because whole words are compared, not prefixes.
const CommandKeyword CommandKeywords[] = {
    {u"GRP", TOKEN_GRP},   {u"CHR", TOKEN_CHR},   {u"CHL", TOKEN_CHL},   {u"LAB", TOKEN_LAB},
    {u"WAV", TOKEN_WAV},   {u"PST", TOKEN_PST},   {u"SEL", TOKEN_SEL},   {u"RMS", TOKEN_RMS},
    {u"CLM", TOKEN_CLM},   {u"LGR", TOKEN_LGR},   {u"VOI", TOKEN_VOI},   {u"FLS", TOKEN_FLS},
    {u"JMP", TOKEN_JMP},   {u"RJP", TOKEN_RJP},   {u"PJP", TOKEN_PJP},   {u"RSP", TOKEN_RSP},
    {u"RST", TOKEN_RST},   {u"RSX", TOKEN_RSX},   {u"SFS", TOKEN_SFS},   {u"DON", TOKEN_DON},
    {u"DOF", TOKEN_DOF},   {u"TOF", TOKEN_TOF},   {u"IVG", TOKEN_IVG},   {u"SSL", TOKEN_SSL},
    {u"END", TOKEN_END_KW}, {u"END1", TOKEN_END1}, {u"END2", TOKEN_END2}, {u"SED", TOKEN_SED},
    {u"DGR", TOKEN_DGR},   {u"S1A", TOKEN_S1A},   {u"S1B", TOKEN_S1B},   {u"S1M", TOKEN_S1M},
    {u"S2A", TOKEN_S2A},   {u"S2B", TOKEN_S2B},   {u"S2M", TOKEN_S2M},   {nullptr, 0},
};

namespace {

bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLead(int c) { return IsCp932LeadByte(static_cast<uint8_t>(c)); }

// The token buffer gets text when it fits; a longer rest of a line is
// dropped (nothing reads it).
void StoreLineRest(ScriptStateGroup& g, std::u16string_view text) {
    // The strict comparison leaves room for the terminating NUL.
    if (text.size() < ScriptStateGroup::kTokenCapacity) {
        CopyString(g.m_TokenBuffer, ScriptStateGroup::kTokenCapacity, text);
    } else {
        g.m_TokenBuffer[0] = 0;
    }
}

// Collects the bytes up to the LF or the 0 byte and leaves that byte to be
// read next.
void CollectLine(ScriptStateGroup& g, std::string& bytes) {
    bytes.clear();
    int c;
    for (;;) {
        g.AppendLineBytes(bytes);
        c = g.GetChar();
        if (c == '\n' || c == 0) break;
        bytes.push_back(static_cast<char>(c));
    }
    g.UngetChar(c);
}

// A message run: lines that begin with a lead byte in their first column.
void ReadTextRun(ScriptStateGroup& g, TokenValue* value) {
    std::string& bytes = value->bytes;
    bytes.clear();
    for (;;) {
        g.AppendLineBytes(bytes);
        int c = g.GetChar();
        if (c == 0) {
            g.UngetChar('\n');  // the run is still followed by NL
            break;
        }
        if (c != '\n') {
            bytes.push_back(static_cast<char>(c));
            continue;
        }
        // Peeks at the first byte of the next line. A lead byte continues the run with the line
        // break kept in the text; otherwise the run ends. Since d is already put back, the newline
        // put back after it is read first, so a text line followed by ".GRP" gives TEXT, NL and
        // then the command.
        int d = g.GetChar();
        g.UngetChar(d);
        if (IsLead(d)) {
            bytes.push_back('\n');
            continue;
        }
        g.UngetChar('\n');
        break;
    }
    // Decoding waits for the complete run, so no two-byte character is cut between two pieces.
    value->text.clear();
    AppendCp932ToUtf16(value->text, bytes);
}

int ReadWordValue(ScriptStateGroup& g, TokenValue* value, bool number) {
    bool fits = number ? g.ReadNumberToken(g.m_TokenBuffer) : g.ReadWordToken(g.m_TokenBuffer);
    // The text is copied out because the next word reuses the token buffer. Words are then
    // upper-cased; digit strings stay as read.
    value->text.assign(g.m_TokenBuffer);
    if (!number) ToUpperAsciiInPlace(value->text);
    value->too_long = !fits;
    return TOKEN_WORD;
}

}  // namespace

int yylex(TokenValue* value, ScriptStateGroup& g) {
    value->too_long = false;
    for (;;) {
        g.SkipBlanks();
        int c = g.GetChar();
        if (c == 0) return TOKEN_END;
        // This test must come before the general lead byte test, because 0x81 is itself a lead
        // byte and the line would be taken as message text.
        if (c == 0x81) {
            int d = g.GetChar();
            if (d == 0x94) {  // the full-width number sign
                CollectLine(g, value->bytes);
                StoreLineRest(g, Cp932ToUtf16(value->bytes));
                return TOKEN_SHARP;
            }
            // The lead byte branch below puts c back after d, so ReadTextRun reads the pair in its
            // original order.
            g.UngetChar(d);
        }
        if (IsLead(c)) {
            g.UngetChar(c);
            ReadTextRun(g, value);
            return TOKEN_TEXT;
        }
        if (c == '\n') return TOKEN_NL;
        if (c == '@') return TOKEN_AT;
        if (c == '/') {
            int d = g.GetChar();
            if (d != '/') {
                g.UngetChar(d);
                return '/';
            }
            int e = g.GetChar();
            // Four slashes in a row are needed for SLASH4; "//x" and "///x" both fall through to
            // the comment skip. There e is the last byte read, so a bare "//" stops at its own
            // newline at once.
            if (e == '/') {
                e = g.GetChar();
                if (e == '/') {
                    CollectLine(g, value->bytes);
                    std::u16string rest(value->bytes.begin(), value->bytes.end());
                    // Widens each byte without decoding it. Where char is signed, 0x81 arrives as
                    // 0xFF81, and the cast brings it back to 0x81.
                    for (char16_t& u : rest) u = static_cast<uint8_t>(u);
                    StoreLineRest(g, rest);
                    return TOKEN_SLASH4;
                }
            }
            // A comment: skip to the line end, which is read next.
            while (e != '\n' && e != 0) e = g.GetChar();
            // The line end is put back so that a comment line still yields its NL token.
            g.UngetChar(e);
            continue;
        }
        if (c == '.') {
            int d = g.GetChar();
            if (IsLetter(d) || d == '_') {
                g.UngetChar(d);
                bool fits = g.ReadWordToken(g.m_TokenBuffer);
                // A word that overflows the buffer is cut, so it is not looked up and goes
                // straight to the error.
                if (fits) {
                    const char16_t initial = ToUpperAscii(g.m_TokenBuffer[0]);
                    for (const CommandKeyword* k = CommandKeywords; k->name; ++k) {
                        if (k->name[0] == initial && EqualsNoCase(k->name, g.m_TokenBuffer)) return k->token;
                    }
                }
                throw ScriptError2(g.m_nLine, u"コマンド名が違います。");
            }
            // For example, ".5" goes on as the digit '5' and yields the WORD "5".
            c = d;  // the dot is dropped
            if (!IsDigit(c)) return c;
        }
        if (IsDigit(c)) {
            g.UngetChar(c);
            return ReadWordValue(g, value, true);
        }
        if (IsLetter(c)) {
            g.UngetChar(c);
            return ReadWordValue(g, value, false);
        }
        // Named codes other than TOKEN_END start at 258, above every byte value, so a plain
        // character cannot be mistaken for one.
        return c;
    }
}

}  // namespace nesu::TextScript
