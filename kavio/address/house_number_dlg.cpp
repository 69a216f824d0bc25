/*
 * Asks for a house number on a keypad, or for one of the street's number ranges from a list. On
 * opening, the ranges of all records are collected, ordered and turned into row texts; in list
 * mode a posted OK then brings up the list. OnOK is thus the entry to both ways: it opens the list
 * while list mode is on, and otherwise takes the typed number. Each way out passes through
 * EndWith.
 */
#include "address/house_number_dlg.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "address/house_locator.h"
#include "frame/pick_list_dlg.h"

namespace {

constexpr LPCTSTR kTitle = u"House Number";
// Limits the rows shown, not the entries kept, so the title's range still covers every entry.
constexpr std::size_t kMaxRows = 96;

CString Widen(const std::string& text) { return CString(std::u16string(text.begin(), text.end()).c_str()); }

// The leading digits of the typed text (blanks skipped), 0 without any; too many digits
// stop at the largest number.
int32_t TypedNumber(const CString& text) {
  // " 12A" gives 12, and 99999999999 stops at 2147483647. The cap is applied at each digit, so the
  // 64-bit product cannot overflow.
  int64_t value = 0;
  int i = 0;
  while (i < text.GetLength() && text[i] == u' ') ++i;
  for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = std::min<int64_t>(value * 10 + (text[i] - u'0'), std::numeric_limits<int32_t>::max());
  }
  return static_cast<int32_t>(value);
}

}  // namespace

CHouseNumberDlg::CHouseNumberDlg(CWnd* parent, Geodexer* reader, const RouteRecord* records, int count,
                                 CString* rangeText, BinPoint* point, UINT listMode, UINT* backWord)
    : CKeypadDlg(parent),
      reader_(reader),
      records_(records),
      count_(records ? std::max(count, 0) : 0),
      rangeText_(rangeText),
      point_(point),
      listMode_(listMode),
      backWord_(backWord) {}

CHouseNumberDlg::~CHouseNumberDlg() = default;

BOOL CHouseNumberDlg::OnInitDialog() {
  CKeypadDlg::OnInitDialog();
  if (backWord_) *backWord_ = 0;
  if (!LoadHouseRanges()) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  keyboard.page = COnScreenKeyboard::kDigitPage;
  keyboard.flags[COnScreenKeyboard::kFlagText] = 0;
  keyboard.flags[COnScreenKeyboard::kFlagBack] = 0;
  AttachKeyboard(CString(kTitle) + titleRange_);
  // The list opens once the keypad is up, so that its back key leaves the keypad behind.
  if (listMode_) PostMessage(WM_COMMAND, IDOK, 0);
  return FALSE;
}

bool CHouseNumberDlg::LoadHouseRanges() {
  HouseAttrBuffers buffers;
  if (!buffers.Allocate()) return false;
  std::vector<kavio::SegmentHouseRange> ranges;
  for (int r = 0; r < count_; ++r) {
    const std::vector<RouteRecord> segments = ReadFeatureSegments(reader_, records_[r]);
    // Segment positions start again at 0 for each record, so ranges of the previous record must
    // not be filed under this one.
    ranges.clear();
    for (size_t s = 0; s < segments.size(); ++s)
      ReadSegmentHouseRanges(reader_, segments[s], static_cast<int32_t>(s), buffers, ranges);
    for (const auto& range : ranges) {
      if (range.plainText) kavio::AddHouseRangeEntries(range.range, r, range.segment, entries_);
    }
  }
  kavio::OrderHouseRanges(entries_);
  const std::size_t shown = std::min(entries_.size(), kMaxRows);
  // Rows are made after the ordering, so row i describes entries_[i]; PickRange depends on it.
  for (std::size_t i = 0; i < shown; ++i) rows_.push_back(Widen(kavio::HouseRangeRowText(entries_[i])));
  if (!entries_.empty()) {
    titleRange_ = Widen(" (" + std::to_string(entries_.front().low) + "-" + std::to_string(entries_.back().high) + ")");
  }
  return true;
}

void CHouseNumberDlg::OnOK() {
  if (listMode_ && !rows_.empty()) {
    // False means the list's extra button was pressed. List mode is then switched off, so the next
    // OK reads the typed number.
    if (PickRange()) return;
    // The list took the top bar's title with it.
    listMode_ = 0;
    keyboard.SetTitle(CString(kTitle) + titleRange_);
    StartTitleTimer();
    return;
  }
  houseNumber = TypedNumber(keyboard.text);
  EndWith(IDOK);
}

bool CHouseNumberDlg::PickRange() {
  CPickListDlg list(this, rows_.data());
  list.title = kTitle;
  list.count = static_cast<int>(rows_.size());
  list.extraButton = 1;
  const int result = list.DoModal();
  if (result != IDOK && list.extraPressed) return false;
  const bool chosen = result == IDOK && list.selected >= 0 && list.selected < list.count;
  // The entry is used before EndWith, which empties entries_ and would leave the reference
  // dangling.
  if (chosen && TakeEntry(entries_[static_cast<size_t>(list.selected)])) {
    EndWith(IDOK);
  } else {
    EndWith(IDCANCEL);
  }
  return true;
}

// Reads the segments afresh, since only positions were kept, and checks both positions before
// writing any result.
bool CHouseNumberDlg::TakeEntry(const kavio::HouseRangeEntry& entry) {
  if (entry.record < 0 || entry.record >= count_) return false;
  const std::vector<RouteRecord> segments = ReadFeatureSegments(reader_, records_[entry.record]);
  if (entry.segment < 0 || static_cast<size_t>(entry.segment) >= segments.size()) return false;
  if (rangeText_) *rangeText_ = Widen(kavio::HouseRangeResultText(entry));
  if (point_) ReadSegmentMiddle(reader_, segments[static_cast<size_t>(entry.segment)], *point_);
  return true;
}

// Back leaves the caller's results as it cleared them.
void CHouseNumberDlg::OnBack() { EndWith(IDOK); }

void CHouseNumberDlg::EndWith(int result) {
  entries_.clear();
  rows_.clear();
  EndKeypad(result);
}
