// The device layer's share of one ticker frame: an off-screen surface and bitmap made,
// the captured background copied in, a long line drawn partly visible, the icon area
// copied back, a 16 x 16 icon drawn, the frame copied to the window; at W 240 and 1920.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>

#include <string>

#include "coredll/gdi.h"
#include "coredll/icons.h"
#include "coredll/text_drawing.h"

namespace {

// Times the device layer's drawing and text measuring by themselves. What outlives a frame, namely
// the window and background surfaces, the font, the icon encoded to PNG in memory and the
// 1000-character line, is made before the timed loops, so an iteration pays only for the work it
// repeats. The frame benchmark builds and deletes one off-screen surface per iteration, while the
// measuring benchmark keeps one surface and changes the text.
HICON MakeIcon() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(qRgba(200, 30, 30, 255));
  // Alpha 0 along the diagonal gives the icon transparent pixels as well as opaque ones.
  for (int i = 0; i < 16; ++i) image.setPixel(i, i, qRgba(0, 0, 0, 0));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return CreateIconFromResourceEx(reinterpret_cast<const BYTE*>(bytes.constData()), bytes.size(), TRUE, 0x30000, 16, 16,
                                  0);
}

void BM_TickerFrameDrawing(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  constexpr int height = 20;
  HDC window = CreateCompatibleDC(nullptr);  // stands for the item window's paint surface
  HBITMAP windowBitmap = CreateCompatibleBitmap(window, width, height);
  HGDIOBJ windowPrevious = SelectObject(window, windowBitmap);
  HDC background = CreateCompatibleDC(window);
  HBITMAP backgroundBitmap = CreateCompatibleBitmap(window, width, height);
  HGDIOBJ backgroundPrevious = SelectObject(background, backgroundBitmap);
  LOGFONTW description{};
  // Starting from the font already selected fills the fields that are not set below; only height,
  // width and weight are replaced.
  GetObjectW(GetCurrentObject(window, OBJ_FONT), sizeof description, &description);
  description.lfHeight = 12;
  description.lfWidth = 7;
  description.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectW(&description);
  HICON icon = MakeIcon();
  std::u16string line;
  while (line.size() < 1000) line += u"MSFT 27.50 +0.25   World News: Markets rally as rain ends   ";
  line.resize(1000);
  unsigned offset = 0;
  for (auto _ : state) {
    HDC frame = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateCompatibleBitmap(window, width, height);
    HGDIOBJ previous = SelectObject(frame, bitmap);
    SetTextColor(frame, RGB(0, 0, 0));
    SetBkMode(frame, TRANSPARENT);
    SelectObject(frame, font);
    // The line moves 3 pixels left per frame and starts over at 6000. At width 240 the first frame
    // has offset 3 and a left edge of 237; at offset 300 the edge is at -60, so the text begins
    // outside the surface.
    offset = (offset + 3) % 6000;
    RECT box{width - static_cast<LONG>(offset), 0, width, height};
    // Must come before the text: the transparent background mode draws only the glyphs, so
    // whatever lies between them has to be in the bitmap already.
    BitBlt(frame, 0, 0, width, height, background, 0, 0, SRCCOPY);
    // The box ends at the strip's right edge, usually short of the text's end, and DT_NOCLIP lets
    // the text run past it. DT_VCENTER takes effect only together with DT_SINGLELINE.
    DrawTextW(frame, line.c_str(), -1, &box, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOCLIP | DT_NOPREFIX);
    // Wipes the text that has scrolled into the leftmost 30 pixels, so that the icon lands on
    // plain background.
    BitBlt(frame, 0, 0, 30, height, background, 0, 0, SRCCOPY);
    DrawIconEx(frame, 1, 1, icon, 16, 16, 0, nullptr, DI_NORMAL);
    BitBlt(window, 0, 0, width, height, frame, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a surface, so the previous one goes
    // back first. The shared font stays selected until DeleteDC and is deleted only after the
    // loop.
    SelectObject(frame, previous);
    DeleteObject(bitmap);
    DeleteDC(frame);
  }
  DestroyIcon(icon);
  DeleteObject(font);
  SelectObject(background, backgroundPrevious);
  DeleteObject(backgroundBitmap);
  DeleteDC(background);
  SelectObject(window, windowPrevious);
  DeleteObject(windowBitmap);
  DeleteDC(window);
}
BENCHMARK(BM_TickerFrameDrawing)->Arg(240)->Arg(1920)->Unit(benchmark::kMicrosecond);

// What a new line costs once: its width, then a tap resolved on it (a different line
// each time, so nothing is reused).
void BM_MeasureNewLine(benchmark::State& state) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW description{};
  GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof description, &description);
  description.lfHeight = 12;
  description.lfWidth = 7;
  description.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectW(&description);
  HGDIOBJ previous = SelectObject(dc, font);
  std::u16string line;
  while (line.size() < 1000) line += u"MSFT 27.50 +0.25   World News: Markets rally as rain ends   ";
  line.resize(1000);
  char16_t variant = u'A';
  for (auto _ : state) {
    // Steps the first letter, B in the first iteration and A again after Z, so two iterations in a
    // row never measure the same text.
    line[0] = variant = variant == u'Z' ? u'A' : static_cast<char16_t>(variant + 1);
    SIZE size{};
    int fit = 0;
    // Without a fit pointer the extent limit of 0 is ignored and the whole width comes back. The
    // second call takes half that width as the tap's position and returns how many characters fit
    // before it.
    GetTextExtentExPointW(dc, line.c_str(), static_cast<int>(line.size()), 0, nullptr, nullptr, &size);
    GetTextExtentExPointW(dc, line.c_str(), static_cast<int>(line.size()), size.cx / 2, &fit, nullptr, nullptr);
    benchmark::DoNotOptimize(fit);
  }
  SelectObject(dc, previous);
  DeleteObject(font);
  DeleteDC(dc);
}
BENCHMARK(BM_MeasureNewLine)->Unit(benchmark::kMicrosecond);

}  // namespace
