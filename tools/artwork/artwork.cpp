// glimline-artwork: draws the plug-in's icons and banner and writes them, as PNG bytes, into
// a C++ fragment that the plug-in's resource table includes.
//
//   glimline-artwork OUTPUT [PNG_FOLDER]
//   glimline-artwork --application-icon FOLDER
//
// OUTPUT gets one byte array per image and the macro ARTWORK_RESOURCES listing them as
// resource table entries; PNG_FOLDER, when given, also gets each image as a .png file.
// --application-icon draws the program's icon, the pinwheel, into an icon theme folder:
// FOLDER/<size>x<size>/apps/glimline.png for the usual sizes.
//
// Icons 263-289: one full turn of a four-coloured pinwheel in 27 frames. Icons 290-292: a
// right arrow button (normal, pressed, disabled); 293-295 the same pointing left.
// Bitmap 130: the 187 x 52 banner with the product name.
//
// Each image is drawn at its own size and again at twice that size for screens of twice the
// pixel density; its resource holds both PNG files, one after the other, and PNG_FOLDER gets
// the larger one as NAME@2x.png.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int iconSize = 16;
constexpr int spinnerFrames = 27;
constexpr int firstSpinnerIcon = 263;
constexpr int firstRightArrowIcon = 290;
constexpr int firstLeftArrowIcon = 293;
constexpr int bannerBitmap = 130;
constexpr int scales[] = {1, 2};  // the sizes each image is drawn at

struct Artwork {
  bool icon;  // else a bitmap
  int id;
  std::vector<QImage> pictures;  // one for each of the scales
};

// An image of width x height at a scale: the painter draws in the image's own size, scaled.
QImage ScaledImage(int width, int height, int scale, QImage::Format format) {
  QImage image(width * scale, height * scale, format);
  image.setDevicePixelRatio(scale);
  return image;
}

QImage TransparentImage(int width, int height, int scale) {
  QImage image = ScaledImage(width, height, scale, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// Icons have an on/off mask: every pixel is either fully opaque or fully transparent.
QImage WithBinaryMask(const QImage& drawn) {
  QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = row[x];
      row[x] = qAlpha(pixel) >= 128 ? qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), 255) : qRgba(0, 0, 0, 0);
    }
  }
  return image;
}

// The pinwheel turned by angle degrees (counter-clockwise), drawn into a square of side size.
void DrawPinwheel(QPainter& painter, const QRectF& square, double angle) {
  static const QColor bladeColours[] = {QColor(0xE5, 0x39, 0x35), QColor(0xFB, 0xC0, 0x2D), QColor(0x43, 0xA0, 0x47),
                                        QColor(0x1E, 0x88, 0xE5)};
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x26, 0x32, 0x38));
  painter.drawEllipse(square);
  const QRectF blades =
      square.adjusted(square.width() / 16, square.height() / 16, -square.width() / 16, -square.height() / 16);
  for (int i = 0; i < 4; ++i) {
    painter.setBrush(bladeColours[i]);
    painter.drawPie(blades, static_cast<int>(std::lround((angle + i * 90.0) * 16)), 62 * 16);
  }
  painter.setBrush(Qt::white);
  const double hub = square.width() / 7;
  painter.drawEllipse(square.center(), hub, hub);
  painter.restore();
}

QImage SpinnerFrame(int frame, int scale) {
  QImage image = TransparentImage(iconSize, iconSize, scale);
  QPainter painter(&image);
  DrawPinwheel(painter, QRectF(0.5, 0.5, iconSize - 1, iconSize - 1), -360.0 * frame / spinnerFrames);
  painter.end();
  return WithBinaryMask(image);
}

enum class ButtonState { Normal, Pressed, Disabled };

// A round button with a white arrow head pointing right; pressed is darker and sunk by one
// pixel, disabled is grey.
QImage RightArrow(ButtonState state, int scale) {
  QImage image = TransparentImage(iconSize, iconSize, scale);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const double shift = state == ButtonState::Pressed ? 1.0 : 0.0;
  QRadialGradient face(QPointF(6 + shift, 5 + shift), 10);
  switch (state) {
    case ButtonState::Normal:
      face.setColorAt(0, QColor(0x64, 0xB5, 0xF6));
      face.setColorAt(1, QColor(0x15, 0x65, 0xC0));
      break;
    case ButtonState::Pressed:
      face.setColorAt(0, QColor(0x1E, 0x88, 0xE5));
      face.setColorAt(1, QColor(0x0D, 0x47, 0xA1));
      break;
    case ButtonState::Disabled:
      face.setColorAt(0, QColor(0xF0, 0xF0, 0xF0));
      face.setColorAt(1, QColor(0xC8, 0xC8, 0xC8));
      break;
  }
  painter.setBrush(face);
  painter.drawEllipse(QRectF(0.5 + shift, 0.5 + shift, iconSize - 1.5, iconSize - 1.5));
  QPainterPath head;
  head.moveTo(6 + shift, 4 + shift);
  head.lineTo(11.5 + shift, 8 + shift);
  head.lineTo(6 + shift, 12 + shift);
  head.closeSubpath();
  painter.setBrush(state == ButtonState::Disabled ? QColor(0x90, 0x90, 0x90) : QColor(Qt::white));
  painter.drawPath(head);
  painter.end();
  return WithBinaryMask(image);
}

