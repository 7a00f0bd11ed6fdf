/*
 * Turns the tokenizer's characters into callback events with a state machine for text, tags and
 * the DOCTYPE subset. Go calls the handler of the current state, which returns kGoOn or a final
 * result and may switch the state. Text collects in line_, moves to pending_ at a line feed or
 * tag, and is delivered when the next tag opens. depth_ counts the open elements plus the tag
 * being read, and must be back at 0 when the input ends.
 */
#include "lib/xml/parser.h"

namespace nesu::XML {

void TrimBlanks(std::u16string& text) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; };
    // The end is cut first, so text made only of blanks leaves end at 0 and the second loop stops
    // at once.
    size_t end = text.size();
    while (end > 0 && blank(text[end - 1])) --end;
    size_t start = 0;
    while (start < end && blank(text[start])) ++start;
    text = text.substr(start, end - start);
}

namespace {

class Run {
public:
    // The callbacks are copied, and a null cb becomes a set of null pointers, so later code tests
    // only the single members.
    Run(Parser* parser, Tokenizer& tk, const Callbacks* cb, void* user, uint32_t flags)
        : parser_(parser), tk_(tk), cb_(cb ? *cb : Callbacks{}), user_(user), trim_((flags & kTrimText) != 0) {}

    int Go() {
        if (cb_.start_document && !cb_.start_document(parser_, user_)) return kParseStopped;
        State state = State::Text;
        for (;;) {
            int result = -1;
            switch (state) {
                case State::Text: result = InText(state); break;
                case State::Tag: result = InTag(state); break;
                case State::Subset: result = InSubset(state); break;
            }
            // Catches an expansion that went over its limit during a step that would otherwise go
            // on; a final result already reached stands.
            if (result < 0 && tk_.expansion_exceeded()) result = kParseError;
            if (result >= 0) return result;
        }
    }

private:
    enum class State { Text, Tag, Subset };
    static constexpr int kGoOn = -1;

    // In these four wrappers a missing callback counts as one that returned true.
    bool Text(const std::u16string& s) { return !cb_.text || cb_.text(parser_, user_, s); }
    bool Instruction(const std::u16string& s) { return !cb_.instruction || cb_.instruction(parser_, user_, s); }
    bool Start(const std::u16string& name, const AttributeList& a) {
        return !cb_.start_element || cb_.start_element(parser_, user_, name, a);
    }
    bool End(const std::u16string& name) { return !cb_.end_element || cb_.end_element(parser_, user_, name); }

    // The current line goes into the pending text; with_lf: it ended at a
    // line feed (rather than at a tag).
    void EndLine(bool with_lf) {
        // Trimmed lines are joined by one LF with none at the end: "  a ", an empty line and " b "
        // give "a", LF, "b".
        if (trim_) {
            TrimBlanks(line_);
            if (!line_.empty()) {
                if (!pending_.empty()) pending_.push_back(u'\n');
                pending_ += line_;
            }
        } else {
            if (with_lf) line_.push_back(u'\n');
            // Without trimming, a line of blanks alone is dropped together with its LF, while
            // other lines keep their blanks.
            if (line_.find_first_not_of(u" \t\n") != std::u16string::npos) pending_ += line_;
        }
        line_.clear();
    }

    // Text state: one character.
    int InText(State& state) {
        const char16_t c = tk_.Get();
        switch (c) {
            case 0:
                // Ending with an element still open is a syntax error.
                return depth_ != 0 ? kParseError : kParseDone;
            case u'&':
                tk_.ReadReference(line_);
                return kGoOn;
            case u'\n':
                EndLine(true);
                return kGoOn;
            case u'<':
                EndLine(false);
                // Until the first start tag started_ is false, so the text is discarded by the
                // clear below.
                if (started_ && !pending_.empty() && !Text(pending_)) return kParseStopped;
                pending_.clear();
                // Counted before the kind of tag is known, and settled by each kind: a start tag
                // keeps the 1, an end tag takes 2 off, and the others take 1 off.
                ++depth_;
                state = State::Tag;
                return kGoOn;
            default:
                line_.push_back(c);
                return kGoOn;
        }
    }

