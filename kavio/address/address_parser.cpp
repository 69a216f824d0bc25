/*
 * Hands each address field to the kavio function that parses it, and adds what needs the device:
 * opening the suffix table and showing a failure in a message box. The class has no data, so calls
 * do not depend on each other.
 */
#include "address/address_parser.h"

#include "address/index_file.h"
#include "address/street_line.h"
#include "frame/message_box.h"

namespace {

constexpr UINT kOpenFlags = CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary;
constexpr const char16_t* kTableNotOpened = u"Failed to open suffix table";
constexpr const char16_t* kBucketNotRead = u"Error on reading suffix data.";

void ReportSuffixFailure(kavio::SuffixFailure failure) {
  switch (failure) {
    case kavio::SuffixFailure::None: return;
    case kavio::SuffixFailure::TableNotOpened: ShowMessageBox(kTableNotOpened, 1, 0, 0); return;
    case kavio::SuffixFailure::BucketNotRead: ShowMessageBox(kBucketNotRead, 1, 0, 0); return;
  }
}

}  // namespace

CString DirectionAbbrev(const CString& word) { return kavio::DirectionAbbreviation(word); }

CAddressParser::CAddressParser() = default;
CAddressParser::~CAddressParser() = default;

int32_t CAddressParser::TakeHouseNumber(CString& line) { return kavio::TakeHouseNumber(line); }

CString CAddressParser::TakeDirection(CString& line) { return kavio::TakeDirection(line); }

CString CAddressParser::TakeStreetSuffix(CString& line) {
  // The table is opened for each call and closed on every way out.
  CFile file;
  CFileSource source(file);
  kavio::SuffixTable table;
  // The table is read only once the file is open. A failure is not reported here: the null table
  // goes to kavio::TakeStreetSuffix, and the failure it returns decides on the message, so one
  // call shows at most one.
  const bool opened = file.Open(kSuffixTablePath, kOpenFlags) && table.Open(source);
  const kavio::StreetSuffix taken = kavio::TakeStreetSuffix(line, opened ? &table : nullptr);
  ReportSuffixFailure(taken.failure);
  return taken.abbreviation;
}

CString CAddressParser::ParseState(const CString& state) { return kavio::ParseState(state); }

int32_t CAddressParser::ParseZipCode(CString& zip) { return kavio::ParseZipCode(zip); }
