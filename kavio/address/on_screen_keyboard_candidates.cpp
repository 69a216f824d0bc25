// The letter keys that continue a list of names, for the dialogs that choose from one.
#include <algorithm>

#include "address/letter_candidates.h"
#include "address/on_screen_keyboard.h"

namespace {

constexpr int kMaximumCandidates = 95;

kavio::NameField FieldOf(int mode) {
  switch (mode) {
    case 1: return kavio::NameField::kFromFifth;
    case 2: return kavio::NameField::kBeforeBang;
    default: return kavio::NameField::kWhole;
  }
}

}  // namespace

void COnScreenKeyboard::EnableKeysForCandidates(std::span<const CString> names, int minimumLength, int fieldMode) {
  // A text under the minimum, such as "AB" with minimumLength 3, narrows nothing: flags 0-27 all
  // go on, and flag 28 onward keeps its values.
  if (text.GetLength() < minimumLength || !OnLetterPage()) {
    std::fill(flags, flags + kSpaceKey + 1, 1u);
    return;
  }
  const auto letters = kavio::LettersContinuing(text.str(), names, FieldOf(fieldMode));
  for (int i = 0; i < kavio::kLetterCount; ++i) flags[i] = letters[static_cast<size_t>(i)] ? 1 : 0;
}

BOOL COnScreenKeyboard::UpdateForCandidates(std::span<const CString> names, int count, int openLimit, int minimumLength,
                                            int fieldMode) {
  EnableKeysForCandidates(names, minimumLength, fieldMode);
  RefreshKeys();
  flags[kFlagText] = text.IsEmpty() ? 0 : 1;
  // The caller's count decides here, not names.size(): none or more than 95 leaves the forward
  // flag off.
  const bool offered = text.GetLength() >= minimumLength && count >= 1 && count <= kMaximumCandidates;
  flags[kFlagForward] = offered ? 1 : 0;
  RefreshCommandKeys();
  // With openLimit 5 and a long enough text, 3 names return TRUE, while 40 only turn the forward
  // flag on and leave the opening to the user.
  return offered && count <= openLimit;
}
