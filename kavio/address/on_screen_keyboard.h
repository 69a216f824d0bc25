// The finger-sized keyboard of every keypad dialog. It makes no window of its own: the
// dialog hands it its template's 30 key buttons, edit box, background picture and three
// soft keys, and the keyboard lays them out, labels, enables and focuses them and turns
// key presses into the edit's text. Used on the UI thread only.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "resources/resource.h"
#include "ui/afxwin.h"

class COnScreenKeyboard {
 public:
  static constexpr int kKeyCount = 30;
  static constexpr int kFlagCount = 33;
  // Flags 0-27 enable the letter keys; the rest are these.
  static constexpr int kFlagText = 28;  // text present: Delete enabled
  static constexpr int kFlagPageKey = 29;
  static constexpr int kFlagBack = 30;     // Back soft key
  static constexpr int kFlagForward = 32;  // forward soft key and Done

  static constexpr UINT kLetterPage = 0;
  static constexpr UINT kDigitPage = 1;
  static constexpr UINT kSymbolPage = 2;

  static constexpr UINT kPlainEntry = 0;
  static constexpr UINT kLowerCaseEntry = 7;  // letters with a lower-case page
  static constexpr UINT kLatitudeEntry = 8;
  static constexpr UINT kLongitudeEntry = 9;

  // Keys of the digit and symbol pages.
  static constexpr int kDoneKey = 12;
  static constexpr int kDeleteDigitKey = 13;
  static constexpr int kForwardPageKey = 14;
  static constexpr int kBackPageKey = 15;
  // Keys of the letter page.
  static constexpr int kDashKey = 26;
  static constexpr int kSpaceKey = 27;
  static constexpr int kDeleteLetterKey = 28;
  static constexpr int kLetterPageKey = 29;

  COnScreenKeyboard();
  ~COnScreenKeyboard();
  COnScreenKeyboard(const COnScreenKeyboard&) = delete;
  COnScreenKeyboard& operator=(const COnScreenKeyboard&) = delete;

  // A copy of the edit's text; the dialogs read their result from here.
  CString text;
  UINT flags[kFlagCount];
  UINT page = kDigitPage;  // a value above 2 reads as the letter page
  UINT entryKind = kPlainEntry;
  UINT letterCase = 0;  // 1: the letter keys show lower case
  BOOL wide = FALSE;    // client area wider than 240 pixels
  int gridRows = 5;
  int gridColumns = 6;
  CString title;
  int titleLineY = -1;  // -1: no title line, the title goes to the caption

  // The label a key types: a page outside 0..2 reads as the letter page, a key that types
  // nothing on its page gives an empty text.
  static CString LetterLabel(UINT letterCase, int key);
  static CString DigitLabel(UINT page, int key);

  // Called from the dialog's OnInitDialog after it set page, entry kind and flags 28, 30.
  void Attach(CWnd* dialog, const CString& dialogTitle);
  void OnKey(int key);
  void OnDelete();
  void SwitchKeyPage(BOOL forward);
  void RefreshKeys();
  void RefreshCommandKeys();
  // Re-reads the edit after the dialog saw it change, Delete following the text.
  void SyncText();

  // Letter keys by the names that continue the typed text (mode: 1 from the fifth
  // character to '!', 2 before '!', 3 whole). Below the minimum length, or off the letter
  // page, every letter key is enabled.
  void EnableKeysForCandidates(std::span<const CString> names, int minimumLength, int fieldMode);
  // The keys for a new candidate list; TRUE when the list is short enough to open at once.
  BOOL UpdateForCandidates(std::span<const CString> names, int count, int openLimit, int minimumLength, int fieldMode);

  // The hardware keys; TRUE when the keyboard handled the message.
  BOOL PreTranslateKey(MSG* msg);

  void SetTitle(const CString& shown);
  void DrawTitle(CWnd* background, const CString& shown);
  // Paints the title shown last again (the dialogs' title timer).
  void RepaintTitle();
  void LabelLetterKeys();
  void LabelDigitKeys();
  void DeleteSoftKeys();

 private:
  enum SoftKey { kBackSoftKey, kMapSoftKey, kForwardSoftKey, kSoftKeyCount };
  struct KeyOnPage {
    UINT page;
    int key;
  };

  UINT CurrentPage() const;
  bool OnLetterPage() const { return CurrentPage() == kLetterPage; }
  bool HemisphereEntry() const { return entryKind == kLatitudeEntry || entryKind == kLongitudeEntry; }
  CWnd* Dialog() const;
  CWnd* Item(int id) const;
  CWnd* Key(int key) const { return Item(IDC_KEYPAD_KEY_FIRST + key); }
  int FocusedId() const;
  bool ItemEnabled(int id) const;
  void FocusItem(int id);
  // A focused control that goes off first passes the focus to `successor`, so that the
  // toolkit's own move along its tab order never decides.
  void SetEnabled(int id, bool on, int successor);
  int NextEnabledLetter(int key) const;

  void LayOut(int width, int height);
  void CreateSoftKeys(int width, int height);
  void ReadEdit();
  void WriteEdit();
  void ChooseHemisphere(BOOL forward);
  void MoveKeyFocus(bool down);
  int LetterFocusStep(int from, bool down) const;
  int DigitFocusStep(int from, bool down) const;
  int SoftKeyTarget() const;
  int FirstEnabled(std::span<const int> ids) const;
  void PressFocusedKey();
  BOOL PressKeyBearing(WPARAM vk);
  std::optional<KeyOnPage> KeyBearing(WPARAM vk) const;
  void ShowPage(UINT shown);
  void LabelPage();
  void ShowFocusedKeyPressed();
  void ReleasePressedKey();

  HWND dialog_{};
  int width_ = 0;
  int height_ = 0;
  CString shownTitle_;
  int pressedId_ = 0;
  std::unique_ptr<CBitmapButton> softKeys_[kSoftKeyCount];
};
