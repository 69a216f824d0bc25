/*
 * Reads contacts out of vCard text and puts changed fields back by replacing byte ranges, so that
 * the rest of the text is copied as it stands. ScanCards joins folded lines, parses them into a
 * Card and hands each finished card to a visitor. Pick then chooses the properties that matter,
 * and ContactOf decodes them into a Contact. Rewrite makes the same choice, compares the decoded
 * fields with the wanted ones and edits only the lines that differ. Reading and writing must agree
 * on Pick and on the escaping, or an unchanged field would look changed.
 */
#include "vcard.h"

#include <algorithm>
#include <initializer_list>

#include "platform/text.h"

namespace platform::vcard {

namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr size_t kFoldOctets = 75;
constexpr char kLineEnd[] = "\r\n";
constexpr char16_t kReplacement = u'\uFFFD';

// Structured values: the parts of N and ADR, and how many parts a full value has.
constexpr size_t kFamily = 0, kGiven = 1, kAdditional = 2, kNameParts = 5;
// Indexes count from zero. Parts 0, 1 and 6 of an address have no constant because they are not
// read; Structured carries them over unchanged.
constexpr size_t kStreet = 2, kLocality = 3, kRegion = 4, kPostalCode = 5, kAddressParts = 7;

constexpr std::string_view kPositionName = "X-KAVIO-POSITION";

struct Property {
  Range lines;                     // in the file, folds and line end included
  std::string text;                // unfolded
  size_t colon = 0;                // ends the group, name and parameters
  std::string name;                // upper case, without its group
  std::vector<std::string> types;  // upper case, without PREF
  bool plain = true;               // no transfer encoding

  // Includes the colon, so that Head() followed by a new value is a complete logical line. The
  // view points into `text` and must not outlive the property.
  std::string_view Head() const { return std::string_view(text).substr(0, colon + 1); }
  std::string_view Value() const { return std::string_view(text).substr(colon + 1); }
  bool HasType(std::string_view type) const { return std::find(types.begin(), types.end(), type) != types.end(); }
};

struct Card {
  // Counts outermost cards from 0 in file order, unfinished ones included, so it matches the
  // position in the result of ReadCards.
  int index = 0;
  std::vector<Property> properties;  // of the card itself, not of cards nested in it
  std::string version;
  size_t end = kNone;  // where the END line starts; kNone when the card does not end
  // Set when a line was left out because the card already held kMaxCardProperties. Such a card is
  // known only in part, so IsWritable refuses it.
  bool capped = false;
};

// The properties the fields are read from.
struct Owned {
  // These point into Card::properties, so they hold only while that card lives and its vector does
  // not change. Null means the card has no such property.
  const Property* fn = nullptr;
  const Property* n = nullptr;
  const Property* home = nullptr;
  // Read into the contact but never written: IsWritable, Rewrite and OwnedLines all leave it out.
  const Property* work = nullptr;
  const Property* position = nullptr;
};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII letters change, whatever the locale, so bytes of UTF-8 sequences pass through
    // intact.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The logical lines of a text: a physical line ends at LF (a CR before it dropped), and a
// line that starts with a blank or a tab continues the one before, without that blank.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // Puts the unfolded line in `line` and the bytes it came from in `range`, folds and line end
  // included, so a caller can replace the whole of it. For "AB", CRLF, a blank and "C", the line
  // is "ABC" and the range covers all of those bytes.
  bool Next(std::string& line, Range& range) {
    if (pos_ >= text_.size()) return false;
    range.first = pos_;
    line.clear();
    bool continuation = false;
    do {
      const size_t newline = text_.find('\n', pos_);
      const size_t end = newline == kNone ? text_.size() : newline;
      size_t contentEnd = end;
      // The test against pos_ keeps an empty physical line from looking at the byte before it,
      // which belongs to the line above.
      if (contentEnd > pos_ && text_[contentEnd - 1] == '\r') --contentEnd;
      const size_t start = pos_ + (continuation ? 1 : 0);
      if (contentEnd > start) line.append(text_.substr(start, contentEnd - start));
      pos_ = newline == kNone ? text_.size() : newline + 1;
      continuation = true;
    } while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'));
    range.second = pos_;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The ':' that ends the name and parameters; one inside a quoted parameter value does not.
size_t FindValueColon(std::string_view text) {
  // A quote counts only after the first ';', where parameters begin. If a quote is left open no
  // colon is found, and ParseProperty drops the line.
  bool inParameters = false, quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ';') {
      inParameters = true;
    } else if (c == '"' && inParameters) {
      quoted = !quoted;
    } else if (c == ':' && !quoted) {
      return i;
    }
  }
  return kNone;
}

