// What the three street pickers share: the keypad on the letters titled "Street Name", the
// candidates for the typed text (plain, then with the accents folded, at most 96), the keys
// that continue them, and Done with its pick list, whose extra soft key goes back to typing.
// Each picker supplies where its names come from and how a chosen name is resolved.
#pragma once

#include <string>
#include <vector>

#include "address/index_core.h"
#include "address/keypad_dlg.h"

class CStreetPickerBase : public CKeypadDlg {
 public:
  static constexpr int kMaxCandidates = 96;
  static constexpr int kOpenLimit = 6;

  // The candidates shown to the keyboard and the list, each in the picker's name form.
  const std::vector<CString>& Candidates() const { return candidates_; }

  // Nothing sets it; kept so that each picker's branches read as their data asks.
  UINT optionWord = 0;

 protected:
  CStreetPickerBase(CWnd* parent, CString& typedText, CString& result, int minimumLength, int fieldMode);

  BOOL OnInitDialog() override;
  void OnTextChanged() override;
  void OnOK() override;

  // Reads what the picker chooses from; false after its message, which cancels the picker.
  virtual bool LoadSources() = 0;
  // The names for the typed text (upper case, 8-bit), in the picker's name form, sorted by
  // street name; false after a damaged file's message.
  virtual bool CollectNames(const std::string& typed, std::vector<std::string>& names) = 0;
  // The street of a name in the picker's form.
  virtual std::string StreetOf(const std::string& name) const = 0;
  // Fills the caller's lists for the chosen street; false cancels the picker.
  virtual bool ResolveStreet(const std::string& street) = 0;

  // Shows a reader's message; the picker then ends cancelled.
  void ShowDamage(kavio::inx::Damage damage);

  CString& typedText_;
  CString& result_;

 private:
  // The typed text again: candidates and keys; true when the list should open at once.
  bool Refresh();
  void PostDone();
  void Done();
  void Cancelled();

  int minimumLength_;
  int fieldMode_;
  std::vector<CString> candidates_;
  std::vector<std::string> streets_;
  bool failed_ = false;
  bool donePosted_ = false;
};

namespace kavio {
// Whether a street name begins with the typed text, as typed or with its accents folded.
bool StreetBeginsWith(std::string_view name, std::string_view typed);
// The first bytes whose blocks may hold names for a typed first character: itself, and the
// accented letters that fold to it.
std::vector<unsigned char> FirstBytesFor(char typed);
// The same for the second character's sub-blocks.
std::vector<int> BucketsFor(std::string_view typed);
// A candidate of the maps' merged names: the map number in four places, the name and '!'.
std::string MapCandidate(int map, std::string_view street);
// The street of such a candidate.
std::string StreetOfCandidate(std::string_view candidate);
}  // namespace kavio
