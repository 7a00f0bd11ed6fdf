// The kinds of compiled script commands (the m_nKind of a node). The names
// are the script keywords; PAGE is a run of blank lines, RETURN the node
// that closes every compiled script.
#pragma once

#include <cstdint>

namespace nesu::TextScript {

enum CommandKind : uint8_t {
    RETURN = 0,
    MESSAGE = 1,
    GRP = 2,
    CHR = 3,
    CHL = 4,
    LAB = 5,
    MENUEND = 6,   // no source form
    MAKEMENU = 7,  // no source form
    WAV = 8,
    PST = 9,
    SEL = 10,
    RMS = 11,
    CLM = 12,
    LGR = 13,
    VOI = 14,
    JMP = 15,
    RJP = 16,
    PJP = 17,
    RSP = 18,
    RST = 19,
    RSX = 20,
    SFS = 21,
    DON = 22,
    DOF = 23,
    TOF = 24,
    IVG = 25,
    SSL = 26,
    END = 27,
    END1 = 28,
    END2 = 29,
    SED = 30,
    DGR = 31,
    KIND_32 = 32,  // no source form
    KIND_33 = 33,  // no source form
    PAGE = 34,
    FLS = 35,
    S1A = 36,
    S1B = 37,
    S1M = 38,
    S2A = 39,
    S2B = 40,
    S2M = 41,
    // Set for a moment by the game's message command on its own node while
    // it prints; never executed.
    KIND_TRANSIENT = 255,
};

}  // namespace nesu::TextScript