// Gives at least one part, even for empty text, so a caller may use front() unchecked. The parts
// are views into `text`.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char delimiter) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == delimiter && !quoted) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

bool IsTransferEncoding(std::string_view upper) {
  return upper == "QUOTED-PRINTABLE" || upper == "BASE64" || upper == "B";
}

void AddType(Property& property, std::string type) {
  if (!type.empty() && type != "PREF") property.types.push_back(std::move(type));
}

// TYPE=HOME,POSTAL, type="work,pref", ENCODING=..., and the bare HOME or QUOTED-PRINTABLE
// of older cards.
void AddParameter(Property& property, std::string_view parameter) {
  std::string value;
  const size_t equals = parameter.find('=');
  // Quotes go before the value is split, so "work,pref" in quotes becomes WORK,PREF and is then
  // cut at the comma; AddType keeps only WORK.
  for (char c : equals == kNone ? parameter : parameter.substr(equals + 1)) {
    if (c != '"') value += c;
  }
  value = Upper(Trim(value));
  // Without '=' the word is either an encoding or a type. 7BIT and 8BIT leave the text readable as
  // it is, so they neither clear `plain` nor count as a type, which would stop an ADR from being
  // untyped.
  if (equals == kNone) {
    if (IsTransferEncoding(value)) {
      property.plain = false;
    } else if (value != "7BIT" && value != "8BIT") {
      AddType(property, std::move(value));
    }
    return;
  }
  const std::string key = Upper(Trim(parameter.substr(0, equals)));
  if (key == "ENCODING" && IsTransferEncoding(value)) property.plain = false;
  // Other parameters are not stored separately, but they survive a rewrite because Head() keeps
  // the original text.
  if (key != "TYPE") return;
  for (std::string_view type : SplitOutsideQuotes(value, ',')) AddType(property, std::string(Trim(type)));
}

// Returns false, with `property` untouched, for a line without a value colon or without a name.
// `colon` is an offset into `text`, so both have to come from the same unfolded line.
bool ParseProperty(std::string_view text, Range lines, Property& property) {
  const size_t colon = FindValueColon(text);
  if (colon == kNone) return false;
  const std::vector<std::string_view> parts = SplitOutsideQuotes(text.substr(0, colon), ';');
  std::string_view name = Trim(parts.front());
  // Drops the group: "item1.ADR" is looked up as ADR, while the group itself stays in Head().
  if (const size_t dot = name.find('.'); dot != kNone) name.remove_prefix(dot + 1);
  if (name.empty()) return false;
  property = Property{};
  property.lines = lines;
  property.colon = colon;
  property.name = Upper(name);
  for (size_t i = 1; i < parts.size(); ++i) AddParameter(property, parts[i]);
  property.text = std::string(text);
  return true;
}

bool EqualsUpper(std::string_view text, std::string_view upper) {
  // The sizes are compared first because std::equal takes its length from the first range alone.
  // `upper` must already be in upper case, as only the other side is converted.
  return text.size() == upper.size() && std::equal(text.begin(), text.end(), upper.begin(), [](char a, char b) {
           return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
         });
}

