// Frame, view, document and the single-document template.
#include "internal.h"
#include "platform/file.h"

// Builds the main window and connects it to a view and a document. CSingleDocTemplate creates the
// document first, then the frame, whose creation makes the view and joins it to the document
// through the CCreateContext handed along as the creation parameter. Commands go from the frame to
// its active view and that view's document, then to the frame itself, then to the application.
// Frames and views delete themselves in PostNcDestroy, while the document belongs to the template.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  CString title;
  if (LPCTSTR s = AfxFindString(resourceId)) {
    title = s;
    // The resource string has parts divided by line breaks and the title is the first: "Maps\nMap"
    // gives "Maps".
    const int end = title.Find(u'\n');
    if (end >= 0) title = title.Left(end);
  }
  if (!Create(nullptr, title, style | WS_VISIBLE, ui::VisibleDesktop(), parent, resourceId, context)) return FALSE;
  ui::SetTitleText(title);
  return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  // Returning -1 refuses the window, so a view that cannot be made causes LoadFrame to fail. A
  // context without a view class is no failure.
  return OnCreateClient(cs, static_cast<CCreateContext*>(cs->lpCreateParams)) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  return !context || !context->newViewClass || CreateView(context) != nullptr;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  CObject* object = context->newViewClass->CreateObject();
  auto* view = dynamic_cast<CView*>(object);
  if (!view) {
    delete object;
    return nullptr;
  }
  CRect client;
  GetClientRect(client);
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, this, id, context)) return nullptr;
  // Recorded without giving it the focus; OpenDocumentFile calls SetActiveView once the frame has
  // loaded.
  if (!activeView_) activeView_ = view;
  return view;
}

// The active view has the keyboard, as the device's frame gives it the focus.
void CFrameWnd::SetActiveView(CView* view, BOOL) {
  activeView_ = view;
  if (view) view->SetFocus();
}

CDocument* CFrameWnd::GetActiveDocument() { return activeView_ ? activeView_->GetDocument() : nullptr; }

void CFrameWnd::RecalcLayout(BOOL) {
  CRect client;
  GetClientRect(client);
  // The child with the first pane id fills the client area. Until such a child exists, a size
  // change has nothing to move.
  if (CWnd* pane = GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST))) pane->MoveWindow(client);
}

void CFrameWnd::OnSize(UINT, int, int) { RecalcLayout(); }

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra) {
  if (activeView_ && activeView_->OnCmdMsg(id, code, extra)) return TRUE;
  if (CWnd::OnCmdMsg(id, code, extra)) return TRUE;
  CWinApp* app = AfxGetApp();
  // A frame that is not the main window stops here and does not offer the command to the
  // application.
  return app && app->m_pMainWnd == this && app->OnCmdMsg(id, code, extra);
}

namespace {

// An update handler's Enable and SetCheck applied to the menu item of its command.
class MenuCmdUI : public CCmdUI {
 public:
  explicit MenuCmdUI(CMenu& menu) : menu_(menu) {}
  void Enable(BOOL on) override {
    CCmdUI::Enable(on);
    menu_.EnableMenuItem(m_nID, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  }
  void SetCheck(int check) override {
    CCmdUI::SetCheck(check);
    menu_.CheckMenuItem(m_nID, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
  }

 private:
  CMenu& menu_;
};

}  // namespace

void CFrameWnd::OnInitMenuPopup(CMenu* menu, UINT, BOOL sysMenu) {
  if (!menu || sysMenu) return;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    const UINT id = menu->GetMenuItemID(i);
    // Separators and entries that open a submenu have no command of their own to update.
    if (id == 0 || id == kMenuItemNotFound) continue;
    MenuCmdUI state(*menu);
    state.m_nID = id;
    // A handler receives the state object through extra and calls Enable or SetCheck on it. An
    // item without a handler keeps its present look.
    OnCmdMsg(id, static_cast<int>(CN_UPDATE_COMMAND_UI), &state);
  }
}

// Closing takes the program's own time (documents, the frame's clean-up); the user sees
// that it is busy.
void CFrameWnd::OnClose() {
  CWaitCursor wait;
  // PostNcDestroy deletes the frame as its window goes, so no member may be used after this call.
  DestroyWindow();
}

void CFrameWnd::PostNcDestroy() {
  CWinApp* app = AfxGetApp();
  // OpenDocumentFile sets m_pMainWnd after LoadFrame succeeds, so a frame that fails to load goes
  // away without ending the program.
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
  activeView_ = nullptr;
  delete this;
}

BOOL CView::OnCmdMsg(UINT id, int code, void* extra) {
  if (CWnd::OnCmdMsg(id, code, extra)) return TRUE;
  return document_ && document_->OnCmdMsg(id, code, extra);
}

CFrameWnd* CView::GetParentFrame() const {
  for (CWnd* w = GetParent(); w; w = w->GetParent()) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(w)) return frame;
  }
  return nullptr;
}

