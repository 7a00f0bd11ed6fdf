// The lexer of scenario scripts: one token at a time from the group's
// reader.
#pragma once

#include <string>

#include "script/textscript/script_state.h"

namespace nesu::TextScript {

// Token codes. A single character is returned as its byte value; 0 is the
// end of the input.
enum Token : int {
    TOKEN_END = 0,
    TOKEN_WORD = 258,  // upper-cased word, or a digit string
    TOKEN_TEXT = 259,  // a message run, decoded
    TOKEN_NL = 260,
    TOKEN_SEL = 262,
    TOKEN_RMS = 263,
    TOKEN_CLM = 264,
    TOKEN_GRP = 265,
    TOKEN_CHR = 266,
    TOKEN_CHL = 267,
    TOKEN_LGR = 268,
    TOKEN_WAV = 269,
    TOKEN_VOI = 270,
    TOKEN_JMP = 271,
    TOKEN_RJP = 272,
    TOKEN_PJP = 273,
    TOKEN_PST = 274,
    TOKEN_RSP = 275,
    TOKEN_RST = 276,
    TOKEN_RSX = 277,
    TOKEN_SFS = 278,
    TOKEN_DON = 279,
    TOKEN_DOF = 280,
    TOKEN_TOF = 281,
    TOKEN_IVG = 282,
    TOKEN_SSL = 283,
    TOKEN_END_KW = 284,
    TOKEN_END1 = 285,
    TOKEN_END2 = 286,
    TOKEN_SED = 287,
    TOKEN_DGR = 288,
    TOKEN_LAB = 289,
    TOKEN_SHARP = 290,   // a line beginning with the full-width number sign
    TOKEN_SLASH4 = 291,  // a line beginning with "////"
    TOKEN_AT = 292,
    TOKEN_FLS = 293,
    TOKEN_S1A = 294,
    TOKEN_S1B = 295,
    TOKEN_S1M = 296,
    TOKEN_S2A = 297,
    TOKEN_S2B = 298,
    TOKEN_S2M = 299,
};

struct CommandKeyword {
    const char16_t* name;
    int token;
};
// The command keywords in search order, ended by a null name.
extern const CommandKeyword CommandKeywords[];

// The value of the token just read: the text of WORD and TEXT; the token
// buffer of the group holds the rest of a SHARP or SLASH4 line. `too_long`
// marks a WORD longer than the token buffer (its text is then cut).
struct TokenValue {
    std::u16string text;
    bool too_long = false;
    std::string bytes;  // scratch of the lexer
};

// The next token. Throws ScriptError2 for a dot followed by a word that is
// no command keyword.
int yylex(TokenValue* value, ScriptStateGroup& group);

}  // namespace nesu::TextScript