// "BEGIN:VCARD" or "END:VCARD", without regard to case.
bool IsMarker(std::string_view line, std::string_view word) {
  const size_t colon = line.find(':');
  return colon != kNone && EqualsUpper(Trim(line.substr(0, colon)), word) &&
         EqualsUpper(Trim(line.substr(colon + 1)), "VCARD");
}

// Calls `visit(card)` for each card when its END is read, or at the end of the text for a
// card that does not end; stops when it returns false. Cards nested in a card (the agent
// of older cards) belong to it and are not visited.
template <class Visit>
void ScanCards(std::string_view text, Visit visit) {
  LineReader reader(text);
  std::string line;
  Range range;
  Card card;
  // 0 outside any card, 1 in a card, more in cards nested in it. Only lines read at depth 1 become
  // properties.
  size_t depth = 0;
  int count = 0;
  while (reader.Next(line, range)) {
    const bool begin = IsMarker(line, "BEGIN");
    if (depth == 0) {
      if (begin) {
        card = Card{};
        card.index = count++;
        depth = 1;
      }
      continue;
    }
    if (begin || IsMarker(line, "END")) {
      depth = begin ? depth + 1 : depth - 1;
      if (depth > 0) continue;
      // The start of the END line is where Rewrite inserts added properties.
      card.end = range.first;
      if (!visit(card)) return;
      continue;
    }
    if (depth > 1) continue;
    // Checked before parsing, so any further line at this depth marks the card as capped, even one
    // that would not parse.
    if (card.properties.size() >= kMaxCardProperties) {
      card.capped = true;
      continue;
    }
    Property property;
    if (!ParseProperty(line, range, property)) continue;
    // The first VERSION that is not empty counts; later ones are kept as properties but do not
    // change it.
    if (property.name == "VERSION" && card.version.empty()) card.version = Trim(property.Value());
    card.properties.push_back(std::move(property));
  }
  // The text ended inside a card. It is still visited, with `end` left at kNone, so it can be read
  // but not written.
  if (depth > 0) visit(card);
}

// The home address is the first ADR typed home, else the first without a type.
Owned Pick(const Card& card) {
  Owned owned;
  const Property* untyped = nullptr;
  for (const Property& p : card.properties) {
    // Keeps the earliest match, so later duplicates are neither read nor rewritten.
    const auto first = [&p](const Property*& slot) {
      if (!slot) slot = &p;
    };
    if (p.name == "FN") first(owned.fn);
    if (p.name == "N") first(owned.n);
    if (p.name == kPositionName) first(owned.position);
    if (p.name != "ADR") continue;
    // These tests are independent: an address typed both home and work fills both slots.
    if (p.HasType("HOME")) first(owned.home);
    if (p.HasType("WORK")) first(owned.work);
    // PREF is not stored as a type, so an ADR whose only type is PREF still counts as untyped.
    if (p.types.empty()) first(untyped);
  }
  if (!owned.home) owned.home = untyped;
  return owned;
}

bool IsWritable(const Card& card, const Owned& owned) {
  // Without an END there is no place to add lines, and in a capped card an owned property might be
  // among the lines left out.
  if (card.end == kNone || card.capped || (card.version != "3.0" && card.version != "4.0")) return false;
  for (const Property* p : {owned.fn, owned.n, owned.home, owned.position}) {
    // Rewrite keeps the old parameters, so plain text written under a transfer encoding would be
    // decoded wrongly by the next reader.
    if (p && !p->plain) return false;
  }
  return true;
}

std::string Unescape(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept. An unknown escape keeps its
    // backslash too, so "\x" stays two characters.
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    const char escaped = raw[++i];
    if (escaped == 'n' || escaped == 'N') {
      out += '\n';
    } else if (escaped == ',' || escaped == ';' || escaped == ':' || escaped == '\\') {
      out += escaped;
    } else {
      out += '\\';
      out += escaped;
    }
  }
  return out;
}

