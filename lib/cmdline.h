// Command-line reader.
//
// CmdLine splits a UTF-16 command line into arguments, one per call, and
// expands response files: an argument that starts with '@' names a CP932
// text file whose tokens stand in its place. Tokens hold at most 255 units
// (longer ones are cut; the rest of the token is read and dropped).
//
// Token rules: blanks (space, tab) separate tokens; a double quote starts a
// quoted run that takes everything up to the next double quote unchanged
// (blanks included) and may stand anywhere in a token; a backslash before a
// double quote gives a literal double quote, before anything else it stays a
// backslash. In a response file a line feed also ends a token (and a quoted
// run); CR counts as a blank.
//
// JoinCommandLine builds such a line from an argument vector so that
// NextToken gives back every argument exactly.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nesu {

class CmdLine {
public:
    // Called with the text "File not found '<name>'" when a response file
    // cannot be opened; the process then ends with exit code 1. The shell
    // shows it in a message box (caption "Error", exclamation icon); without
    // a handler the text goes to the debug output.
    using MissingFileHandler = std::function<void(std::u16string_view text)>;

    explicit CmdLine(std::u16string_view command_line, MissingFileHandler on_missing_file = {});
    ~CmdLine();
    CmdLine(const CmdLine&) = delete;
    CmdLine& operator=(const CmdLine&) = delete;

    // The next argument (response files expanded), or null when none is left
    // (and on every later call). The text is valid until the next call.
    const char16_t* NextArg();
    // The next token of the command line itself, or null.
    const char16_t* NextToken();

    static constexpr size_t kTokenCapacity = 256;

private:
    // The next token of the open response file, or null at its end.
    const char16_t* ReadFileToken();
    void Put(char16_t c);

    char16_t buffer_[kTokenCapacity] = {};
    size_t length_ = 0;
    std::u16string line_;
    size_t cursor_ = 0;
    int state_ = 1;  // 1 command line, 2 response file, 0 finished
    std::u16string file_;  // the response file's text in state 2
    size_t file_cursor_ = 0;
    MissingFileHandler on_missing_file_;
};

// Joins the program path and the arguments into one command line that
// CmdLine::NextToken splits back into exactly these strings.
std::u16string JoinCommandLine(std::u16string_view program, const std::vector<std::u16string>& args);
// Quotes one argument for JoinCommandLine.
std::u16string QuoteArgument(std::u16string_view arg);

}  // namespace nesu