    // Reads up to and including the terminator; false at the end of the text.
    bool ReadUntil(std::u16string_view terminator, std::u16string& out) {
        for (;;) {
            const char16_t c = tk_.Get();
            if (c == 0) return false;
            out.push_back(c);
            // The tail of out is compared, so characters already in out on entry can count towards
            // the terminator.
            if (out.size() >= terminator.size() &&
                std::u16string_view(out).substr(out.size() - terminator.size()) == terminator)
                return true;
        }
    }

    int InTag(State& state) {
        char16_t c = tk_.Get();
        if (c == 0) return kParseError;
        if (c == u'?') {
            std::u16string text = u"<?";
            // The first '>' ends the instruction, with or without a '?' before it.
            if (!ReadUntil(u">", text)) return kParseError;
            if (!Instruction(text)) return kParseStopped;
            --depth_;
            state = State::Text;
            return kGoOn;
        }
        if (c == u'!') return InDeclaration(state);
        if (c == u'/') {
            tk_.SkipBlanks();
            const std::u16string name = tk_.ReadName();
            if (name.empty() || tk_.Get() != u'>') return kParseError;
            if (!End(name)) return kParseStopped;
            // One for this tag and one for the element it closes: a start tag brings depth_ from 0
            // to 1, its end tag to 2 and then back to 0.
            depth_ -= 2;
            state = State::Text;
            return kGoOn;
        }
        return InStartTag(c, state);
    }

    int InDeclaration(State& state) {
        const char16_t c = tk_.Get();
        if (c == u'-') {
            if (tk_.Get() != u'-') return kParseError;
            std::u16string text = u"<!--";
            // Kept apart from the opener, whose two hyphens could otherwise serve as the start of
            // the terminator.
            std::u16string body;
            if (!ReadUntil(u"-->", body)) return kParseError;
            text += body;
            if (!Instruction(text)) return kParseStopped;
            --depth_;
            state = State::Text;
            return kGoOn;
        }
        if (c == u'[') {
            if (tk_.ReadName() != u"CDATA" || tk_.Get() != u'[') return kParseError;
            std::u16string content;
            int brackets = 0;  // literal ']' just before
            for (;;) {
                const char16_t d = tk_.Get();
                if (d == 0) return kParseError;
                // Two or more brackets must stand directly before the '>', and the last two are
                // removed: "x]]]>" yields "x]".
                if (d == u'>' && brackets >= 2) {
                    content.resize(content.size() - 2);
                    break;
                }
                if (d == u'&') {
                    tk_.ReadReference(content);
                    // Checked inside the loop, because Go tests the limit only after the whole
                    // section.
                    if (tk_.expansion_exceeded()) return kParseError;
                    // A reference breaks the run, so brackets on either side of it do not add up
                    // to a terminator.
                    brackets = 0;
                    continue;
                }
                brackets = d == u']' ? brackets + 1 : 0;
                content.push_back(d);
            }
            // Goes straight to the callback, untrimmed and even when empty; text before the
            // section was already delivered at its '<'.
            if (!Text(content)) return kParseStopped;
            --depth_;
            state = State::Text;
            return kGoOn;
        }
        // Put back so that ReadName sees the whole keyword.
        tk_.Unget(c);
        const std::u16string word = tk_.ReadName();
        if (word != u"DOCTYPE") return kParseError;  // also an empty word
        tk_.SkipBlanks();
        if (tk_.ReadName().empty()) return kParseError;
        tk_.SkipBlanks();
        if (tk_.Get() != u'[') return kParseError;  // no internal subset
        // depth_ keeps its 1 for the DOCTYPE until the closing bracket is handled in InSubset.
        state = State::Subset;
        return kGoOn;
    }