// The banner: a deep blue band with the pinwheel, the product name, and a row of ticks
// along the bottom like a strip of scrolling text.
QImage Banner(int scale) {
  QImage image = ScaledImage(187, 52, scale, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient background(0, 0, 187, 52);
  background.setColorAt(0, QColor(0x0B, 0x25, 0x45));
  background.setColorAt(1, QColor(0x13, 0x6F, 0x8A));
  painter.fillRect(QRect(0, 0, 187, 52), background);
  DrawPinwheel(painter, QRectF(8, 8, 30, 30), 20);

  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(25);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(0xFF, 0xFF, 0xFF));
  painter.drawText(QRectF(46, 4, 137, 38), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("glimLine"));

  painter.fillRect(QRectF(0, 44, 187, 8), QColor(0, 0, 0, 70));
  painter.setPen(Qt::NoPen);
  for (int x = 6, i = 0; x < 187; x += 9, ++i) {
    painter.setBrush(QColor(0xFF, 0xFF, 0xFF, i % 4 == 0 ? 200 : 90));
    painter.drawRect(QRectF(x, 47, 5, 2));
  }
  painter.end();
  return image;
}

// The pictures of one image at each of the scales.
template <typename Draw>
std::vector<QImage> AtEveryScale(Draw draw) {
  std::vector<QImage> pictures;
  for (int scale : scales) pictures.push_back(draw(scale));
  return pictures;
}

std::vector<Artwork> DrawAll() {
  std::vector<Artwork> artwork;
  for (int frame = 0; frame < spinnerFrames; ++frame) {
    artwork.push_back(
        {true, firstSpinnerIcon + frame, AtEveryScale([frame](int scale) { return SpinnerFrame(frame, scale); })});
  }
  const ButtonState states[] = {ButtonState::Normal, ButtonState::Pressed, ButtonState::Disabled};
  for (int i = 0; i < 3; ++i) {
    const ButtonState state = states[i];
    artwork.push_back(
        {true, firstRightArrowIcon + i, AtEveryScale([state](int scale) { return RightArrow(state, scale); })});
    artwork.push_back({true, firstLeftArrowIcon + i,
                       AtEveryScale([state](int scale) { return RightArrow(state, scale).mirrored(true, false); })});
  }
  artwork.push_back({false, bannerBitmap, AtEveryScale(Banner)});
  return artwork;
}

// The application icon: the pinwheel, smooth-edged, filling a square of the given side.
QImage ApplicationIcon(int size) {
  QImage image = TransparentImage(size, size, 1);
  QPainter painter(&image);
  DrawPinwheel(painter, QRectF(0.5, 0.5, size - 1, size - 1), 20);
  painter.end();
  return image;
}

QByteArray EncodePng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QString ArrayName(const Artwork& item) {
  return QStringLiteral("%1%2").arg(item.icon ? QStringLiteral("icon") : QStringLiteral("bitmap")).arg(item.id);
}

QByteArray WriteFragment(const std::vector<Artwork>& artwork, const std::vector<QByteArray>& pngs) {
  QByteArray text;
  QTextStream out(&text);
  out << "// Generated by glimline-artwork (tools/artwork): the plug-in's icons and banner as PNG bytes.\n";
  for (std::size_t i = 0; i < artwork.size(); ++i) {
    out << "static const unsigned char " << ArrayName(artwork[i]) << "[] = {";
    for (int b = 0; b < pngs[i].size(); ++b) {
      out << (b % 20 == 0 ? "\n  " : " ") << static_cast<unsigned>(static_cast<unsigned char>(pngs[i][b])) << ",";
    }
    out << "\n};\n";
  }
  out << "#define ARTWORK_RESOURCES";
  for (const Artwork& item : artwork) {
    out << " \\\n  {" << (item.icon ? "ResourceTypeIcon" : "ResourceTypeBitmap") << ", " << item.id << ", "
        << ArrayName(item) << ", sizeof " << ArrayName(item) << "},";
  }
  out << "\n";
  out.flush();
  return text;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace

int WriteApplicationIcons(const QString& folder) {
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString sized = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
    if (!QDir().mkpath(sized) ||
        !WriteFile(sized + QStringLiteral("/glimline.png"), EncodePng(ApplicationIcon(size)))) {
      std::fprintf(stderr, "glimline-artwork: cannot write into %s\n", qPrintable(sized));
      return 1;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: glimline-artwork OUTPUT [PNG_FOLDER] | glimline-artwork --application-icon FOLDER\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);  // for the font database
  if (std::strcmp(argv[1], "--application-icon") == 0) {
    if (argc != 3) return 2;
    return WriteApplicationIcons(QString::fromLocal8Bit(argv[2]));
  }

  const std::vector<Artwork> artwork = DrawAll();
  std::vector<QByteArray> pngs;  // each resource: its pictures' PNG files one after the other
  for (const Artwork& item : artwork) {
    QByteArray bytes;
    for (const QImage& picture : item.pictures) bytes += EncodePng(picture);
    pngs.push_back(bytes);
  }

  if (argc == 3) {
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(folder);
    for (const Artwork& item : artwork) {
      for (std::size_t i = 0; i < item.pictures.size(); ++i) {
        const QString suffix = scales[i] == 1 ? QString() : QStringLiteral("@%1x").arg(scales[i]);
        if (!WriteFile(QStringLiteral("%1/%2%3.png").arg(folder, ArrayName(item), suffix),
                       EncodePng(item.pictures[i]))) {
          std::fprintf(stderr, "glimline-artwork: cannot write into %s\n", argv[2]);
          return 1;
        }
      }
    }
  }
  if (!WriteFile(QString::fromLocal8Bit(argv[1]), WriteFragment(artwork, pngs))) {
    std::fprintf(stderr, "glimline-artwork: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
