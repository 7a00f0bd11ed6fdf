/*
 * Turns the token stream into the group's list of nodes by recursive descent. Parse takes the
 * first token of a line and hands it to Blanks or Command, which read on to the line end and
 * append the result. Texts pass from the lexer's token value into reusable slots and from there
 * into node arguments. The order of reading and making is fixed, because a node takes the reader's
 * line at the moment it is made. An error leaves by exception at once, and the nodes appended
 * before it stay in the group.
 */
#include "script/textscript/parser.h"

#include <memory>

#include "lib/debug.h"
#include "lib/exception.h"
#include "script/textscript/lexer.h"
#include "script/textscript/variables.h"

namespace nesu::TextScript {

void yyerror(ScriptStateGroup& group, const char16_t* message) {
    DebugPrintf(u"%s(%d): %s\n", group.m_strFileName, -1, message);
    const std::string narrow = Utf16ToCp932(message);
    throw MakeException(group.m_strFileName, group.m_nLine, kExceptionError, u"%hs", narrow.c_str());
}

namespace {

constexpr const char16_t* kSyntaxError = u"syntax error";

class Parser {
public:
    explicit Parser(ScriptStateGroup& group) : g_(group) {}

    void Parse() {
        int t = Next();
        for (;;) {
            if (t == TOKEN_END) return;
            // Lines opened by TOKEN_SHARP or TOKEN_SLASH4 count as blank lines, so they too lead
            // to a PAGE node.
            if (t == TOKEN_NL || t == TOKEN_SHARP || t == TOKEN_SLASH4) {
                // Blanks has already read the token after the run, so the loop goes on with that
                // one instead of calling Next, which would lose it.
                t = Blanks(t);
                continue;
            }
            Command(t);
            t = Next();
        }
    }

private:
    int Next() { return yylex(&value_, g_); }

    [[noreturn]] void SyntaxError() { yyerror(g_, kSyntaxError); }

    // Reads the next token; it must be `token`.
    void Expect(int token) {
        if (Next() != token) SyntaxError();
    }
    // Reads the next token; it must be a WORD. Its text is kept in one of
    // the parser's argument slots (reused from command to command).
    const std::u16string& Word(int slot) {
        // A word that overflowed the token buffer is refused as a syntax error rather than used
        // cut short.
        if (Next() != TOKEN_WORD || value_.too_long) SyntaxError();
        // The copy is needed because the next yylex call reuses value_. The returned reference
        // holds until the same slot is assigned again, so a command that keeps several words must
        // give each its own slot.
        return slot_[slot].assign(value_.text);
    }
    const std::u16string& Text(int slot) {
        if (Next() != TOKEN_TEXT) SyntaxError();
        return slot_[slot].assign(value_.text);
    }

    // A run of blank lines starting with token t; returns the token after
    // it, which has been read before the PAGE node is made.
    int Blanks(int t) {
        while (t == TOKEN_NL || t == TOKEN_SHARP || t == TOKEN_SLASH4) {
            if (t != TOKEN_NL) Expect(TOKEN_NL);
            t = Next();
        }
        Append(Make(PAGE));
        return t;
    }

    // The unique_ptr owns the node until Append, so an error thrown in between frees it.
    std::unique_ptr<ScriptStateNode> Make(uint8_t kind) {
        std::unique_ptr<ScriptStateNode> node(g_.CreateNode());
        node->m_nKind = kind;
        return node;
    }
    static void Arg(ScriptStateNode& node, std::u16string_view text) { node.AddArg(ExprNode::Create(1, text)); }
    // From here on the group owns the node and deletes it in its destructor.
    void Append(std::unique_ptr<ScriptStateNode> node) { g_.Append(node.release()); }

    // kind w NL
    void OneWord(uint8_t kind) {
        const std::u16string& w = Word(0);
        Expect(TOKEN_NL);
        auto node = Make(kind);
        Arg(*node, w);
        Append(std::move(node));
    }
    // kind NL
    void Bare(uint8_t kind) {
        Expect(TOKEN_NL);
        Append(Make(kind));
    }
    // kind t NL
    void OneText(uint8_t kind) {
        const std::u16string& t = Text(0);
        Expect(TOKEN_NL);
        auto node = Make(kind);
        Arg(*node, t);
        Append(std::move(node));
    }
    // kind NL | kind w NL
    void OptionalWord(uint8_t kind) {
        // Word would reject the line end, so the token is read here and both cases are told apart
        // by hand.
        int t = Next();
        if (t == TOKEN_NL) {
            Append(Make(kind));
            return;
        }
        if (t != TOKEN_WORD || value_.too_long) SyntaxError();
        const std::u16string& w = slot_[0].assign(value_.text);
        Expect(TOKEN_NL);
        auto node = Make(kind);
        Arg(*node, w);
        Append(std::move(node));
    }
    // RST c / RSX c: the variable initial must be one character.
    void Initial(uint8_t kind) {
        const std::u16string& w = Word(0);
        Expect(TOKEN_NL);
        auto node = Make(kind);
        Arg(*node, w);
        // Checked only after the line end has been read, so the error carries the reader's line at
        // that point. The unfinished node is freed by its unique_ptr.
        if (w.size() != 1) yyerror(g_, u"変数名は１文字にして下さい");
        Append(std::move(node));
    }
    // kind v NL, declaring v
    void Variable(uint8_t kind) {
        const std::u16string& v = Word(0);
        Expect(TOKEN_NL);
        auto node = Make(kind);
        Arg(*node, v);
        // Declared while parsing, so the name is registered even if the run never reaches this
        // command.
        ScriptVariables.Declare(v, 0);
        Append(std::move(node));
    }

