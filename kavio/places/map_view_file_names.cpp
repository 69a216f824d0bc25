// The name of a file the user is about to create in "\My Documents\" (a trip, an export).
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "places/trip_file.h"
#include "places/user_files.h"

namespace {
constexpr LPCTSTR kNotAFileName = u"Please enter a file name without \\, / or :.";

// The file of the two that a new one would replace, preferring the first; empty when neither
// exists.
CString ReplacedFileName(const CString& path, const CString& companionPath) {
  const CString& existing = kavio::UserFileExists(path) ? path : companionPath;
  if (existing.IsEmpty() || !kavio::UserFileExists(existing)) return {};
  return existing.Mid(existing.ReverseFind(u'\\') + 1);
}

}  // namespace

CString CMapView::AskNewFilePath(LPCTSTR title, LPCTSTR defaultName, const char16_t* extension,
                                 const char16_t* companionExtension) {
  CTextEntryDlg& entry = address.textEntry;
  // Each question after a refusal starts from the name as typed, so that it can be mended.
  CString typed;
  for (;;) {
    if (entry.Ask({.title = title, .text = typed}) != IDOK) return {};
    typed = entry.text;
    const CString name = entry.text.IsEmpty() ? CString(defaultName) : entry.text;
    if (!kavio::IsSingleFileName(name)) {
      ShowMessageBox(kNotAFileName, 1, 0, 0);
      continue;
    }
    const CString fileName = kavio::WithExtension(name, extension);
    const CString path = CString(kavio::kMyDocumentsFolder) + fileName;
    const CString companion = companionExtension
                                  ? path.Left(path.GetLength() - CString(extension).GetLength()) + companionExtension
                                  : CString();
    const CString replaced = ReplacedFileName(path, companion);
    if (!replaced.IsEmpty() && AskYesNo(kavio::OverwriteQuestion(replaced), 0) != kYes) continue;
    return path;
  }
}
