/*
 * Joins the byte-level city search to the window side: text is narrowed on the way in and widened
 * on the way out, and each open index file is wrapped as a byte source. FindCity runs the search,
 * shows its messages, then has Choose settle on one name, from which the records are drawn.
 * Without a name it returns 0 and adds nothing to the output list.
 */
#include "address/city_index.h"

#include <algorithm>
#include <new>

#include "address/city_search.h"
#include "address/index_file.h"
#include "address/index_loaders.h"
#include "frame/latin1.h"
#include "frame/pick_list_dlg.h"
#include "frame/utility.h"

namespace {

constexpr const char16_t* kListMemory = u"Insufficient memory available\nto allocate a buffer for map\nname list";
constexpr const char16_t* kMemoryCaption = u"Memory Error";
constexpr const char16_t* kPickTitle = u"City Name";

std::string Narrow(const CString& text) {
  return WideToNarrowString(std::u16string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
}

std::vector<std::string> Narrow(const std::vector<CString>& texts) {
  std::vector<std::string> narrow;
  for (const CString& t : texts) narrow.push_back(Narrow(t));
  return narrow;
}

}  // namespace

int CCityIndex::FindCity(CFile* files, int mapCount, const std::vector<CString>& baseList,
                         const std::vector<CString>& directory, std::vector<CString>& output, CString& typedName,
                         int& regionFlag) {
  regionFlag = 0;
  firstEntryName_.Empty();
  try {
    std::vector<CFileSource> sources;
    sources.reserve(static_cast<std::size_t>(std::max(mapCount, 0)));
    for (int i = 0; i < mapCount; ++i) sources.emplace_back(files[i]);
    // The addresses are taken only after the last emplace_back, since a vector that grows moves
    // its elements and would leave earlier pointers dangling.
    std::vector<kavio::inx::ByteSource*> pointers;
    for (CFileSource& s : sources) pointers.push_back(&s);
    const kavio::inx::CitySearch search =
        kavio::inx::StartCitySearch(pointers, Narrow(baseList), Narrow(directory), Narrow(typedName));
    firstEntryName_ = kavio::WidenLatin1(search.firstName);
    // Shown before the ok test, because a search that succeeds can still carry messages about
    // damaged record runs.
    ShowIndexMessages(*this, search.messages);
    if (!search.ok) return 0;
    typedName = kavio::WidenLatin1(search.typedName);
    std::string chosen;
    if (search.candidates.empty() || !Choose(search.candidates, search.typedName, chosen)) return 0;
    const kavio::inx::CityChoice choice = kavio::inx::ChooseCity(search, chosen);
    for (const std::string& record : choice.output) output.push_back(kavio::WidenLatin1(record));
    regionFlag = choice.county ? 1 : 0;
    return 1;
  } catch (const std::bad_alloc&) {
    MessageBox(kListMemory, kMemoryCaption, MB_OK);
    return 0;
  }
}

// One candidate is the typed name itself; among several the user picks a city. Candidates
// that are all counties leave no row to pick, which ends the search as a cancel does.
bool CCityIndex::Choose(const std::vector<std::string>& candidates, const std::string& typed, std::string& chosen) {
  if (candidates.size() == 1) {
    // The typed text may be just the beginning of the candidate, as SPRINGF for SPRINGFIELD;
    // ChooseCity matches city names by their beginning and still finds the records.
    chosen = typed;
    return true;
  }
  const std::vector<std::string> rows = kavio::inx::PickRows(candidates);
  if (rows.empty()) return false;
  std::vector<CString> lines;
  for (const std::string& row : rows) lines.push_back(kavio::WidenLatin1(row));
  const int row = PickListRow(AfxGetMainWnd(), kPickTitle, lines);
  if (row == CPickListDlg::kNoChoice) return false;
  // The row number fits rows as well, because lines was built from it in the same order.
  chosen = rows[static_cast<std::size_t>(row)];
  return true;
}