    void Command(int t) {
        switch (t) {
        case TOKEN_TEXT: {
            // Parse has already read this token, so its text is taken from value_; calling Text
            // would read the next one.
            const std::u16string& text = slot_[0].assign(value_.text);
            Expect(TOKEN_NL);
            auto node = Make(MESSAGE);
            Arg(*node, text);
            Append(std::move(node));
            return;
        }
        case TOKEN_SEL: {
            const std::u16string& w = Word(0);
            const std::u16string& text = Text(1);
            Expect(TOKEN_NL);
            auto node = Make(SEL);
            Arg(*node, w);
            Arg(*node, text);
            Append(std::move(node));
            return;
        }
        case TOKEN_RMS: return OneText(RMS);
        case TOKEN_CLM: return OneText(CLM);
        case TOKEN_GRP: {
            const std::u16string& w1 = Word(0);
            // The second word is optional. The first stays valid in slot 0 while this token
            // decides, since a second word goes to slot 1.
            int n = Next();
            auto node = std::unique_ptr<ScriptStateNode>();
            if (n == TOKEN_NL) {
                node = Make(GRP);
                Arg(*node, w1);
            } else {
                if (n != TOKEN_WORD || value_.too_long) SyntaxError();
                const std::u16string& w2 = slot_[1].assign(value_.text);
                Expect(TOKEN_NL);
                node = Make(GRP);
                Arg(*node, w1);
                Arg(*node, w2);
            }
            Append(std::move(node));
            return;
        }
        case TOKEN_CHR: return OneWord(CHR);
        case TOKEN_CHL: return OneWord(CHL);
        case TOKEN_LGR: return OneWord(LGR);
        case TOKEN_WAV: return OneWord(WAV);
        case TOKEN_VOI: return OneWord(VOI);
        // TOKEN_AT is another spelling of the voice command: it gives the same VOI node as
        // TOKEN_VOI.
        case TOKEN_AT: return OneWord(VOI);
        case TOKEN_S1A: return OneWord(S1A);
        case TOKEN_S1B: return OneWord(S1B);
        case TOKEN_S1M: return Bare(S1M);
        case TOKEN_S2A: return OneWord(S2A);
        case TOKEN_S2B: return OneWord(S2B);
        case TOKEN_S2M: return Bare(S2M);
        case TOKEN_FLS: return OneWord(FLS);
        case TOKEN_JMP: return OneWord(JMP);
        case TOKEN_RJP: return OneWord(RJP);
        case TOKEN_PJP: {
            const std::u16string& a = Word(0);
            int op = Next();
            // These tokens are the characters themselves, so the code can be stored as m_nOperator
            // and compared with '=', '<' and '>' when the node runs.
            if (op != '=' && op != '<' && op != '>') SyntaxError();
            const std::u16string& b = Word(1);
            const std::u16string& w = Word(2);
            Expect(TOKEN_NL);
            auto node = Make(PJP);
            node->m_nOperator = static_cast<uint8_t>(op);
            // Argument order is what ExecuteBase relies on: left operand, right operand, label.
            // With words a, b, lab and the operator '>', the run jumps to lab when a is greater
            // than b.
            Arg(*node, a);
            Arg(*node, b);
            Arg(*node, w);
            ScriptVariables.Declare(a, 0);
            ScriptVariables.Declare(b, 0);
            Append(std::move(node));
            return;
        }
        case TOKEN_PST: {
            const std::u16string& v = Word(0);
            int op = Next();
            if (op != '=' && op != '+' && op != '-') SyntaxError();
            // Any word is accepted as the amount here. Whether it begins with a digit is tested
            // only when the command runs.
            const std::u16string& n = Word(1);
            Expect(TOKEN_NL);
            auto node = Make(PST);
            node->m_nOperator = static_cast<uint8_t>(op);
            Arg(*node, v);
            Arg(*node, n);
            ScriptVariables.Declare(v, 0);
            Append(std::move(node));
            return;
        }
        case TOKEN_RSP: return Variable(RSP);
        case TOKEN_RST: return Initial(RST);
        case TOKEN_RSX: return Initial(RSX);
        case TOKEN_SFS: return OneWord(SFS);
        case TOKEN_DGR: return OneWord(DGR);
        case TOKEN_DON: return Variable(DON);
        case TOKEN_DOF: return Bare(DOF);
        case TOKEN_TOF: return Bare(TOF);
        case TOKEN_IVG: return OneWord(IVG);
        case TOKEN_SSL: return OneWord(SSL);
        case TOKEN_END_KW: return OptionalWord(END);
        case TOKEN_END1: return OptionalWord(END1);
        case TOKEN_END2: return OptionalWord(END2);
        case TOKEN_SED: return Bare(SED);
        case TOKEN_LAB: return OneWord(LAB);
        // Reached by a token that cannot begin a line, such as a lone WORD. SyntaxError does not
        // return, so no path leaves the switch without a node appended.
        default: SyntaxError();
        }
    }

    ScriptStateGroup& g_;
    TokenValue value_;
    // Three slots because PJP holds three words at once. They are kept between commands so that
    // their storage is reused.
    std::u16string slot_[3];
};

}  // namespace

void yyparse(ScriptStateGroup& group) { Parser(group).Parse(); }

}  // namespace nesu::TextScript