int CView::OnCreate(LPCREATESTRUCT cs) {
  auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
  if (context && context->currentDoc) context->currentDoc->AddView(this);
  return 0;
}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnDraw(&dc);
}

void CView::OnDestroy() {
  // Unlinked before the view is deleted, or UpdateAllViews would call a dead object.
  if (document_) document_->RemoveView(this);
}

// Views must therefore come from the heap and have no other owner.
void CView::PostNcDestroy() { delete this; }

CDocument::~CDocument() {
  // Views may outlive the document; they test document_ for null before using it.
  for (CView* v : views_) v->document_ = nullptr;
}

void CDocument::SetPathName(LPCTSTR path, BOOL addToRecent) {
  pathName_ = path;
  const int slash = pathName_.ReverseFind(u'\\');
  // "\Maps\a.dat" has its last backslash at 5, so the title is "a.dat". A path without one is the
  // title as a whole.
  title_ = slash >= 0 ? pathName_.Mid(slash + 1) : pathName_;
  if (addToRecent && AfxGetApp()) AfxGetApp()->AddToRecentFileList(path);
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  pathName_.Empty();
  modified_ = FALSE;
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR path) {
  CFile file;
  // The file is opened just to prove it is readable; no data is read here. This comes before
  // DeleteContents, so a failed open leaves the contents alone.
  if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return FALSE;
  file.Close();
  DeleteContents();
  modified_ = FALSE;
  return TRUE;
}

void CDocument::OnCloseDocument() { DeleteContents(); }

void CDocument::AddView(CView* view) {
  views_.push_back(view);
  view->document_ = this;
}

void CDocument::RemoveView(CView* view) {
  std::erase(views_, view);
  view->document_ = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
  // A null sender updates all views. OnUpdate must not add or remove views, which would invalidate
  // this loop.
  for (CView* v : views_) {
    if (v != sender) v->OnUpdate(sender, hint, hintObject);
  }
}

CDocTemplate::CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                           const CRuntimeClass* viewClass)
    : resourceId_(resourceId), docClass_(docClass), frameClass_(frameClass), viewClass_(viewClass) {}

// For "App\nDoc\nFiles" and index 1, the first break is at 3, so start becomes 4, the next break
// is at 7, and the result is "Doc". Too few parts give FALSE and an empty string; an empty part
// still gives TRUE.
BOOL CDocTemplate::GetDocString(CString& out, DocStringIndex index) const {
  LPCTSTR s = AfxFindString(resourceId_);
  out.Empty();
  if (!s) return FALSE;
  const CString all(s);
  int start = 0;
  for (int i = 0; i < index; ++i) {
    start = all.Find(u'\n', start);
    if (start < 0) return FALSE;
    ++start;
  }
  const int end = all.Find(u'\n', start);
  out = end < 0 ? all.Mid(start) : all.Mid(start, end - start);
  return TRUE;
}

CSingleDocTemplate::~CSingleDocTemplate() { CloseDocument(); }

void CSingleDocTemplate::CloseDocument() {
  if (!document_) return;
  document_->OnCloseDocument();
  delete document_;
  document_ = nullptr;
}

// One document object is reused: later calls refill it. A null path asks for a new document.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR path, BOOL) {
  CWinApp* app = AfxGetApp();
  if (!document_) {
    document_ = dynamic_cast<CDocument*>(docClass_->CreateObject());
    if (!document_) return nullptr;
    document_->template_ = this;
  }
  if (!app->m_pMainWnd) {
    auto* frame = dynamic_cast<CFrameWnd*>(frameClass_->CreateObject());
    CCreateContext context{viewClass_, document_, this};
    // A frame that fails to load has deleted itself as its window went.
    if (!frame || !frame->LoadFrame(resourceId_, 0, nullptr, &context)) {
      CloseDocument();
      return nullptr;
    }
    app->m_pMainWnd = frame;
    if (CView* view = frame->GetActiveView()) {
      frame->SetActiveView(view);
      // The first update comes before the document is reset or opened below, so the view must cope
      // with one that has no data yet.
      view->OnInitialUpdate();
    }
  }
  if (!path) {
    document_->OnNewDocument();
    return document_;
  }
  CWaitCursor wait;
  if (!document_->OnOpenDocument(path)) {
    // After a failed open, a document that already has a path stays as it is; one without is reset
    // to a new document. The caller gets nullptr in both cases.
    if (document_->GetPathName().IsEmpty()) document_->OnNewDocument();
    return nullptr;
  }
  document_->SetPathName(path);
  document_->UpdateAllViews(nullptr);
  return document_;
}
