// The accessibility interface of device windows: installed as the toolkit's factory as the
// first window is made, it answers for every window's widget from what the window last drew.
#include "user/window_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <utility>

#include "coredll/test_hooks.h"
#include "user/window_record.h"

namespace {

// The line a window shows: its text, where it was last drawn, whether it moved between its
// last two frames, and whether it ever moved (the window is then a marquee).
struct ShownLine {
  QString text;
  qreal x = 0;
  bool moving = false;
  bool scrolls = false;
};

HWND paintingWindow = nullptr;
AccessibleEventHook eventHook = nullptr;

// The toolkit delivers accessibility events only while an assistive technology listens
// (never on the offscreen platform); the hook sees every one.
void Announce(QAccessibleEvent* event) {
  if (eventHook) eventHook(event);
  if (QAccessible::isActive()) QAccessible::updateAccessibility(event);
}

std::map<const QWidget*, ShownLine>& ShownLines() {
  static std::map<const QWidget*, ShownLine> lines;
  return lines;
}

const ShownLine* FindShownLine(const QWidget* widget) {
  auto found = ShownLines().find(widget);
  return found == ShownLines().end() ? nullptr : &found->second;
}

class WindowAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit WindowAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                              : QAccessibleWidget::interface_cast(type);
  }
  QAccessible::Role role() const override { return Marquee() ? QAccessible::Animation : QAccessibleWidget::role(); }
  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name) return QAccessibleWidget::text(kind);
    HWND window = WindowFromWidget(widget());
    QString name = window ? QString::fromStdU16String(window->text) : QString();
    return Marquee() ? name + QStringLiteral(" ticker") : name;
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (const ShownLine* line = FindShownLine(widget()); line && line->scrolls) {
      state.marqueed = true;
      state.animated = line->moving;
    }
    return state;
  }

  // The text interface: the line, read only, without selection or caret.
  QString text(int startOffset, int endOffset) const override {
    return Line().mid(startOffset, std::max(endOffset - startOffset, 0));
  }
  int characterCount() const override { return static_cast<int>(Line().size()); }
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
  }

 private:
  bool Marquee() const {
    const ShownLine* line = FindShownLine(widget());
    return line && line->scrolls;
  }
  QString Line() const {
    const ShownLine* line = FindShownLine(widget());
    return line ? line->text : QString();
  }
};

QAccessibleInterface* MakeWindowAccessible(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  return widget && WindowFromWidget(widget) ? new WindowAccessible(widget) : nullptr;
}

bool factoryInstalled = false;

}  // namespace

// The factory, once installed, stays the toolkit's for the application's life.
void InstallWindowAccessibility() {
  if (factoryInstalled || !QCoreApplication::instance()) return;
  factoryInstalled = true;
  QAccessible::installFactory(MakeWindowAccessible);
  QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
    QAccessible::removeFactory(MakeWindowAccessible);
    factoryInstalled = false;
  });
}

PaintingWindowScope::PaintingWindowScope(HWND window) : previous(paintingWindow) { paintingWindow = window; }

PaintingWindowScope::~PaintingWindowScope() { paintingWindow = previous; }

void NoteLineDrawn(const std::u16string& text, qreal x) {
  if (!FindWindowRecord(paintingWindow)) return;
  QWidget* widget = paintingWindow->widget;
  auto [entry, added] = ShownLines().try_emplace(widget);
  if (added) QObject::connect(widget, &QObject::destroyed, [widget] { ShownLines().erase(widget); });
  ShownLine& line = entry->second;
  if (added || line.text.size() != static_cast<qsizetype>(text.size()) ||
      !std::equal(text.begin(), text.end(), reinterpret_cast<const char16_t*>(line.text.utf16()))) {
    const QString before = std::exchange(line.text, QString::fromStdU16String(text));
    line.x = x;
    QAccessibleTextUpdateEvent changed(widget, 0, before, line.text);
    Announce(&changed);
    return;
  }
  const bool moving = x != line.x;
  line.x = x;
  line.scrolls = line.scrolls || moving;
  if (moving == line.moving) return;
  line.moving = moving;
  QAccessible::State animated;
  animated.animated = true;
  QAccessibleStateChangeEvent changed(widget, animated);
  Announce(&changed);
}

void SetAccessibleEventHook(AccessibleEventHook hook) { eventHook = hook; }
