// The document: the maps the program has open. For now it keeps the path of the map it
// was opened on.
#pragma once

#include "ui/afxwin.h"

class CKavio6Doc : public CDocument {
  DECLARE_DYNCREATE(CKavio6Doc)

 public:
  // The framework's open (the file must be readable) keeps the path; a file that cannot
  // be read is reported and the program goes on.
  BOOL OnOpenDocument(LPCTSTR path) override;

 protected:
  DECLARE_MESSAGE_MAP()
};
