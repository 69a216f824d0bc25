// The contact folder's card text (platform/base/src/vcard.h). The input is one file's text.
// Every card is read; each of the first writable cards is written back with changes the
// program makes (a position, fields moved between each other, text from the input, fields
// cleared) and read again. Checks: the changed card reads back as written (a field that did
// not change as it was; the work address as it was, or as the home address when one ADR is
// typed both), the other cards as before; every byte outside the card's owned
// lines stays; writing the same fields again changes nothing; a new card of those fields
// reads back whole, its lines folded at 75 octets.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "vcard.h"

namespace {

namespace vcard = platform::vcard;
using platform::Contact;
using platform::ContactAddress;

constexpr size_t kCardsWritten = 4;
constexpr size_t kInputTextBytes = 96;
constexpr size_t kFoldOctets = 75;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

bool SameAddress(const ContactAddress& a, const ContactAddress& b) {
  return a.street == b.street && a.city == b.city && a.state == b.state && a.postalCode == b.postalCode;
}

bool SameFields(const Contact& a, const Contact& b) {
  return a.id == b.id && a.fileAs == b.fileAs && a.firstName == b.firstName && a.middleName == b.middleName &&
         a.lastName == b.lastName && SameAddress(a.home, b.home) && SameAddress(a.work, b.work) &&
         a.position == b.position && a.writable == b.writable;
}

void Print(const char* label, const Contact& c) {
  std::fprintf(stderr, "%s: card %d [%s] [%s|%s|%s] home [%s|%s|%s|%s] work [%s|%s|%s|%s] [%s] %s\n", label, c.id.card,
               c.fileAs.ToUtf8().c_str(), c.lastName.ToUtf8().c_str(), c.firstName.ToUtf8().c_str(),
               c.middleName.ToUtf8().c_str(), c.home.street.ToUtf8().c_str(), c.home.city.ToUtf8().c_str(),
               c.home.state.ToUtf8().c_str(), c.home.postalCode.ToUtf8().c_str(), c.work.street.ToUtf8().c_str(),
               c.work.city.ToUtf8().c_str(), c.work.state.ToUtf8().c_str(), c.work.postalCode.ToUtf8().c_str(),
               c.position.ToUtf8().c_str(), c.writable ? "writable" : "read-only");
}

void CheckSame(const Contact& read, const Contact& expected, const char* what) {
  if (SameFields(read, expected)) return;
  Print("read", read);
  Print("expected", expected);
  Check(false, what);
}

CString Stored(const CString& text) { return CString(vcard::StoredText(text.str())); }

// A field reads back as it was when unchanged, else as the text once stored.
CString After(const CString& before, const CString& updated) { return before == updated ? before : Stored(updated); }

Contact Expected(const Contact& before, const Contact& updated) {
  Contact expected = before;
  expected.fileAs = After(before.fileAs, updated.fileAs);
  expected.firstName = After(before.firstName, updated.firstName);
  expected.middleName = After(before.middleName, updated.middleName);
  expected.lastName = After(before.lastName, updated.lastName);
  expected.home = {After(before.home.street, updated.home.street), After(before.home.city, updated.home.city),
                   After(before.home.state, updated.home.state),
                   After(before.home.postalCode, updated.home.postalCode)};
  expected.position = After(before.position, updated.position);
  return expected;
}

std::string Without(std::string_view text, const std::vector<vcard::Range>& ranges) {
  std::string rest;
  size_t pos = 0;
  for (const auto& [first, second] : ranges) {
    rest.append(text.substr(pos, first - pos));
    pos = second;
  }
  return rest.append(text.substr(pos));
}

std::vector<Contact> Changes(const Contact& card, std::string_view input) {
  const CString text = CString::FromUtf8(input.substr(0, kInputTextBytes));
  std::vector<Contact> changes(4, card);
  CString position;
  position.Format(u"W%u,%u;H%u,%u", static_cast<unsigned>(input.size()), static_cast<unsigned>(card.id.card), 17100u,
                  45484900u);
  changes[0].position = position;
  Contact& moved = changes[1];
  moved.fileAs = card.lastName + u", " + card.firstName;
  moved.firstName = card.home.street;
  moved.lastName = card.fileAs;
  moved.home = {card.work.city, card.position, card.middleName, card.work.street};
  moved.position = card.home.city;
  Contact& typed = changes[2];
  typed.fileAs = typed.firstName = typed.middleName = typed.lastName = text;
  typed.home = {text, text, text, text};
  typed.position = text;
  changes[3].fileAs = changes[3].firstName = changes[3].middleName = changes[3].lastName = CString();
  changes[3].home = {};
  changes[3].position = CString();
  return changes;
}

void CheckWrite(std::string_view text, const std::vector<Contact>& cards, const Contact& updated) {
  const int index = updated.id.card;
  const auto written = vcard::WriteOwnedFields(text, index, updated);
  Check(written.has_value(), "a writable card is written");
  const std::vector<Contact> again = vcard::ReadCards(*written);
  Check(again.size() == cards.size(), "the same number of cards");
  for (size_t i = 0; i < cards.size(); ++i) {
    Contact expected = static_cast<int>(i) == index ? Expected(cards[i], updated) : cards[i];
    // One ADR typed both home and work is both addresses: a new home address moves the work one.
    if (static_cast<int>(i) == index && SameAddress(cards[i].home, cards[i].work) &&
        !SameAddress(again[i].work, cards[i].work)) {
      expected.work = expected.home;
    }
    CheckSame(again[i], expected, "the cards read back as written");
  }
  Check(Without(text, vcard::OwnedLines(text, index)) == Without(*written, vcard::OwnedLines(*written, index)),
        "lines not owned stay as they were");
  Check(vcard::WriteOwnedFields(*written, index, updated) == *written, "writing the same fields again changes nothing");
}

void CheckNewCard(const Contact& contact) {
  const std::string card = vcard::NewCard(contact, "0f1e2d3c-4b5a-4697-8877-665544332211");
  const std::vector<Contact> read = vcard::ReadCards(card);
  Check(read.size() == 1, "a new card reads back as one card");
  Contact expected = Expected(Contact{}, contact);
  CheckSame(read[0], expected, "a new card reads back as written");
  for (size_t start = 0, end; (end = card.find("\r\n", start)) != std::string::npos; start = end + 2) {
    Check(end - start <= kFoldOctets, "written lines are at most 75 octets");
    Check(card[start] != ' ' || (static_cast<unsigned char>(card[start + 1]) & 0xC0) != 0x80,
          "a fold never cuts a character");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<Contact> cards = vcard::ReadCards(text);
  size_t written = 0;
  for (const Contact& card : cards) {
    Check(card.id.file.empty() && card.id.card == static_cast<int>(&card - cards.data()),
          "cards are numbered in order");
    if (!card.writable) {
      Check(!vcard::WriteOwnedFields(text, card.id.card, card).has_value(), "a card not writable is never written");
      continue;
    }
    if (written++ == kCardsWritten) break;
    for (const Contact& updated : Changes(card, text)) {
      CheckWrite(text, cards, updated);
      CheckNewCard(updated);
    }
  }
  return 0;
}
