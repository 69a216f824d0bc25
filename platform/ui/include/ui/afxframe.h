// Document/view: the frame window, its views, the document and the single-document template.
#pragma once

#include <vector>

#include "ui/afxwnd.h"

class CDocument;
class CView;
class CDocTemplate;
class CDC;
class CMenu;

struct CCreateContext {
  const CRuntimeClass* newViewClass = nullptr;
  CDocument* currentDoc = nullptr;
  CDocTemplate* newDocTemplate = nullptr;
};

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)

 public:
  // Creates the frame over the visible desktop, titled by string `resourceId`'s first
  // field; the context's view is created as the pane AFX_IDW_PANE_FIRST.
  virtual BOOL LoadFrame(UINT resourceId, DWORD style = 0, CWnd* parent = nullptr, CCreateContext* context = nullptr);
  CView* GetActiveView() const { return activeView_; }
  void SetActiveView(CView* view, BOOL notify = TRUE);
  CDocument* GetActiveDocument();
  // Places the pane view over the whole client area.
  virtual void RecalcLayout(BOOL notify = TRUE);
  CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);

  // Active view (which offers it to its document), then the frame, then the application.
  BOOL OnCmdMsg(UINT id, int code, void* extra) override;

 protected:
  virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnClose();
  afx_msg void OnSize(UINT type, int cx, int cy);
  // Puts each command of the menu being opened to its update handler, which greys or
  // checks it; commands without one keep their state.
  afx_msg void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu);
  void PostNcDestroy() override;

  DECLARE_MESSAGE_MAP()

 private:
  CView* activeView_ = nullptr;
};

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)

 public:
  CDocument* GetDocument() const { return document_; }
  virtual void OnDraw(CDC* dc) = 0;
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  virtual void OnUpdate(CView*, LPARAM, CObject*) { Invalidate(); }
  // The view, then its document.
  BOOL OnCmdMsg(UINT id, int code, void* extra) override;
  CFrameWnd* GetParentFrame() const;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnPaint();
  afx_msg void OnDestroy();
  void PostNcDestroy() override;

  DECLARE_MESSAGE_MAP()

 private:
  friend class CDocument;
  CDocument* document_ = nullptr;
};

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)

 public:
  ~CDocument() override;
  const CString& GetPathName() const { return pathName_; }
  virtual void SetPathName(LPCTSTR path, BOOL addToRecent = TRUE);
  const CString& GetTitle() const { return title_; }
  void SetTitle(LPCTSTR title) { title_ = title; }
  virtual BOOL OnNewDocument();
  // The framework's part of opening: the file must exist and be readable.
  virtual BOOL OnOpenDocument(LPCTSTR path);
  virtual void DeleteContents() {}
  virtual void OnCloseDocument();
  void SetModifiedFlag(BOOL modified = TRUE) { modified_ = modified; }
  BOOL IsModified() const { return modified_; }
  void AddView(CView* view);
  void RemoveView(CView* view);
  const std::vector<CView*>& Views() const { return views_; }
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
  CDocTemplate* GetDocTemplate() const { return template_; }

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  friend class CSingleDocTemplate;
  CString pathName_;
  CString title_;
  BOOL modified_ = FALSE;
  std::vector<CView*> views_;
  CDocTemplate* template_ = nullptr;
};

class CDocTemplate : public CCmdTarget {
 public:
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
               const CRuntimeClass* viewClass);
  virtual CDocument* OpenDocumentFile(LPCTSTR path, BOOL makeVisible = TRUE) = 0;
  // One field of the template's string ("\n"-separated, string table entry resourceId).
  BOOL GetDocString(CString& out, DocStringIndex index) const;
  UINT ResourceId() const { return resourceId_; }

 protected:
  UINT resourceId_;
  const CRuntimeClass* docClass_;
  const CRuntimeClass* frameClass_;
  const CRuntimeClass* viewClass_;
};

class CSingleDocTemplate : public CDocTemplate {
 public:
  using CDocTemplate::CDocTemplate;
  ~CSingleDocTemplate() override;
  // Creates the document and the frame on first use. A file that fails to open leaves
  // the document new and empty, and the result is null.
  CDocument* OpenDocumentFile(LPCTSTR path, BOOL makeVisible = TRUE) override;
  CDocument* Document() const { return document_; }
  // Called when the frame goes: the document goes with it.
  void CloseDocument();

 private:
  CDocument* document_ = nullptr;
};
