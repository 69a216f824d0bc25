/*
 * Reads the line-based text description of a map or a container into a Description, and can build
 * a map file straight from it. parseDescription takes one statement per line, the first of which
 * must choose the kind and its options. Records, parts, features and their points or texts have no
 * closing words: each statement attaches to the last item opened before it, so the order of lines
 * is the structure. Small helpers report bad words by returning false, and the parser adds the
 * line number through fail.
 */
#include <sstream>

#include "tgx_writer.h"

namespace tgxwrite {

namespace {

// Returns false so that a caller can report and give up in one statement.
bool fail(std::string* error, int line, const std::string& what) {
  *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

// The whole word must be a number: "12a" fails because only two of its three characters were used.
// Base 0 accepts prefixes, so "0x10" is 16 and "010" is 8. A word that is no number, or is out of
// range, makes stoll throw, which also ends as false.
bool number(const std::string& s, int64_t* out) {
  try {
    size_t used = 0;
    *out = std::stoll(s, &used, 0);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

// "key=value" words after the statement.
bool option(const std::string& word, const char* key, std::string* value) {
  // Including the '=' keeps a key from matching a longer word that starts with it. "level="
  // matches with an empty value, which number() then refuses.
  const std::string prefix = std::string(key) + "=";
  if (word.compare(0, prefix.size(), prefix) != 0) return false;
  *value = word.substr(prefix.size());
  return true;
}

// Splits at the first two bars, so more bars stay in the value: "A|B|c|d" has the value "c|d".
// With fewer than two bars the output is left untouched.
bool parseText(const std::string& rest, Text* out) {
  const size_t a = rest.find('|');
  const size_t b = a == std::string::npos ? a : rest.find('|', a + 1);
  if (b == std::string::npos) return false;
  *out = Text{rest.substr(0, a), rest.substr(a + 1, b - a - 1), rest.substr(b + 1)};
  return true;
}

// Drops the blanks in front and keeps those inside and at the end.
std::string restOfLine(std::istringstream& words) {
  std::string rest;
  std::getline(words, rest);
  const size_t start = rest.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : rest.substr(start);
}

// Letters are taken in the order given, and there must be four; another letter fails at once.
bool parseOrder(const std::string& letters, std::vector<Section>* out) {
  out->clear();
  for (char c : letters) {
    switch (c) {
      case 'P': out->push_back(Section::kPoints); break;
      case 'D': out->push_back(Section::kDescriptors); break;
      case 'E': out->push_back(Section::kEntries); break;
      case 'T': out->push_back(Section::kTexts); break;
      default: return false;
    }
  }
  return out->size() == 4;
}

}  // namespace

bool parseDescription(std::istream& in, Description* out, std::string* error) {
  *out = Description{};
  MapSpec& map = out->map;
  ContainerSpec& box = out->container;
  bool started = false;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::istringstream words(line);
    std::string what;
    if (!(words >> what) || what[0] == '#') continue;
    // Numbers are read as 64 bits and narrowed when stored, so 0xFFFFFFFF can be written for an
    // unsigned 32-bit key.
    int64_t v = 0;
    std::string value, word;
    if (!started) {
      if (what != "tgx" && what != "tgm") return fail(error, n, "the first statement must be tgx or tgm");
      started = true;
      out->isContainer = what == "tgm";
      while (words >> word) {
        // The allowed values are part of the condition, so "version=2" matches no branch and ends
        // in the unknown-option error.
        if (option(word, "version", &value) && (value == "0" || value == "1.0"))
          map.version0 = value == "0";
        else if (option(word, "compressed", &value))
          map.compressed = value == "1" || value == "yes";
        else if (option(word, "descriptors", &value) && (value == "10" || value == "12"))
          map.wideDescriptors = value == "12";
        else if (option(word, "points", &value) && (value == "4" || value == "8"))
          map.widePoints = value == "8";
        else if (option(word, "order", &value) && parseOrder(value, &map.order)) {
        } else if (word == "entries=reverse")
          map.reverseEntryLists = true;
        else if (option(word, "layers", &value) && number(value, &v))
          box.mapLayers = static_cast<uint8_t>(v);
        else
          return fail(error, n, "unknown option " + word);
      }
      continue;
    }
    if (what == "rect") {
      int64_t r[4];
      for (int64_t& x : r)
        if (!(words >> word) || !number(word, &x)) return fail(error, n, "rect needs four numbers");
      const Rect rect{static_cast<int32_t>(r[0]), static_cast<int32_t>(r[1]), static_cast<int32_t>(r[2]),
                      static_cast<int32_t>(r[3])};
      (out->isContainer ? box.rect : map.rect) = rect;
    } else if (what == "masks") {
      std::vector<uint16_t> masks;
      while (words >> word && number(word, &v)) masks.push_back(static_cast<uint16_t>(v));
      if (masks.size() != 8) return fail(error, n, "masks needs eight numbers");
      map.masks = masks;
    } else if (what == "class") {
      ClassEntry c;
      if (!(words >> word) || word.size() != 1) return fail(error, n, "class needs its character");
      c.classChar = word[0];
      for (uint8_t& p : c.priorities)
        if (!(words >> word) || !number(word, &v))
          return fail(error, n, "class needs seven masks");
        else
          p = static_cast<uint8_t>(v);
      // The class list comes into being with the first class statement; without one it stays
      // unset, which differs from an empty list.
      if (!map.classes) map.classes.emplace();
      map.classes->push_back(c);
    } else if (what == "meta") {
      map.metadata.push_back(restOfLine(words));
    } else if (what == "record") {
      Record r;
      while (words >> word) {
        if (option(word, "level", &value) && number(value, &v))
          r.level = static_cast<int32_t>(v);
        else if (option(word, "key", &value) && number(value, &v))
          r.key = static_cast<uint32_t>(v);
        else if (word == "empty")
          r.empty = true;
        else if (option(word, "points", &value) && (value == "4" || value == "8"))
          r.widePoints = value == "8";
        else
          return fail(error, n, "unknown record option " + word);
      }
      map.records.push_back(r);
    } else if (what == "part") {
      if (map.records.empty()) return fail(error, n, "part outside a record");
      map.records.back().parts.emplace_back();
    } else if (what == "feature") {
      if (map.records.empty()) return fail(error, n, "feature outside a record");
      Record& r = map.records.back();
      // A feature straight after its record opens the first part itself, so "part" is needed only
      // to start a further one.
      if (r.parts.empty()) r.parts.emplace_back();
      Feature f;
      if (!(words >> word) || !number(word, &v)) return fail(error, n, "feature needs its bit set");
      f.bitSet = static_cast<uint32_t>(v);
      // The bit set is the first word and the rest of the line is the text, whose name may
      // therefore hold blanks.
      if (!parseText(restOfLine(words), &f.text)) return fail(error, n, "feature needs CODE|NAME|VALUE");
      r.parts.back().features.push_back(f);
    } else if (what == "pt" || what == "sw") {
      // Checked from the outside in, because back() on an empty vector is undefined.
      if (map.records.empty() || map.records.back().parts.empty() || map.records.back().parts.back().features.empty())
        return fail(error, n, what + " outside a feature");
      Feature& f = map.records.back().parts.back().features.back();
      if (what == "sw") {
        Item item;
        item.isText = true;
        if (!parseText(restOfLine(words), &item.text)) return fail(error, n, "sw needs CODE|NAME|VALUE");
        // Texts and points share one item list, which keeps their order as written.
        f.items.push_back(item);
        continue;
      }
      int64_t x, y;
      int count = 0;
      // A line may hold several pairs; a coordinate left without its partner, as in "pt 1 2 3",
      // fails the statement.
      while (words >> word) {
        std::string second;
        if (!number(word, &x) || !(words >> second) || !number(second, &y)) return fail(error, n, "pt needs x y pairs");
        Item item;
        item.point = Point{static_cast<int32_t>(x), static_cast<int32_t>(y)};
        f.items.push_back(item);
        ++count;
      }
      if (count == 0) return fail(error, n, "pt needs x y pairs");
    } else if (what == "member" || what == "layer") {
      MemberSpec m;
      m.isLayer = what == "layer";
      // The path is one word, so it cannot hold blanks.
      if (!(words >> m.path)) return fail(error, n, what + " needs a path");
      while (words >> word) {
        if (option(word, "id", &value) && number(value, &v))
          m.permanentId = static_cast<uint16_t>(v);
        else if (option(word, "kind", &value) && number(value, &v))
          m.kind = static_cast<uint8_t>(v);
        else if (option(word, "layer", &value) && number(value, &v))
          m.layerValue = static_cast<uint32_t>(v);
        else
          return fail(error, n, "unknown member option " + word);
      }
      box.members.push_back(m);
    } else {
      return fail(error, n, "unknown statement " + what);
    }
  }
  // Reached when the input holds nothing but blank lines and comments; no line is to blame, hence
  // 0.
  if (!started) return fail(error, 0, "empty description");
  return true;
}

bool buildTgxFromDescription(std::istream& in, std::vector<uint8_t>* out, std::string* error) {
  Description d;
  // Only the map part goes to buildTgx, and a failed parse stops before it with the parser's
  // message in place.
  return parseDescription(in, &d, error) && buildTgx(d.map, out, error);
}

}  // namespace tgxwrite
