// Dialog controls as keypad dialogs use them: a background picture the program writes on,
// the focus when a focused key is disabled, and a long single-line edit kept at its caret.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "test_app.h"
#include "testhost/host.h"

using testhost::Host;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr int kTopBar = 26;

constexpr UINT kPictureDlg = 910;
constexpr UINT kKeysDlg = 911;
constexpr UINT kUnderDlg = 912;
constexpr UINT kEditDlg = 913;
constexpr int kPicture = 1530;
constexpr int kFirstKey = 1101;
constexpr int kKeyCount = 4;
constexpr int kUnderKey = 1111;
constexpr int kEdit = 1201;
constexpr int kEditFocusTaker = 1202;

const AfxControlTemplate kPictureControls[] = {
    {AfxControlKind::Picture, kPicture, u"Navy", 0, {0, 0, 10, 10}},
};
const AfxControlTemplate kKeyControls[] = {
    {AfxControlKind::Button, kFirstKey, u"A", 0, {0, 0, 40, 30}},
    {AfxControlKind::Button, kFirstKey + 1, u"B", 0, {40, 0, 80, 30}},
    {AfxControlKind::Button, kFirstKey + 2, u"C", 0, {80, 0, 120, 30}},
    {AfxControlKind::Button, kFirstKey + 3, u"D", 0, {120, 0, 160, 30}},
};
const AfxControlTemplate kUnderControls[] = {
    {AfxControlKind::Button, kUnderKey, u"Under", 0, {0, 100, 80, 130}},
};
const AfxControlTemplate kEditControls[] = {
    {AfxControlKind::Button, kEditFocusTaker, u"Key", 0, {2, 60, 60, 90}},
    {AfxControlKind::Edit, kEdit, u"", 0, {2, 10, 238, 41}},
};
const AfxDialogTemplate kDialogs[] = {
    {kPictureDlg, u"", DS_FULLSCREEN, {0, 0, 0, 0}, kPictureControls, 1},
    {kKeysDlg, u"", DS_FULLSCREEN, {0, 0, 0, 0}, kKeyControls, kKeyCount},
    {kUnderDlg, u"", DS_FULLSCREEN, {0, 0, 0, 0}, kUnderControls, 1},
    {kEditDlg, u"", DS_FULLSCREEN, {0, 0, 0, 0}, kEditControls, 2},
};
const AfxStringResource kStrings[] = {{1, u"Test\n\nTest"}};

