// The error reports and assertions whose source and line are set by hand.
//
// Most reports name the place that raises them: NESU_ASSERT takes the file
// and __LINE__, and the other throw sites pass __LINE__ with their module's
// source name. The reports below instead carry a source and line that do
// not follow the code, so that "main(522)" in a report, a log or a test
// reads the same whatever the file layout. Each entry is used by name where
// it is raised; search for it to find the code behind a report.
//
//   fixed    the number and source are part of the program's published
//            reports: never change them.
//   our own  the number was chosen here for a report of this program's own;
//            it is kept stable so that reports stay comparable.
//
// name                   source            line  raised by                                                  kind
// ---------------------  ----------------  ----  ---------------------------------------------------------  -------
// kActPoolEmpty          act                224  MakeACT: the act pool has no free record (throw)           fixed
// kFixHeapPageEnd        fixheap             70  a heap page whose slots would end past its block (assert)  fixed
// kFixHeapNoFreeSlot     fixheap            109  Alloc: a free count but no clear bit in the map (assert)   fixed
// kComReleaseAtZero      lib/combase         33  CComImpl::Release of a count already 0 (assert)            fixed
// kSqliteOpenTwice       lib/sqlite          52  SQLite3::Open on an open connection (assert)               fixed
// kSqliteBeginClosed     lib/sqlite          80  SQLite3::Begin without a connection (assert)               fixed
// kSqliteCommitClosed    lib/sqlite          86  SQLite3::Commit without a connection (assert)              fixed
// kSqlitePrepareTwice    lib/sqlite         169  SQLite3Statement::Prepare of a prepared statement (assert) fixed
// (none)                 archive            566  the mapping object of a mapped member; see below           fixed
// kSafUnknownGeneration  archive           1787  OpenSafArchive of a file of another generation (assert)    fixed
// kSurfaceFileNotFound   dxdraw/dxdraw      431  LoadSurfaceArchive_Dx: missing or undecodable (throw)      fixed
// kFontCreateWhileBegun  dxdraw/dxdraw      684  DxFont::CreateIndirect while begun (assert)                fixed
// kFontReleaseWhileBegun dxdraw/dxdraw      640  DxFont::Release of the last reference while begun (assert) fixed
// kFontEndUnbegun        dxdraw/dxdraw      728  DxFont::End without a Begin (assert)                       fixed
// kFontHeightOutOfRange  dxdraw/dxdraw      693  DxFont::CreateIndirect of a height below 1 or too large    our own
// kFontNoFace            dxdraw/dxdraw      697  DxFont::CreateIndirect when no face serves (throw)         our own
// kTextEndUnbegun        dxdraw/dxdraw      236  TextContext::End without a Begin (assert)                  fixed
// kTextMeasureUnbegun    dxdraw/dxdraw      246  TextContext::MeasureChar, no context and not begun         fixed
// kPutCharNoFont         dxdraw/dxsurface   559  PutChar of a text record without a font (assert)           fixed
// kSurface16Bit          dxdraw/dxsurface  1301  CreateSurface(16) (assert)                                 fixed
// kStreamLockSecondPart  sound/stream       340  a stream's prefill lock came back in two parts (assert)    fixed
// kStreamLockSecondSize  sound/stream       341  the same lock's second part has bytes (assert)             fixed
// kNoGameData            main               522  the game loop finds no game data (throw)                   fixed
// kQuitConfirmed         main               295  a confirmed close seen by the frame's message pump, or     fixed
//                                                after a scene replay's run (throw, quiet)
// kQuitKey               main               329  F12 held in a frame (throw, quiet)                         fixed
// kUncaughtError         main                 0  any other exception reaching the error report: none has    our own
//                                                a line of ours (a script error keeps its script line)
// kAssertAbort           misc                55  Abort in the assertion message box (throw)                 fixed
// kJpegDecodeError       script/scr_gui     517  LoadScriptImage: a .jpg member that does not decode        fixed
// kTiffDecodeError       script/scr_gui     530  LoadScriptImage: a .tif member that does not decode        fixed
// kBmpDecodeError        script/scr_gui     551  LoadScriptImage: a .bmp member that does not decode        our own
// kPictureNotFound       script/scr_gui     573  LoadScriptImage: no member under any extension (throw)     fixed
// kScriptFileNotFound    script/scr_gui    2977  LoadScriptFile: the script member is missing (throw)       fixed
//
// archive(566) guards the mapping object that a mapped member is viewed
// through. Here a member is mapped straight from its file descriptor, so
// there is no such object to check and nothing raises this report.
#pragma once

#include <string_view>

namespace nesu {

// A report's source name and line.
struct ReportSite {
    std::u16string_view source;
    int line;
};

namespace sites {

inline constexpr ReportSite kActPoolEmpty{u"act", 224};
inline constexpr ReportSite kFixHeapPageEnd{u"fixheap", 70};
inline constexpr ReportSite kFixHeapNoFreeSlot{u"fixheap", 109};
inline constexpr ReportSite kComReleaseAtZero{u"lib/combase", 33};
inline constexpr ReportSite kSqliteOpenTwice{u"lib/sqlite", 52};
inline constexpr ReportSite kSqliteBeginClosed{u"lib/sqlite", 80};
inline constexpr ReportSite kSqliteCommitClosed{u"lib/sqlite", 86};
inline constexpr ReportSite kSqlitePrepareTwice{u"lib/sqlite", 169};
inline constexpr ReportSite kSafUnknownGeneration{u"archive", 1787};

inline constexpr ReportSite kSurfaceFileNotFound{u"dxdraw/dxdraw", 431};
inline constexpr ReportSite kFontCreateWhileBegun{u"dxdraw/dxdraw", 684};
inline constexpr ReportSite kFontReleaseWhileBegun{u"dxdraw/dxdraw", 640};
inline constexpr ReportSite kFontEndUnbegun{u"dxdraw/dxdraw", 728};
inline constexpr ReportSite kFontHeightOutOfRange{u"dxdraw/dxdraw", 693};
inline constexpr ReportSite kFontNoFace{u"dxdraw/dxdraw", 697};
inline constexpr ReportSite kTextEndUnbegun{u"dxdraw/dxdraw", 236};
inline constexpr ReportSite kTextMeasureUnbegun{u"dxdraw/dxdraw", 246};
inline constexpr ReportSite kPutCharNoFont{u"dxdraw/dxsurface", 559};
inline constexpr ReportSite kSurface16Bit{u"dxdraw/dxsurface", 1301};

inline constexpr ReportSite kStreamLockSecondPart{u"sound/stream", 340};
inline constexpr ReportSite kStreamLockSecondSize{u"sound/stream", 341};

inline constexpr ReportSite kNoGameData{u"main", 522};
inline constexpr ReportSite kQuitConfirmed{u"main", 295};
inline constexpr ReportSite kQuitKey{u"main", 329};
inline constexpr ReportSite kUncaughtError{u"main", 0};
inline constexpr ReportSite kAssertAbort{u"misc", 55};

inline constexpr ReportSite kJpegDecodeError{u"script/scr_gui", 517};
inline constexpr ReportSite kTiffDecodeError{u"script/scr_gui", 530};
inline constexpr ReportSite kBmpDecodeError{u"script/scr_gui", 551};
inline constexpr ReportSite kPictureNotFound{u"script/scr_gui", 573};
inline constexpr ReportSite kScriptFileNotFound{u"script/scr_gui", 2977};

}  // namespace sites
}  // namespace nesu
