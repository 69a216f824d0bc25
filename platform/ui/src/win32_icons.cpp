// Icons of a module's resources by handle. An icon id may carry several pictures of
// different sizes (bitmap entries sharing the id); LoadImage picks the one asked for.
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "gdi.h"
#include "ui/drawlog.h"
#include "win32_handles.h"

namespace {

constexpr uintptr_t kLargestResourceId = 0xFFFF;

// What LoadImage made; DestroyIcon frees only these (AfxLoadIcon's icons are shared).
std::map<HICON, std::unique_ptr<HICON__>>& MadeIcons() {
  static std::map<HICON, std::unique_ptr<HICON__>> icons;
  return icons;
}

std::vector<QImage> PicturesOf(const AfxResourceSet& resources, UINT id) {
  std::vector<QImage> pictures;
  for (size_t i = 0; i < resources.bitmapCount; ++i) {
    const AfxBitmapResource& entry = resources.bitmaps[i];
    if (entry.id != id) continue;
    QImage image = ui::LoadPng(entry.png, entry.size);
    if (!image.isNull()) pictures.push_back(std::move(image));
  }
  return pictures;
}

// The picture of the asked size, else the nearest one scaled to it (nearest in its worse
// dimension, so that a square icon is not made from a wide logo); a size of 0 takes the
// picture's own.
QImage PictureAt(const std::vector<QImage>& pictures, int width, int height) {
  if (width == 0 || height == 0) return pictures.front();
  const QImage* nearest = &pictures.front();
  int nearestGap = -1;
  for (const QImage& picture : pictures) {
    const int gap = std::max(std::abs(picture.width() - width), std::abs(picture.height() - height));
    if (nearestGap < 0 || gap < nearestGap) nearest = &picture, nearestGap = gap;
  }
  if (nearestGap == 0) return *nearest;
  return nearest->scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void RecordIcon(UINT id, const QRect& box) {
  if (!ui::RecorderInstalled()) return;
  ui::DrawCall call;
  call.kind = ui::DrawKind::Icon;
  call.points = {POINT{box.x(), box.y()}};
  call.iconId = id;
  call.rect = CRect(box.left(), box.top(), box.left() + box.width(), box.top() + box.height());
  ui::RecordDrawCall(std::move(call));
}

}  // namespace

HANDLE LoadImage(HINSTANCE instance, LPCTSTR name, UINT type, int width, int height, UINT) {
  const auto id = reinterpret_cast<uintptr_t>(name);
  const AfxResourceSet* resources = ui::ResourcesOf(instance);
  if (type != IMAGE_ICON || id == 0 || id > kLargestResourceId || width < 0 || height < 0 || !resources) {
    return nullptr;
  }
  const std::vector<QImage> pictures = PicturesOf(*resources, static_cast<UINT>(id));
  if (pictures.empty()) return nullptr;
  auto icon = std::make_unique<HICON__>(HICON__{PictureAt(pictures, width, height), static_cast<UINT>(id)});
  const HICON handle = icon.get();
  MadeIcons().emplace(handle, std::move(icon));
  return handle;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT) {
  QImage* target = dc ? ui::DcOf(dc)->State()->Target() : nullptr;
  if (!target || !icon || width < 0 || height < 0) return FALSE;
  const QRect box(x, y, width ? width : icon->image.width(), height ? height : icon->image.height());
  RecordIcon(icon->id, box);
  QPainter painter(target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, box.size() != icon->image.size());
  painter.drawImage(box, icon->image);
  return TRUE;
}

BOOL DestroyIcon(HICON icon) { return MadeIcons().erase(icon) > 0; }
