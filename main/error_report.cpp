/*
 * Turns whatever was thrown into one kind of error exception and shows the final boxes.
 * CurrentExceptionAsError does the conversion, and ShowExceptionReport formats its result for the
 * player; ShowMissingDataBox stands apart and needs just the list of paths.
 */
#include "main/error_report.h"

#include <exception>

#include "dxdraw/error_box.h"
#include "lib/debug.h"
#include "lib/report_sites.h"
#include "lib/text.h"
#include "script/frame/script_exception.h"
#include "script/textscript/script_error.h"

namespace nesu {

ExceptionHandle CurrentExceptionAsError() {
    try {
        // Rethrows the exception being handled so that the handlers below can sort it by type.
        // With none being handled, this would end the process through std::terminate.
        throw;
    } catch (const ExceptionHandle& e) {
        return e;
    } catch (const TextScript::ScriptError2& e) {
        // Keeps the line number of the script error instead of the one in kUncaughtError.
        return MakeException(sites::kUncaughtError.source, e.line, kExceptionError, u"%s", e.message_view());
    } catch (const ScriptException& e) {
        return MakeException(sites::kUncaughtError, kExceptionError, u"ScriptException %d", e.code);
    } catch (const std::exception& e) {
        return MakeException(sites::kUncaughtError, kExceptionError, u"%s", Utf8ToUtf16(e.what()));
    } catch (...) {
        return MakeException(sites::kUncaughtError, kExceptionError, u"unknown exception");
    }
}

void ShowExceptionReport(const ExceptionHandle& e, bool write_report) {
    if (write_report) WriteExceptionReport(e);
    DxDraw::ShowErrorBoxText(platform::Owner::kNone, kExceptionCaption, FormatExceptionBoxText(e));
}

void ShowMissingDataBox(const std::vector<std::u16string>& looked_for) {
    std::u16string text = u"データがありません。";
    // The same message on a single line, for the debug output.
    std::u16string line = text;
    for (const std::u16string& path : looked_for) {
        text += u"\r\n" + path;
        line += u" " + path;
    }
    DebugOutput(line + u"\n");
    DxDraw::ShowErrorBoxText(platform::Owner::kNone, u"エラー", text);
}

}  // namespace nesu
