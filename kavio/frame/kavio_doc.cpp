#include "frame/kavio_doc.h"

#include "frame/message_box.h"

IMPLEMENT_DYNCREATE(CKavio6Doc, CDocument)

BEGIN_MESSAGE_MAP(CKavio6Doc, CDocument)
END_MESSAGE_MAP()

BOOL CKavio6Doc::OnOpenDocument(LPCTSTR path) {
  if (!CDocument::OnOpenDocument(path)) {
    ShowMessageBox(u"Map file open failed.", 1, 1, 0);
    return FALSE;
  }
  return TRUE;
}