CString Decoded(std::string_view raw) {
  // Unescaping may run on the bytes before conversion, because a backslash or another ASCII
  // character never occurs inside a multi-byte UTF-8 sequence.
  std::u16string text = Utf8ToUtf16(Unescape(raw));
  std::replace(text.begin(), text.end(), u'\0', kReplacement);
  // Lines end at LF alone, so a CR left inside a value is a line break of an odd writer; it is
  // written back as "\n", and reads so from the start.
  std::replace(text.begin(), text.end(), u'\r', u'\n');
  return CString(std::move(text));
}

std::string Escaped(const CString& text) {
  std::string out;
  // StoredText comes first, so that a CR or CRLF has become a single LF by the time line breaks
  // are escaped. No raw line break can then end the property line early. The text "a;b" is written
  // as "a\;b", and Unescape reverses that.
  for (char c : Utf16ToUtf8(StoredText(text.str()))) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '\\' || c == ',' || c == ';') out += '\\';
    out += c;
  }
  return out;
}

// The parts of a structured value, split at each ';' that no backslash escapes.
std::vector<std::string_view> SplitStructured(std::string_view value) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\') {
      // Steps over the escaped character, so "a;b\;c" gives "a" and "b\;c". Parts keep their
      // escapes; Decoded removes them later. Unescaping before the split would make a literal ';'
      // look like a separator.
      ++i;
    } else if (value[i] == ';') {
      parts.push_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(value.substr(std::min(start, value.size())));
  return parts;
}

// A missing property and one in a transfer encoding both read as empty; IsWritable is what tells
// the two apart.
CString Text(const Property* p) { return p && p->plain ? Decoded(p->Value()) : CString(); }

CString Part(const std::vector<std::string_view>& parts, size_t index) {
  // Values may have fewer parts than a full one: "Doe;Jane" reads with an empty middle name.
  return index < parts.size() ? Decoded(parts[index]) : CString();
}

// The views point into the property's text, so it has to outlive them.
std::vector<std::string_view> PartsOf(const Property* p) {
  return p && p->plain ? SplitStructured(p->Value()) : std::vector<std::string_view>{};
}

ContactAddress AddressOf(const Property* p) {
  const auto parts = PartsOf(p);
  return {Part(parts, kStreet), Part(parts, kLocality), Part(parts, kRegion), Part(parts, kPostalCode)};
}

Contact ContactOf(const Card& card) {
  const Owned owned = Pick(card);
  Contact contact;
  contact.id.card = card.index;
  contact.fileAs = Text(owned.fn);
  const auto name = PartsOf(owned.n);
  contact.lastName = Part(name, kFamily);
  contact.firstName = Part(name, kGiven);
  contact.middleName = Part(name, kAdditional);
  contact.home = AddressOf(owned.home);
  contact.work = AddressOf(owned.work);
  contact.position = Text(owned.position);
  contact.writable = IsWritable(card, owned);
  return contact;
}

// Holds references, so it is meant for a braced list used within one call. `index` is the place of
// the part in the structured value.
struct PartChange {
  size_t index;
  const CString& current;
  const CString& updated;
};

bool Changed(std::initializer_list<PartChange> changes) {
  return std::any_of(changes.begin(), changes.end(), [](const PartChange& c) { return c.current != c.updated; });
}

bool EndsInUnpairedBackslash(std::string_view part) {
  // Pairs of backslashes are escaped backslashes, so only an odd count leaves one open: two at the
  // end give false, three give true. For a part of nothing but backslashes the whole length is
  // counted.
  const size_t kept = part.find_last_not_of('\\');
  const size_t backslashes = part.size() - (kept == kNone ? 0 : kept + 1);
  return backslashes % 2 == 1;
}

