// The handheld's contacts: a folder of vCard files, one or more cards each (the layout that
// vdir tools keep). Every "*.vcf" file in the folder is read; other files (a sync tool's
// metadata, temporaries) are passed over. Cards of versions 3.0 and 4.0 are read and written;
// older cards (2.1) are read as far as their text is plain and never rewritten.
//
// A write changes only what the program owns of a card (FN, N's name parts, the home ADR's
// street, locality, region and postal code, X-KAVIO-POSITION) and keeps every other byte of
// the file as it was; it replaces the file whole and atomically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cstring.h"

namespace platform {

// Where a card lives: its file's name within the folder (never a path) and its place among
// the file's cards, from 0.
struct ContactId {
  std::string file;
  int card = 0;
  friend bool operator==(const ContactId&, const ContactId&) = default;
};

struct ContactAddress {
  CString street, city, state, postalCode;
  bool IsEmpty() const { return street.IsEmpty() && city.IsEmpty() && state.IsEmpty() && postalCode.IsEmpty(); }
};

// One card's fields as the program sees them, text unescaped.
struct Contact {
  ContactId id;
  CString fileAs;                           // FN
  CString firstName, middleName, lastName;  // N: given, additional, family
  ContactAddress home;                      // first ADR typed home, else first untyped ADR
  ContactAddress work;                      // first ADR typed work
  CString position;                         // X-KAVIO-POSITION
  // False for cards of an older version, which are never rewritten.
  bool writable = true;
};

// Caps that keep a damaged or hostile file from taking the program's memory.
inline constexpr std::uintmax_t kMaxContactFileBytes = 4u << 20;
inline constexpr size_t kMaxCardProperties = 2000;

class ContactFolder {
 public:
  // The device folder "\Contacts\" at the top of the data root.
  static std::filesystem::path DefaultPath();

  explicit ContactFolder(std::filesystem::path folder = DefaultPath());

  // Reads every card of the folder, in file-name order, then card order. True for a missing
  // folder (an empty store); false when the path is not a folder or cannot be listed.
  bool Open();

  const std::vector<Contact>& Contacts() const { return contacts_; }
  // The "*.vcf" names of the last Open whose cards could not be read, in file-name order:
  // no regular file (a pipe, a folder, a device, a dangling link), over the size cap, or a
  // failed read. Their cards are not listed.
  const std::vector<std::string>& Unreadable() const { return unreadable_; }
  // The card read under that identifier, or null.
  const Contact* Find(const ContactId& id) const;
  // The cards whose FN equals the name (exactly, or ignoring letter case), in list order.
  std::vector<const Contact*> FindByDisplayName(const CString& name, bool ignoreCase) const;

  // Writes a new card (VERSION 3.0, a generated UID, FN, N, the home ADR and the position
  // when set) to a new file "<UID>.vcf", creating the folder. True with `contact.id` set and
  // the card in the list; false when nothing could be written.
  bool Add(Contact& contact);
  // Rewrites the card of `contact.id` with its owned fields, keeping every other line of
  // the file. False, the file unchanged, when the card is gone, not writable, or the write
  // failed.
  bool Save(const Contact& contact);

 private:
  std::filesystem::path folder_;
  std::vector<Contact> contacts_;
  std::vector<std::string> unreadable_;
};

}  // namespace platform
