// A found place kept as one of the user's contacts, and a found position written back to
// the contact it came from. Both open the contact folder for the one operation and let it go
// before they return.
#pragma once

#include <optional>

#include "platform/contact_folder.h"
#include "ui/afxwin.h"

// The message of a contact that could not be written; the old card stays.
inline constexpr LPCTSTR kContactNotSaved = u"Unable to save the Contact.";
// The contact folder is a file or cannot be listed.
inline constexpr LPCTSTR kContactFolderUnusable = u"Unable to find the Contact.";

class CContactStore : public CCmdTarget {
 public:
  // A name taken apart: first, middle and last names (each with its first letter upper
  // case) and the display name the list shows ("Smith, John").
  struct NameParts {
    CString first, middle, last, fileAs;
  };

  // The label of a found place, "N!!" + name!street!city, state zip!house!y, x: the fields
  // below, the point 0, 0 without a point text.
  void ParseLabel(const CString& label);
  static NameParts SplitName(const CString& name);

  // Opens the contact folder: FALSE, after "Unable to find the Contact.", when it cannot be
  // listed.
  BOOL Logon();
  void Logoff();
  // The contact of `name` (the label's place, its home position) made, or updated after the
  // UPDATE question; FALSE, after kContactNotSaved, when it could not be written.
  BOOL SaveContact();

  CString label;
  CString name;
  CString house, street, city, state, postalCode;
  CString pointText;
  int32_t y = 0, x = 0;

 private:
  const platform::Contact* ChooseCard(const CString& fileAs) const;
  void WriteFields(platform::Contact& contact, const NameParts& parts) const;

  std::optional<platform::ContactFolder> folder_;
};

class CContactPositionWriter : public CCmdTarget {
 public:
  // Keeps (y, x) in the first contact of that display name (ignoring case) whose home
  // street, else whose work street, holds the address text (ignoring case): its home or work
  // part. TRUE when written; nothing happens for (0, 0) or when no contact matches (FALSE);
  // a failed write reports kContactNotSaved and gives FALSE.
  BOOL StorePosition(int32_t y, int32_t x, const CString& displayName, const CString& addressText);
};
