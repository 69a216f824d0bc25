// The favorites picker: the keypad filters the waypoint book's names by their beginning and
// its pick list hands back one favorite's name and point, or, in the delete mode, removes
// favorites from the book when the picker closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "address/keypad_dlg.h"

namespace kavio {

// The most names the picker lists at once; typing narrows a longer book.
inline constexpr std::size_t kMaxListedFavorites = 96;

// The name begins with the typed text (upper case), as it is or once each of its characters
// is upper-cased and accent-folded, so that "E" finds "ÉTAGE".
bool FavoriteNameMatches(std::u16string_view name, std::u16string_view typed);

// The places in `names` of the favorites listed for the typed text: book order, never one
// marked in `deleted`, at most kMaxListedFavorites.
std::vector<std::size_t> ListFavorites(std::span<const CString> names, const std::vector<bool>& deleted,
                                       std::u16string_view typed);

}  // namespace kavio

class CFavoritesDlg : public CKeypadDlg {
 public:
  // Mode kDeleteMode deletes the chosen favorites; any other mode picks one.
  static constexpr UINT kDeleteMode = 9;

  // The picked point goes to *latitude and *longitude (map units), both 0 without a pick.
  CFavoritesDlg(CWnd* parent, const CString& bookPath, UINT mode, int32_t* latitude, int32_t* longitude);
  ~CFavoritesDlg() override;

  // Out: the picked favorite's name.
  CString pickedName;
  // Out: 1 when the user left with a back key (the dialog then ends with IDOK and no pick).
  int back = 0;

 protected:
  BOOL OnInitDialog() override;
  void OnTextChanged() override;
  void OnOK() override;
  void OnCancel() override;
  void OnBack() override;

 private:
  // The list for the typed text and the keys for it; a short list opens at once.
  void ListNames();
  void AskDelete(std::size_t entry);
  void MarkDeleted(std::size_t entry);
  // The picked entry's point and name; FALSE (message shown) when it holds no point.
  BOOL TakePick(std::size_t entry);
  void Leave(LPCTSTR message);
  // Every way out: the book rewritten once when favorites were deleted.
  void Close(int result);
  void ClearPoint();

  CString bookPath_;
  UINT mode_;
  int32_t* latitude_;
  int32_t* longitude_;
  std::vector<std::string> entries_;
  std::vector<CString> names_;
  std::vector<bool> deleted_;
  // The names of the favorites not deleted, for the letter keys.
  std::vector<CString> liveNames_;
  bool bookChanged_ = false;
  // Places in entries_ of the listed favorites, and their names as the list shows them.
  std::vector<std::size_t> listed_;
  std::vector<CString> listedNames_;
};
