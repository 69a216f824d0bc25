// The header of a map's address index file (".inx" beside the map): the map version that
// the program checks and shows, and the map's start centre. The rest of the file is read by the address search.
#pragma once

#include <fixcalc.h>

#include <optional>

#include "address/index_core.h"
#include "platform/file.h"
#include "ui/afxwin.h"

// An open file as the index reader's byte source, made for a load or a dialog while the
// file stays open. It asks the system for the file's size once: the readers check every
// record against it, and a system call each time costs a key press tens of milliseconds. A
// file that shrinks meanwhile still reads as damaged, through the short reads it gives.
class CFileSource : public kavio::inx::ByteSource {
 public:
  explicit CFileSource(CFile& file) : file_(file) {}
  std::uint64_t Size() const override;
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t count) override;

 private:
  CFile& file_;
  mutable std::optional<std::uint64_t> size_;
};

class CIndexFile {
 public:
  CIndexFile() = default;
  ~CIndexFile();
  CIndexFile(const CIndexFile&) = delete;
  CIndexFile& operator=(const CIndexFile&) = delete;

  // Reads the open file's header into the header buffer: 1; 0 when the file is shorter than
  // the length it gives, the length is not one of a header (headerDamaged is then set), or
  // memory ran out (after the message).
  int ReadHeader();
  // Field 1 of the header buffer: written with a point it is taken as it stands, without
  // one it counts hundredths.
  double ParseMapVersion();
  // 1 when the version lies in 0.95 .. 8.95; else 0 after its message (the map team's for
  // a damaged header or version field).
  int CheckMapVersion(LPCTSTR path);
  // The version, 0 when the file cannot be opened or its header read; no message.
  double GetMapVersion(LPCTSTR path);
  // The version as "%0.2f", empty on failure.
  CString GetMapVersionText(LPCTSTR path);
  // The start centre stored in the header (ParseIndexCentre): FALSE after the message
  // "Error to open index file" when the file cannot be opened, FALSE without a message when
  // its header is damaged or stores no centre.
  BOOL ReadMapCentre(LPCTSTR path, BinPoint& centre);

  CFile file;
  char* header = nullptr;
  // Set when the version was written without a decimal point.
  int noDecimalPoint = 0;
  bool headerDamaged = false;

 private:
  // Field 1 of the header buffer; empty when it is damaged.
  std::optional<kavio::inx::Version> ReadVersion();
  // Opens the file and reads its header; the file stays open.
  BOOL OpenAndRead(LPCTSTR path);
};
