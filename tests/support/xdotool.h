// Shell commands for tests that play the user with xdotool on a virtual X
// display.
#pragma once

#include <string>

namespace nesu::test {

// A command that prints the id of the first visible window whose name
// matches `name_regex`. xdotool's search ends with an X error (BadWindow)
// when a window of the display goes away while it looks at it, as the
// window of an earlier step may, so the search is tried again until the
// window is found or `seconds` have passed; the command fails then.
inline std::string FindWindowCommand(const std::string& name_regex, int seconds) {
    const std::string s = std::to_string(seconds);
    return "w=; end=$(($(date +%s) + " + s + ")); while [ -z \"$w\" ] && [ $(date +%s) -lt $end ]; do w=$(timeout " +
           s + " xdotool search --sync --onlyvisible --name '" + name_regex +
           "' 2>/dev/null | head -1); [ -n \"$w\" ] || sleep 0.1; done; [ -n \"$w\" ] && echo \"$w\"";
}

// A command that finds the window as above, focuses it and then runs
// `actions`, further xdotool commands on the same command line.
inline std::string OnWindowCommand(const std::string& name_regex, const std::string& actions, int seconds = 10) {
    return "w=$(" + FindWindowCommand(name_regex, seconds) + ") && timeout 10 xdotool windowfocus --sync \"$w\" " +
           actions;
}

}  // namespace nesu::test
