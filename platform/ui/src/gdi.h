#pragma once

#include <QFont>
#include <QImage>

#include "internal.h"

namespace ui {

struct BitmapImage {
  QImage image;
};

struct DcState {
  HWND window;          // the window whose surface is drawn, or none
  bool memory = false;  // a memory DC draws on its selected bitmap
  QImage scratch{1, 1, QImage::Format_RGB32};
  CBitmap* bitmap = nullptr;
  CPen* pen = nullptr;
  CBrush* brush = nullptr;
  CFont* font = nullptr;
  COLORREF textColour = RGB(0, 0, 0);
  COLORREF backColour = RGB(255, 255, 255);
  int backMode = OPAQUE;
  int fillMode = ALTERNATE;
  int rop2 = R2_COPYPEN;
  CPoint position;

  QImage* Target();
  QFont Font() const;
};

QImage LoadPng(const unsigned char* data, size_t size);

}  // namespace ui

struct HICON__ {
  QImage image;
  UINT id = 0;
};