// A structured value with the changed parts written anew and every other part as it was.
std::string Structured(const Property* p, std::initializer_list<PartChange> changes, size_t fullParts) {
  std::vector<std::string> parts;
  // Parts are copied with their escapes, so an unchanged one is written back byte for byte. A null
  // property gives no parts and starts from empty ones.
  for (std::string_view part : PartsOf(p)) parts.emplace_back(part);
  if (parts.size() < fullParts) {
    // The last part may end in an unpaired backslash, which would escape the ';' after it.
    if (!parts.empty() && EndsInUnpairedBackslash(parts.back())) parts.back() = Escaped(Decoded(parts.back()));
    // Makes every index used by the callers valid before the changes are applied. Values that
    // already have more parts than usual are not cut.
    parts.resize(fullParts);
  }
  for (const PartChange& c : changes) {
    if (c.current != c.updated) parts[c.index] = Escaped(c.updated);
  }
  std::string value;
  // With "Doe;Jane" and a new middle name "Ann", the five parts join to "Doe;Jane;Ann;;".
  for (size_t i = 0; i < parts.size(); ++i) value += (i ? ";" : "") + parts[i];
  return value;
}

std::string NameValue(const Property* n, const Contact& current, const Contact& updated) {
  return Structured(n,
                    {{kFamily, current.lastName, updated.lastName},
                     {kGiven, current.firstName, updated.firstName},
                     {kAdditional, current.middleName, updated.middleName}},
                    kNameParts);
}

std::string AddressValue(const Property* adr, const ContactAddress& current, const ContactAddress& updated) {
  return Structured(adr,
                    {{kStreet, current.street, updated.street},
                     {kLocality, current.city, updated.city},
                     {kRegion, current.state, updated.state},
                     {kPostalCode, current.postalCode, updated.postalCode}},
                    kAddressParts);
}

bool NameChanged(const Contact& a, const Contact& b) {
  return Changed({{kFamily, a.lastName, b.lastName},
                  {kGiven, a.firstName, b.firstName},
                  {kAdditional, a.middleName, b.middleName}});
}

bool AddressChanged(const ContactAddress& a, const ContactAddress& b) {
  return Changed({{kStreet, a.street, b.street},
                  {kLocality, a.city, b.city},
                  {kRegion, a.state, b.state},
                  {kPostalCode, a.postalCode, b.postalCode}});
}

// Replaces the bytes in `lines`, line end included, so `replacement` must bring its own; FoldLine
// adds it.
struct Edit {
  Range lines;
  std::string replacement;
};

std::optional<std::string> Rewrite(std::string_view text, const Card& card, const Contact& updated) {
  const Owned owned = Pick(card);
  if (!IsWritable(card, owned)) return std::nullopt;
  // Decoded exactly as ReadCards does it, so a contact that was read and passed back unchanged
  // produces no edits and the text comes out the same.
  const Contact current = ContactOf(card);
  std::vector<Edit> edits;
  std::string added;
  size_t additions = 0;
  // A changed property keeps its group, name and parameters; a missing one is added.
  const auto change = [&](const Property* p, std::string_view newHead, const std::string& value) {
    if (p) {
      edits.push_back({p->lines, FoldLine(std::string(p->Head()) + value)});
    } else {
      added += FoldLine(std::string(newHead) + value);
      ++additions;
    }
  };
  if (current.fileAs != updated.fileAs) change(owned.fn, "FN:", Escaped(updated.fileAs));
  if (NameChanged(current, updated)) change(owned.n, "N:", NameValue(owned.n, current, updated));
  if (AddressChanged(current.home, updated.home)) {
    change(owned.home, "ADR;TYPE=home:", AddressValue(owned.home, current.home, updated.home));
  }
  // The name must match kPositionName, which Pick searches for, or an added line would not be read
  // back.
  if (current.position != updated.position) change(owned.position, "X-KAVIO-POSITION:", Escaped(updated.position));
  // Added lines past the cap would not be read back.
  if (card.properties.size() + additions > kMaxCardProperties) return std::nullopt;

  // Edits were collected field by field, but the copy below only moves forward, so they have to be
  // in file order. Their ranges do not overlap, since each comes from a different property.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.lines.first < b.lines.first; });
  std::string out;
  out.reserve(text.size() + added.size());
  size_t pos = 0;
  for (const Edit& edit : edits) {
    out.append(text.substr(pos, edit.lines.first - pos));
    out += edit.replacement;
    pos = edit.lines.second;
  }
  // Property lines come before the END line of their card, so card.end is not before `pos`. Added
  // lines go between this copy and the END line.
  out.append(text.substr(pos, card.end - pos));
  out += added;
  out.append(text.substr(card.end));
  return out;
}

}  // namespace

