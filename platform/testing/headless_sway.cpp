/*
 * Runs a private sway compositor without a screen, in a temporary runtime folder, and lets tests
 * drive it. The constructor picks an unprivileged user, writes the configuration, starts sway and
 * waits until it answers; only then are the display and IPC paths known that everything else
 * needs. Questions and commands go through swaymsg on the IPC socket, pointer and key input
 * through two Wayland connections of its own, and pictures through grim. Input calls wait for the
 * compositor to handle each step, so their order is kept.
 */
#include "testing/headless_sway.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstring>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

const char TEST_USER[] = "glimline-test";

QString Program(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// The user sway runs as: this one, or for root the test user, made when missing.
const passwd* SwayUser(QString* problem) {
  if (geteuid() != 0) return getpwuid(geteuid());
  if (const passwd* user = getpwnam(TEST_USER)) return user;
  QProcess add;
  add.start(Program("useradd"), {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", TEST_USER});
  add.waitForFinished(30000);
  // The second lookup decides, not useradd's exit code, so a user that another test program added
  // in the meantime counts as well.
  const passwd* user = getpwnam(TEST_USER);
  if (user == nullptr) *problem = "no unprivileged user to run sway as (useradd " + QString(TEST_USER) + " failed)";
  return user;
}

// The steady clock does not jump when the system time is set. The int wraps after about 24 days'
// worth of milliseconds; callers cast to uint32_t, which restores the running 32-bit count that
// Wayland timestamps use.
int Milliseconds() {
  using namespace std::chrono;
  return static_cast<int>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// A pointer of the test's own, made by the compositor's virtual-pointer protocol on a
// connection of its own.
class VirtualPointer {
 public:
  // The first roundtrip returns after the registry's announcements have been delivered, so
  // Announce has filled manager and seat by then. The second lets the compositor handle the
  // creation. If the connection or the manager is missing, pointer stays null and Ok is false.
  explicit VirtualPointer(const QString& display) : connection(wl_display_connect(display.toUtf8().constData())) {
    if (connection == nullptr) return;
    registry = wl_display_get_registry(connection);
    wl_registry_add_listener(registry, &LISTENER, this);
    wl_display_roundtrip(connection);
    if (manager != nullptr) pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(connection);
  }
  ~VirtualPointer() {
    // Without a connection nothing else was made. Otherwise the objects go before the connection
    // they belong to.
    if (connection == nullptr) return;
    if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
    if (manager) zwlr_virtual_pointer_manager_v1_destroy(manager);
    if (seat) wl_seat_destroy(seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(connection);
  }
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;

  bool Ok() const { return pointer != nullptr; }
  void MoveTo(int x, int y) {
    // The position is sent relative to an extent of WIDTH by HEIGHT: an x of half WIDTH lands in
    // the middle, whatever size the compositor maps it to.
    zwlr_virtual_pointer_v1_motion_absolute(pointer, Time(), x, y, HeadlessSway::WIDTH, HeadlessSway::HEIGHT);
    Frame();
  }
  void Button(unsigned button, bool pressed) {
    zwlr_virtual_pointer_v1_button(pointer, Time(), button, pressed ? 1 : 0);
    Frame();
  }

 private:
  // Called once for each global the compositor offers. The first seat is kept and later ones are
  // ignored, so one binding is made and one destroyed.
  static void Announce(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* self = static_cast<VirtualPointer*>(data);
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
      self->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat == nullptr)
      self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  }
  static void Withdraw(void*, wl_registry*, uint32_t) {}
  // libwayland keeps the pointer to this table instead of copying it, so it must outlive the
  // registry; being static ensures that.
  static constexpr wl_registry_listener LISTENER = {Announce, Withdraw};

  static uint32_t Time() { return static_cast<uint32_t>(Milliseconds()); }
  // The compositor treats pointer events as one group up to the frame. The roundtrip makes the
  // call synchronous: on return sway has handled the event, though a client program may not have
  // yet.
  void Frame() {
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(connection);
  }

  wl_display* connection;
  wl_registry* registry = nullptr;
  zwlr_virtual_pointer_manager_v1* manager = nullptr;
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_v1* pointer = nullptr;
};

// A keyboard of the test's own, made by the compositor's virtual-keyboard protocol on a
// connection of its own, with the common US layout (compiled by the compositor from the
// system's keyboard descriptions).
class VirtualKeyboard {
 public:
  explicit VirtualKeyboard(const QString& display) : connection(wl_display_connect(display.toUtf8().constData())) {
    if (connection == nullptr) return;
    registry = wl_display_get_registry(connection);
    wl_registry_add_listener(registry, &LISTENER, this);
    wl_display_roundtrip(connection);
    // Unlike the pointer, a virtual keyboard cannot be created without a seat.
    if (manager == nullptr || seat == nullptr) return;
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    static const char KEYMAP[] =
        "xkb_keymap { xkb_keycodes { include \"evdev+aliases(qwerty)\" }; xkb_types { include \"complete\" }; "
        "xkb_compat { include \"complete\" }; xkb_symbols { include \"pc+us+inet(evdev)\" }; };";
    // The protocol passes the keymap as a file descriptor, and a memory file needs no path on
    // disk. sizeof counts the terminating zero, which is part of the size announced.
    const int file = memfd_create("glimline-keymap", MFD_CLOEXEC);
    if (file >= 0 && write(file, KEYMAP, sizeof KEYMAP) == static_cast<ssize_t>(sizeof KEYMAP))
      zwp_virtual_keyboard_v1_keymap(keyboard, 1, file, sizeof KEYMAP);  // 1: the xkb text format
    // libwayland duplicates the descriptor when the request is queued, so this copy can be closed
    // before the roundtrip sends it.
    if (file >= 0) close(file);
    wl_display_roundtrip(connection);
  }
  ~VirtualKeyboard() {
    if (connection == nullptr) return;
    if (keyboard) zwp_virtual_keyboard_v1_destroy(keyboard);
    if (manager) zwp_virtual_keyboard_manager_v1_destroy(manager);
    if (seat) wl_seat_destroy(seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(connection);
  }
  VirtualKeyboard(const VirtualKeyboard&) = delete;
  VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

  bool Ok() const { return keyboard != nullptr; }
  // Sends the press (1), then the release (0), each handled before the next. The code is the
  // kernel's input code, without the offset of 8 that xkb adds: 30 is the A key.
  void Press(unsigned code) {
    for (unsigned state : {1u, 0u}) {
      zwp_virtual_keyboard_v1_key(keyboard, static_cast<uint32_t>(Milliseconds()), code, state);
      wl_display_roundtrip(connection);
    }
  }

 private:
  static void Announce(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* self = static_cast<VirtualKeyboard*>(data);
    if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
      self->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
          wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat == nullptr)
      self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  }
  static void Withdraw(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener LISTENER = {Announce, Withdraw};

  wl_display* connection;
  wl_registry* registry = nullptr;
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
  wl_seat* seat = nullptr;
  zwp_virtual_keyboard_v1* keyboard = nullptr;
};

// An empty result means sway can be started. grim is not asked for here, since Picture copes
// without it.
QString HeadlessSway::Missing() {
  if (Program("sway").isEmpty()) return "sway is not installed";
  if (Program("swaymsg").isEmpty()) return "swaymsg is not installed";
  if (geteuid() == 0 && Program("setpriv").isEmpty()) return "setpriv is not installed (sway refuses to run as root)";
  return QString();
}

HeadlessSway::HeadlessSway() {
  problem = Missing();
  const passwd* user = problem.isEmpty() ? SwayUser(&problem) : nullptr;
  if (user == nullptr || !runtime.isValid()) return;
  // The runtime folder must be the user's own, and so must the configuration sway reads.
  chmod(QFile::encodeName(runtime.path()).constData(), 0700);
  if (chown(QFile::encodeName(runtime.path()).constData(), user->pw_uid, user->pw_gid) != 0) {
    problem = "cannot hand the runtime folder to the user sway runs as";
    return;
  }
  const QString config = runtime.filePath("config");
  QFile file(config);
  file.open(QIODevice::WriteOnly);
  // At position 0 0 the output's own coordinates are also those of the whole layout, so window
  // positions and picture areas share one origin.
  file.write("output HEADLESS-1 resolution 1920x1080 position 0 0\nxwayland disable\n");
  file.close();
  if (chown(QFile::encodeName(config).constData(), user->pw_uid, user->pw_gid) != 0) return;

  // Starts empty, not from the system's environment, so a desktop session around the tests cannot
  // influence sway. The pixman renderer draws in software and needs no graphics card.
  QProcessEnvironment environment;
  environment.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
  environment.insert("XDG_RUNTIME_DIR", runtime.path());
  environment.insert("WLR_BACKENDS", "headless");
  environment.insert("WLR_RENDERER", "pixman");
  environment.insert("WLR_LIBINPUT_NO_DEVICES", "1");
  sway.setProcessEnvironment(environment);
  sway.setStandardOutputFile(QProcess::nullDevice());
  sway.setStandardErrorFile(runtime.filePath("sway.log"));
  QStringList arguments{"-c", config};
  // For root the command becomes setpriv with the user's ids, then "--", then sway and its
  // arguments. setpriv replaces itself with sway, so the process held here is sway itself and
  // terminate reaches it.
  if (geteuid() == 0) {
    arguments.prepend(Program("sway"));
    arguments = QStringList{"--reuid=" + QString::number(user->pw_uid), "--regid=" + QString::number(user->pw_gid),
                            "--clear-groups", "--"} +
                arguments;
    sway.start(Program("setpriv"), arguments);
  } else {
    sway.start(Program("sway"), arguments);
  }
  // Ready once both its display socket and its IPC socket are there and it answers.
  for (int i = 0; i < 200 && display.isEmpty() && sway.state() != QProcess::NotRunning; ++i) {
    QThread::msleep(50);
    const QDir folder(runtime.path());
    // QDir leaves sockets out of a listing unless System is asked for.
    const QStringList sockets = folder.entryList({"wayland-*"}, QDir::System);
    const QStringList ipcs = folder.entryList({"sway-ipc.*.sock"}, QDir::System);
    for (const QString& name : sockets)
      if (!name.endsWith(".lock") && !ipcs.isEmpty()) {
        // Ask uses ipc, so it is set before the trial question. A socket file can exist before
        // sway answers; display stays empty until an array comes back, and that keeps the loop
        // going, with up to 200 pauses of 50 ms.
        ipc = folder.filePath(ipcs.first());
        if (!Ask("get_outputs").isArray()) continue;
        display = folder.filePath(name);
      }
  }
  if (display.isEmpty()) {
    problem = "sway did not start: see " + runtime.filePath("sway.log");
    // The log lies in the temporary folder, which would otherwise be deleted together with this
    // object.
    runtime.setAutoRemove(false);
    return;
  }
  pointer = std::make_unique<VirtualPointer>(display);
  if (!pointer->Ok()) problem = "sway offers no virtual pointer";
  keyboard = std::make_unique<VirtualKeyboard>(display);
  if (!keyboard->Ok()) problem = "sway offers no virtual keyboard";
}

// The input connections are closed while sway still runs. sway then gets ten seconds to end by
// itself before it is killed.
HeadlessSway::~HeadlessSway() {
  pointer.reset();
  keyboard.reset();
  if (sway.state() != QProcess::NotRunning) {
    sway.terminate();
    if (!sway.waitForFinished(10000)) sway.kill();
  }
}

// Unlike sway, the tested program inherits the system's environment. display is a full path, so
// the program finds the socket without sharing the runtime folder. Removing DISPLAY keeps it off
// an X server, and the bus address keeps it off the session bus of whoever runs the tests.
QProcessEnvironment HeadlessSway::ProgramEnvironment() const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("WAYLAND_DISPLAY", display);
  environment.insert("QT_QPA_PLATFORM", "wayland");
  environment.remove("DISPLAY");
  environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  return environment;
}

// -s names the socket, so no variable from a surrounding sway session matters, and -r asks for
// plain JSON. A timeout or unreadable output gives a null document, which callers see as an empty
// array or object.
QJsonDocument HeadlessSway::Ask(const QString& type) const {
  QProcess message;
  message.start(Program("swaymsg"), {"-s", ipc, "-r", "-t", type});
  if (!message.waitForFinished(10000)) return QJsonDocument();
  return QJsonDocument::fromJson(message.readAllStandardOutput());
}

bool HeadlessSway::Command(const QString& command) const {
  QProcess message;
  message.start(Program("swaymsg"), {"-s", ipc, "-r", command});
  if (!message.waitForFinished(10000) || message.exitCode() != 0) return false;
  // sway answers with one result for each command in the string, so "a; b" succeeds only if both
  // did.
  for (const QJsonValue result : QJsonDocument::fromJson(message.readAllStandardOutput()).array())
    if (!result["success"].toBool()) return false;
  return true;
}

QRect HeadlessSway::WorkspaceArea() const {
  for (const QJsonValue workspace : Ask("get_workspaces").array()) {
    if (!workspace["focused"].toBool()) continue;
    const QJsonObject rect = workspace["rect"].toObject();
    return QRect(rect["x"].toInt(), rect["y"].toInt(), rect["width"].toInt(), rect["height"].toInt());
  }
  // Also the result when sway gave no answer, so an empty rectangle has to be expected.
  return QRect();
}

namespace {

// Adds up the con and floating_con nodes through tiled and floating children; outputs and
// workspaces add nothing themselves. A workspace with two con nodes and one floating_con gives 3.
// An absent child list reads as an empty array and ends the recursion.
int CountWindows(const QJsonObject& node) {
  int count = node["type"].toString() == "con" || node["type"].toString() == "floating_con" ? 1 : 0;
  for (const char* children : {"nodes", "floating_nodes"})
    for (const QJsonValue child : node[children].toArray()) count += CountWindows(child.toObject());
  return count;
}

}  // namespace

int HeadlessSway::WindowCount() const { return CountWindows(Ask("get_tree").object()); }

QImage HeadlessSway::Picture(const QRect& area) const {
  const QString grim = Program("grim");
  if (grim.isEmpty() || display.isEmpty()) return QImage();
  QProcess take;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("WAYLAND_DISPLAY", display);
  take.setProcessEnvironment(environment);
  // grim takes the area as "x,y WIDTHxHEIGHT", such as "10,20 300x200", and the final "-" sends
  // the picture to standard output. A failure yields a null image.
  take.start(grim, {"-t", "ppm", "-g",
                    QString("%1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()), "-"});
  if (!take.waitForFinished(10000) || take.exitCode() != 0) return QImage();
  return QImage::fromData(take.readAllStandardOutput(), "PPM").convertToFormat(QImage::Format_RGB32);
}

void HeadlessSway::MovePointer(int x, int y) {
  if (pointer && pointer->Ok()) pointer->MoveTo(x, y);
}

void HeadlessSway::Click(int x, int y, int button) {
  if (!pointer || !pointer->Ok()) return;
  // A button event goes to whatever lies under the pointer, so the move comes first. Press and
  // release each get a frame of their own.
  pointer->MoveTo(x, y);
  pointer->Button(static_cast<unsigned>(button), true);
  pointer->Button(static_cast<unsigned>(button), false);
}

// There is no pause between the clicks, which keeps them close enough in time to count as a double
// click.
void HeadlessSway::DoubleClick(int x, int y) {
  Click(x, y);
  Click(x, y);
}

// Without a working keyboard the key is dropped silently; the constructor has already put the
// reason in problem.
void HeadlessSway::Key(unsigned code) {
  if (keyboard && keyboard->Ok()) keyboard->Press(code);
}