const QByteArray& NavyPng() {
  static const QByteArray png = [] {
    QImage image(320, 320, QImage::Format_RGB32);
    image.fill(QColor(GetRValue(kNavy), GetGValue(kNavy), GetBValue(kNavy)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }();
  return png;
}

const AfxResourceSet* Resources() {
  static const AfxBitmapResource bitmaps[] = {
      {1, "Navy", reinterpret_cast<const unsigned char*>(NavyPng().constData()), static_cast<size_t>(NavyPng().size())},
  };
  static const AfxResourceSet set = {kStrings, 1, kDialogs, std::size(kDialogs), bitmaps, 1};
  return &set;
}

// Opens a dialog that stays open; the pointer outlives the scenario, as the dialog may.
void Open(Host& h, UINT id, CDialog*& dlg) {
  h.Do([&dlg, id] {
    CDialog d(id);
    dlg = &d;
    d.DoModal();
    dlg = nullptr;
  });
}

int CountWhite(const Host::Capture& screen, const CRect& box) {
  int count = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) count += screen.Pixel(x, y) == kWhite;
  return count;
}

// Bands of the picture, in its client coordinates, each written by one text call.
constexpr int kBandHeight = 30;
constexpr int kBandTops[] = {10, 60, 110};
constexpr int kTextLeft = 4;
constexpr int kBandWidth = 150;

void WriteTitles(CWnd* picture) {
  CDC* dc = picture->GetDC();
  CFont font;
  font.CreatePointFont(146, u"Arial");
  CFont* old = dc->SelectObject(&font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(kWhite);
  dc->TextOut(kTextLeft, kBandTops[0], u"Title");
  dc->ExtTextOut(kTextLeft, kBandTops[1], 0, nullptr, CString(u"Title"), nullptr);
  CRect box(kTextLeft, kBandTops[2], kTextLeft + kBandWidth, kBandTops[2] + kBandHeight);
  dc->DrawText(u"Title", box, DT_LEFT | DT_SINGLELINE);
  dc->SelectObject(old);
  picture->ReleaseDC(dc);
}

// White pixels of each band on the screen; the band's right end, where nothing was written,
// shows the bitmap.
void ExpectTitles(Host& h, bool shown) {
  const Host::Capture screen = h.CaptureScreen();
  for (int top : kBandTops) {
    SCOPED_TRACE(top);
    const CRect band(kTextLeft, kTopBar + top, kTextLeft + kBandWidth, kTopBar + top + kBandHeight);
    if (shown)
      EXPECT_GT(CountWhite(screen, band), 40);
    else
      EXPECT_EQ(CountWhite(screen, band), 0);
    EXPECT_EQ(screen.Pixel(230, kTopBar + top + 5), kNavy);
  }
}

TEST(DialogControls, PictureKeepsWhatTheProgramDrewUntilANewBitmapIsSet) {
  testhost::FreshDataRoot root;
  CDialog* dlg = nullptr;
  Host::RunProgram(testApp, {}, [&](Host& h) {
    h.Do([] { AfxSetResources(Resources()); });
    Open(h, kPictureDlg, dlg);
    h.Do([&] {
      CWnd* picture = dlg->GetDlgItem(kPicture);
      CRect client;
      dlg->GetClientRect(client);
      picture->MoveWindow(client);
      WriteTitles(picture);
    });
    ExpectTitles(h, true);

    h.Do([] { AfxMessageBox(u"Over the picture"); });
    ASSERT_EQ(h.ModalDepth(), 2u);
    h.Tap(h.ControlCentre(IDOK));
    ExpectTitles(h, true);

    h.Do([&] {
      dlg->Invalidate();
      dlg->GetDlgItem(kPicture)->Invalidate();
      dlg->UpdateWindow();
    });
    ExpectTitles(h, true);

    h.Do([&] { static_cast<CStatic*>(dlg->GetDlgItem(kPicture))->SetBitmap(1); });
    ExpectTitles(h, false);
  });
}

// The focus after the program disables a key: its own choice when it moved the focus first,
// else the next enabled key of the same dialog (wrapping round), else the dialog itself;
// never a control of the dialog underneath.
TEST(DialogControls, DisablingTheFocusedKeyLeavesTheFocusInTheDialog) {
  struct Case {
    const char* name;
    int focused;
    std::vector<int> disabledBefore;
    int movedTo;  // 0: the program does not move the focus
    int expected;
  };
  const Case cases[] = {
      {"program's choice holds", kFirstKey, {}, kFirstKey + 2, kFirstKey + 2},
      {"next key", kFirstKey + 1, {}, 0, kFirstKey + 2},
      {"skips disabled keys", kFirstKey + 1, {kFirstKey + 2}, 0, kFirstKey + 3},
      {"wraps round within the dialog", kFirstKey + 3, {}, 0, kFirstKey},
      {"dialog itself when no key is left",
       kFirstKey + 3,
       {kFirstKey, kFirstKey + 1, kFirstKey + 2},
       0,
       static_cast<int>(kKeysDlg)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testhost::FreshDataRoot root;
    CDialog* under = nullptr;
    CDialog* keys = nullptr;
    Host::RunProgram(testApp, {}, [&](Host& h) {
      h.Do([] { AfxSetResources(Resources()); });
      Open(h, kUnderDlg, under);
      Open(h, kKeysDlg, keys);
      h.Do([&] {
        keys->GetDlgItem(c.focused)->SetFocus();
        for (int id : c.disabledBefore) keys->GetDlgItem(id)->EnableWindow(FALSE);
      });
      ASSERT_EQ(h.FocusId(), c.focused);
      h.Do([&] {
        if (c.movedTo) keys->GetDlgItem(c.movedTo)->SetFocus();
        keys->GetDlgItem(c.focused)->EnableWindow(FALSE);
      });
      EXPECT_EQ(h.FocusId(), c.expected);
      h.Key(VK_ESCAPE);  // the keys still reach the dialog in front
      EXPECT_EQ(h.TopDialogId(), kUnderDlg);
    });
  }
}

// Dark pixels inside the edit's frame: the visible part of the text.
int CountDark(const Host::Capture& screen, const CRect& box) {
  constexpr int kDarkLimit = 96;
  int count = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      const COLORREF p = screen.Pixel(x, y);
      count += GetRValue(p) < kDarkLimit && GetGValue(p) < kDarkLimit && GetBValue(p) < kDarkLimit;
    }
  return count;
}

TEST(DialogControls, CaretAtTheEndOfALongTextIsScrolledIntoView) {
  testhost::FreshDataRoot root;
  CDialog* dlg = nullptr;
  Host::RunProgram(testApp, {}, [&](Host& h) {
    h.Do([] { AfxSetResources(Resources()); });
    Open(h, kEditDlg, dlg);
    ASSERT_EQ(h.FocusId(), kEditFocusTaker);  // as on a keypad, the keys have the focus
    const CString text = CString(u' ', 4000) + u"MMMMMMMM";
    auto* edit = h.Query<CEdit*>([&] { return static_cast<CEdit*>(dlg->GetDlgItem(kEdit)); });
    h.Do([&] { edit->SetWindowText(text); });
    CRect inside = h.ControlRect(kEdit);
    inside.DeflateRect(4, 4);
    h.Do([&] { edit->SetSel(0, 0); });
    const int atStart = CountDark(h.CaptureScreen(), inside);
    h.Do([&] { edit->SetSel(text.GetLength(), text.GetLength()); });
    const int atEnd = CountDark(h.CaptureScreen(), inside);
    EXPECT_LT(atStart, 20);
    EXPECT_GT(atEnd, atStart + 60);
  });
}

}  // namespace
