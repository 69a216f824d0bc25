// Pens, brushes, fonts, bitmaps and icons.
#include <map>

#include "gdi.h"

// Provides the objects that a device context draws with. Pens, brushes and fonts just record their
// parameters, while bitmaps and icons hold images decoded by LoadPng. A bitmap is converted to a
// format without alpha; an icon keeps its alpha and is cached by id.
BOOL CPen::CreatePen(int penStyle, int penWidth, COLORREF penColour) {
  style = penStyle;
  width = penWidth;
  color = penColour;
  created = true;
  return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF brushColour) {
  color = brushColour;
  created = true;
  return TRUE;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* font) {
  logFont = *font;
  created = true;
  return TRUE;
}

BOOL CFont::CreatePointFont(int tenthsOfPoint, LPCTSTR face) {
  // The handheld's screen has 96 pixels per inch.
  constexpr int kPixelsPerInch = 96;
  constexpr int kTenthsPerInch = 720;
  LOGFONT lf{};
  // Rounds to the nearest pixel: 100 tenths give (9600 + 360) / 720 = 13. The minus sign makes
  // FontFromLog take it as the pixel size, not the cell height.
  lf.lfHeight = -((tenthsOfPoint * kPixelsPerInch + kTenthsPerInch / 2) / kTenthsPerInch);
  lf.lfWeight = FW_NORMAL;
  // Stopping one short of the array leaves a terminating zero from the cleared structure. A null
  // face leaves the name empty.
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirect(&lf);
}

CBitmap::CBitmap() = default;
CBitmap::~CBitmap() = default;

namespace ui {
QImage LoadPng(const unsigned char* data, size_t size) {
  QImage image = QImage::fromData(data, static_cast<int>(size), "PNG");
  return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
}
}  // namespace ui

namespace {
BOOL LoadFrom(const AfxBitmapResource* res, std::unique_ptr<ui::BitmapImage>& out) {
  if (!res) return FALSE;
  QImage image = ui::LoadPng(res->png, res->size);
  // Tested before out is assigned, so a failed load keeps the earlier image.
  if (image.isNull()) return FALSE;
  out = std::make_unique<ui::BitmapImage>(ui::BitmapImage{image.convertToFormat(QImage::Format_RGB32)});
  return TRUE;
}
}  // namespace

BOOL CBitmap::LoadBitmap(UINT id) { return LoadFrom(AfxFindBitmap(id), image_); }
BOOL CBitmap::LoadBitmap(LPCTSTR name) { return LoadFrom(AfxFindBitmap(name), image_); }

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
  if (width <= 0 || height <= 0) return FALSE;
  QImage image(width, height, QImage::Format_RGB32);
  // A new QImage has undefined pixels until it is filled.
  image.fill(Qt::black);
  image_ = std::make_unique<ui::BitmapImage>(ui::BitmapImage{image});
  return TRUE;
}

BOOL CBitmap::DeleteObject() {
  image_.reset();
  return TRUE;
}

CSize CBitmap::GetSize() const { return image_ ? CSize(image_->image.width(), image_->image.height()) : CSize(); }
bool CBitmap::IsLoaded() const { return image_ != nullptr; }

HICON AfxLoadIcon(UINT id) {
  // The map owns the icons, so a handle stays valid while the program runs and callers must not
  // delete it. Failures are not stored and are tried again.
  static std::map<UINT, std::unique_ptr<HICON__>> icons;
  auto it = icons.find(id);
  if (it != icons.end()) return it->second.get();
  const AfxBitmapResource* res = AfxFindBitmap(id);
  if (!res) return nullptr;
  QImage image = ui::LoadPng(res->png, res->size);
  if (image.isNull()) return nullptr;
  return icons.emplace(id, std::make_unique<HICON__>(HICON__{image, id})).first->second.get();
}