    int InStartTag(char16_t first, State& state) {
        tk_.Unget(first);
        tk_.SkipBlanks();
        const std::u16string name = tk_.ReadName();
        if (name.empty()) return kParseError;
        // From here on pending text is delivered rather than dropped.
        started_ = true;
        AttributeList attributes;
        tk_.SkipBlanks();
        for (char16_t c = tk_.Get();; tk_.SkipBlanks(), c = tk_.Get()) {
            if (c == 0) return kParseError;
            if (c == u'>') {
                if (!Start(name, attributes)) return kParseStopped;
                state = State::Text;
                return kGoOn;
            }
            if (c == u'/') {
                if (tk_.Get() != u'>') return kParseError;
                // A self-closing tag reports both events, so callbacks see the same pair as for an
                // empty element.
                if (!Start(name, attributes) || !End(name)) return kParseStopped;
                --depth_;
                state = State::Text;
                return kGoOn;
            }
            // Stray characters between attributes are passed over: a comma between two attributes
            // does not stop either from being read.
            if (!Tokenizer::IsNameChar(c)) continue;  // skipped
            tk_.Unget(c);
            std::u16string attribute = tk_.ReadName();
            tk_.SkipBlanks();
            if (tk_.Get() != u'=') return kParseError;
            tk_.SkipBlanks();
            const char16_t quote = tk_.Get();
            if (quote != u'"' && quote != u'\'') return kParseError;
            std::u16string value = tk_.ReadValue(quote);
            // Tested before the value is stored, so that no start event carries a value whose
            // expansion went over the limit.
            if (tk_.expansion_exceeded()) return kParseError;
            attributes.emplace_back(std::move(attribute), std::move(value));
        }
    }

    int InSubset(State& state) {
        // Each call reads one declaration and leaves the state alone, so Go comes back here until
        // the closing bracket.
        tk_.SkipBlanks();
        const char16_t c = tk_.Get();
        if (c == u']') {
            tk_.SkipBlanks();
            if (tk_.Get() != u'>') return kParseError;
            --depth_;
            state = State::Text;
            return kGoOn;
        }
        if (c != u'<' || tk_.Get() != u'!') return kParseError;
        const char16_t d = tk_.Get();
        if (d == u'-') {
            for (;;) {
                const char16_t e = tk_.Get();
                if (e == 0) return kParseError;
                if (e == u'>') return kGoOn;
            }
        }
        tk_.Unget(d);
        if (tk_.ReadName() != u"ENTITY") return kParseError;
        tk_.SkipBlanks();
        const std::u16string name = tk_.ReadName();
        if (name.empty()) return kParseError;
        tk_.SkipBlanks();
        const char16_t quote = tk_.Get();
        if (quote != u'"' && quote != u'\'') return kParseError;
        const std::u16string value = tk_.ReadValue(quote);
        if (tk_.expansion_exceeded()) return kParseError;
        tk_.SkipBlanks();
        if (tk_.Get() != u'>') return kParseError;
        // Stored only once the closing '>' has been read, so a broken declaration defines nothing.
        tk_.SetEntity(name, value);
        return kGoOn;
    }

    Parser* parser_;
    Tokenizer& tk_;
    Callbacks cb_;
    void* user_;
    bool trim_;
    int64_t depth_ = 0;
    // Set by the first start tag and not cleared again.
    bool started_ = false;
    // Finished lines waiting for the next tag; line_ holds the line still being read.
    std::u16string pending_;
    std::u16string line_;
};

}  // namespace

int Parser::Parse(Tokenizer& tokenizer, IReader* reader, const Callbacks* callbacks, void* user, uint32_t flags) {
    tokenizer.Reset(reader);
    // A new Run for each call means that no depth or text carries over from an earlier parse.
    return Run(this, tokenizer, callbacks, user, flags).Go();
}

}  // namespace nesu::XML