std::vector<Contact> ReadCards(std::string_view text) {
  std::vector<Contact> cards;
  ScanCards(text, [&](const Card& card) {
    cards.push_back(ContactOf(card));
    return true;
  });
  return cards;
}

std::optional<std::string> WriteOwnedFields(std::string_view text, int index, const Contact& updated) {
  // Stays empty when no card has the index, and takes on Rewrite's empty result when the card
  // cannot be written.
  std::optional<std::string> written;
  ScanCards(text, [&](const Card& card) {
    if (card.index != index) return true;
    written = Rewrite(text, card, updated);
    return false;
  });
  return written;
}

std::vector<Range> OwnedLines(std::string_view text, int index) {
  std::vector<Range> lines;
  ScanCards(text, [&](const Card& card) {
    if (card.index != index) return true;
    const Owned owned = Pick(card);
    // Writability is not checked here, so lines are also listed for a card that WriteOwnedFields
    // would refuse.
    for (const Property* p : {owned.fn, owned.n, owned.home, owned.position}) {
      if (p) lines.push_back(p->lines);
    }
    std::sort(lines.begin(), lines.end());
    return false;
  });
  return lines;
}

std::string NewCard(const Contact& contact, std::string_view uid) {
  // Serves as the current state, so that NameValue and AddressValue see each field that is set as
  // a change and write it.
  const Contact none;
  std::string card = std::string("BEGIN:VCARD") + kLineEnd + "VERSION:3.0" + kLineEnd;
  card += FoldLine(std::string("UID:") + std::string(uid));
  card += FoldLine("FN:" + Escaped(contact.fileAs));
  // FN and N are written even when empty, N then as ";;;;". The address and the position are left
  // out when empty.
  card += FoldLine("N:" + NameValue(nullptr, none, contact));
  if (!contact.home.IsEmpty()) card += FoldLine("ADR;TYPE=home:" + AddressValue(nullptr, none.home, contact.home));
  if (!contact.position.IsEmpty()) card += FoldLine(std::string(kPositionName) + ":" + Escaped(contact.position));
  return card + "END:VCARD" + kLineEnd;
}

std::string FoldLine(std::string_view line) {
  std::string out;
  size_t limit = kFoldOctets;
  while (line.size() > limit) {
    // The cut moves back to the start of a character. If a two-byte character fills bytes 74 and
    // 75, the cut goes from 75 to 74 and the whole character moves to the next line.
    size_t cut = limit;
    while (cut > 0 && IsContinuationByte(line[cut])) --cut;
    // A cut of 0 would remove nothing from the line, and the loop would not end.
    if (cut == 0) cut = limit;  // not UTF-8: any cut will do
    out.append(line.substr(0, cut));
    out += kLineEnd;
    out += ' ';
    line.remove_prefix(cut);
    limit = kFoldOctets - 1;  // the blank that marks the fold counts
  }
  out.append(line);
  out += kLineEnd;
  return out;
}

std::u16string StoredText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      // CRLF counts as one break: the LF is skipped here and the CR becomes the "\n". A CR on its
      // own becomes "\n" as well.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u'\n';
    } else {
      out += c == u'\0' ? kReplacement : c;
    }
  }
  // A surrogate without its pair is written as U+FFFD.
  return Utf8ToUtf16(Utf16ToUtf8(out));
}

}  // namespace platform::vcard
