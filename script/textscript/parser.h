// The parser of scenario scripts.
//
// It reads the tokens of the group's reader and appends one node per
// command, and one PAGE node per run of blank lines, in source order. It
// keeps the timing of an LALR(1) parser with default reductions, on which
// the recorded lines depend: a command's node is made as soon as its line
// end has been read (so it records the following line), a PAGE node only
// once the first token after its blank lines has been read (even when that
// token is then rejected), and every syntax error comes at the first token
// that no rule accepts.
#pragma once

#include "script/textscript/script_state.h"

namespace nesu::TextScript {

// Parses the whole text. A syntax error is thrown by yyerror; the lexer's
// ScriptError2 passes through.
void yyparse(ScriptStateGroup& group);

// Writes "<file>(-1): <message>" to the debug output and throws the
// ExceptionHandle of a compile error at the reader's line.
[[noreturn]] void yyerror(ScriptStateGroup& group, const char16_t* message);

}  // namespace nesu::TextScript
