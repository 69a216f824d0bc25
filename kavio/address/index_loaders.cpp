/*
 * Runs the index readers over the open files and turns their reports into messages and strings.
 * Each Load wraps the files as byte sources, narrows its texts and passes a reader call to
 * RunLoad, which shows the messages and returns the report. Only a report marked ok reaches the
 * caller's list, so a failed load leaves that list as it was. The files must stay open until Load
 * returns.
 */
#include "address/index_loaders.h"

#include <memory>
#include <new>

#include "address/index_core.h"
#include "address/index_file.h"
#include "frame/utility.h"

namespace {

using kavio::inx::LoadReport;

constexpr const char16_t* kListMemory = u"Insufficient memory available\nto allocate a buffer for map\nname list";
constexpr const char16_t* kMemoryCaption = u"Memory Error";

// The open files as byte sources, for as long as the load runs.
class FileSources {
 public:
  FileSources(CFile* files, int count) {
    for (int i = 0; i < count; ++i) {
      // Each source is its own heap object, so the pointer kept beside it stays good when the
      // vector grows.
      sources_.push_back(std::make_unique<CFileSource>(files[i]));
      pointers_.push_back(sources_.back().get());
    }
  }
  kavio::inx::Sources Get() const { return pointers_; }

 private:
  std::vector<std::unique_ptr<CFileSource>> sources_;
  std::vector<kavio::inx::ByteSource*> pointers_;
};

CString Wide(std::string_view narrow) {
  CString text;
  NarrowToCString(std::string(narrow).c_str(), text);
  return text;
}

std::vector<std::string> Narrow(const std::vector<CString>& texts) {
  std::vector<std::string> narrow;
  for (const CString& t : texts)
    narrow.push_back(WideToNarrowString(std::u16string_view(t.GetString(), t.GetLength())));
  return narrow;
}

std::string Narrow(LPCTSTR text) { return WideToNarrowString(text ? text : u""); }

// Runs a load under the wait cursor and shows what it reports; nullopt after a message.
template <class Load>
std::optional<LoadReport> RunLoad(CWnd& owner, Load load) {
  CWaitCursor wait;
  LoadReport report;
  // Running out of memory drops the whole report. A reader that gives up sets ok to false instead,
  // and that report is still returned once its messages are shown.
  try {
    report = load();
  } catch (const std::bad_alloc&) {
    owner.MessageBox(kListMemory, kMemoryCaption, MB_OK);
    return std::nullopt;
  }
  ShowIndexMessages(owner, report.messages);
  return report;
}

}  // namespace

void ShowIndexMessages(CWnd& owner, const std::vector<kavio::inx::Damage>& messages) {
  for (kavio::inx::Damage damage : messages) {
    const char* caption = kavio::inx::DamageCaption(damage);
    // Held in a named string so that the pointer passed below stays valid during the call.
    const CString captionText = caption ? Wide(caption) : CString();
    owner.MessageBox(Wide(kavio::inx::DamageMessage(damage)), caption ? captionText.GetString() : nullptr, MB_OK);
  }
}

namespace {

void AppendEntries(const LoadReport& report, std::vector<CString>& output) {
  for (const std::string& entry : report.entries) output.push_back(Wide(entry));
}

}  // namespace

int CIndexCountryList::Load(CFile* files, int count, LPCTSTR areaText, std::vector<CString>& results) {
  const FileSources sources(files, count);
  const std::string area = Narrow(areaText);
  const auto report = RunLoad(*this, [&] { return kavio::inx::LoadCountryList(sources.Get(), area); });
  if (!report || !report->ok) return 0;
  // Cleared only past the failure return, since these results replace the old list; the other two
  // loads append.
  results.clear();
  AppendEntries(*report, results);
  return 1;
}

int CCityIndexLoader::Load(CFile* files, int mapCount, const std::vector<CString>& baseList,
                           std::vector<CString>& output, LPCTSTR typedCity) {
  const FileSources sources(files, mapCount);
  const std::vector<std::string> bases = Narrow(baseList);
  const std::string typed = Narrow(typedCity);
  const auto report = RunLoad(*this, [&] { return kavio::inx::LoadCities(sources.Get(), bases, typed); });
  if (!report || !report->ok) return 0;
  AppendEntries(*report, output);
  return 1;
}

int CZipIndexLoader::Load(CFile* files, int mapCount, int& counter, const std::vector<CString>& baseList,
                          std::vector<CString>& output, LPCTSTR typedCode) {
  // Set first, so that a failed load leaves 0 and not an earlier count.
  counter = 0;
  const FileSources sources(files, mapCount);
  const std::vector<std::string> bases = Narrow(baseList);
  const std::string typed = Narrow(typedCode);
  const auto report = RunLoad(*this, [&] { return kavio::inx::LoadPostalCodes(sources.Get(), bases, typed); });
  if (!report || !report->ok) return 0;
  AppendEntries(*report, output);
  // Counts this load alone: with 3 strings already in output and 2 entries found, it is 2.
  counter = static_cast<int>(report->entries.size());
  return 1;
}
