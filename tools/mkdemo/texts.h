// The demo's text files as the game reads them: the UTF-8 sources turned
// into Shift-JIS (CP932) with LF line ends. A character without a CP932
// form is an error naming its file and line, never a silent '?'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nesu::mkdemo {

std::vector<uint8_t> ConvertText(const std::string& utf8, const std::string& file);

// config.xml: also its XML declaration, which must name UTF-8 and comes out
// naming Shift_JIS.
std::vector<uint8_t> ConvertConfigXml(const std::string& utf8, const std::string& file);

}  // namespace nesu::mkdemo
