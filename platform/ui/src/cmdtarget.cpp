// Message-map lookup and the runtime classes.
#include "ui/afxmsg.h"

// Answers type queries and finds message handlers by walking linked chains from the most derived
// class to the root. OnCmdMsg looks up a WM_COMMAND entry through FindMessageEntry and calls its
// thunk, or returns FALSE when there is none. An entry table must end with a null thunk, because
// the search has no other bound.
const CRuntimeClass CObject::classCObject = {"CObject", nullptr, nullptr};

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* other) const {
  for (const CRuntimeClass* c = this; c; c = c->base) {
    if (c == other) return true;
  }
  return false;
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->baseMap ? map->baseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->entries; e->thunk; ++e) {
      if (e->message != message) continue;
      // Other messages match on the number alone; for these two the code and the inclusive range
      // id..lastId must match as well.
      if (message != WM_COMMAND && message != WM_NOTIFY) return e;
      if (e->code == code && id >= e->id && id <= e->lastId) return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra) {
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, static_cast<UINT>(code), id);
  if (!e) return FALSE;
  // Set before the thunk runs, so the handler can still change it; for this code extra must point
  // to a CCmdUI.
  if (static_cast<UINT>(code) == CN_UPDATE_COMMAND_UI) static_cast<CCmdUI*>(extra)->m_bHandled = TRUE;
  e->thunk(this, id, 0, extra);
  return TRUE;
}
