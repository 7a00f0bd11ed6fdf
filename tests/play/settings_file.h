// The settings file as the program writes it back, read as its keys and
// values, and the values of a first start with some of them changed.
#pragma once

#include <map>
#include <sstream>
#include <string>

#include "tests/main/default_settings.h"

namespace nesu::test {

using SettingsValues = std::map<std::string, std::string>;

// The keys and values of a settings file's text (section lines left out).
inline SettingsValues ReadSettingsValues(const std::string& text) {
    SettingsValues values;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// The settings written back after a first start, with the given values
// changed.
inline SettingsValues SettingsWith(const SettingsValues& changed) {
    SettingsValues values = ReadSettingsValues(kDefaultSettingsText);
    for (const auto& [key, value] : changed) values[key] = value;
    return values;
}

}  // namespace nesu::test
