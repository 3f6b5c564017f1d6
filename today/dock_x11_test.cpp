// The strip's dock hints as a window manager reads them: the program runs on a virtual X
// server, and the test reads the window properties of its strip from that server.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 600;

template <typename Reply>
using ReplyHolder = std::unique_ptr<Reply, decltype(&std::free)>;

// A virtual X server on a display number of its choosing; ended with the object.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    server.start(XVFB_PROGRAM, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                                QString("%1x%2x24").arg(SCREEN_WIDTH).arg(SCREEN_HEIGHT)});
    if (server.waitForReadyRead(20000)) name = ":" + QString::fromUtf8(server.readLine()).trimmed();
  }
  ~VirtualDisplay() {
    server.terminate();
    server.waitForFinished(10000);
  }
  QProcess server;
  QString name;
};

struct Property {
  xcb_atom_t type = XCB_ATOM_NONE;
  std::vector<std::uint32_t> values;
};

class XConnection {
 public:
  explicit XConnection(const QString& display) : connection(xcb_connect(display.toUtf8().constData(), nullptr)) {}
  ~XConnection() { xcb_disconnect(connection); }
  bool Ok() const { return xcb_connection_has_error(connection) == 0; }

  xcb_atom_t Atom(const char* name) {
    ReplyHolder<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  std::vector<xcb_window_t> TopLevels() {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    ReplyHolder<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (!tree) return {};
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
  }
  Property Read(xcb_window_t window, const char* name) {
    ReplyHolder<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, Atom(name), XCB_ATOM_ANY, 0, 64),
                               nullptr),
        &std::free);
    Property property;
    if (!reply || reply->format != 32) return property;
    property.type = reply->type;
    auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    property.values.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
    return property;
  }

 private:
  xcb_connection_t* connection;
};

TEST(StripDockOnX11, TheStripIsADockThatReservesItsEdge) {
  VirtualDisplay display;
  ASSERT_FALSE(display.name.isEmpty()) << "the virtual X server did not start";
  XConnection x(display.name);
  ASSERT_TRUE(x.Ok());
  const xcb_atom_t dock = x.Atom("_NET_WM_WINDOW_TYPE_DOCK");

  const struct Case {
    const char* option;
    bool bottom;
  } cases[] = {{"--strip", false}, {"--strip=bottom", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    QTemporaryDir deviceRoot;
    QProcess today;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display.name);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    today.setProcessEnvironment(environment);
    today.start(TODAY_PROGRAM, {c.option, "--seconds", "30", "--device-root", deviceRoot.path()});
    // The strip once it has its strut: its place and height are final then.
    std::optional<std::vector<std::uint32_t>> strut;
    for (int i = 0; i < 200 && !strut; ++i) {
      QThread::msleep(50);
      for (xcb_window_t window : x.TopLevels()) {
        const Property type = x.Read(window, "_NET_WM_WINDOW_TYPE");
        const Property partial = x.Read(window, "_NET_WM_STRUT_PARTIAL");
        if (type.values != std::vector<std::uint32_t>{dock} || partial.values.size() != 12) continue;
        strut = partial.values;
        EXPECT_EQ(x.Read(window, "_NET_WM_STRUT").values,
                  std::vector<std::uint32_t>(partial.values.begin(), partial.values.begin() + 4));
        EXPECT_EQ(x.Read(window, "_NET_WM_DESKTOP").values, std::vector<std::uint32_t>{0xFFFFFFFF});
      }
    }
    today.terminate();
    EXPECT_TRUE(today.waitForFinished(30000));
    ASSERT_TRUE(strut.has_value()) << today.readAllStandardError().toStdString();
    // 20 pixels along the strip's edge, across the whole width.
    const std::vector<std::uint32_t> expected =
        c.bottom ? std::vector<std::uint32_t>{0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, SCREEN_WIDTH - 1}
                 : std::vector<std::uint32_t>{0, 0, 20, 0, 0, 0, 0, 0, 0, SCREEN_WIDTH - 1, 0, 0};
    EXPECT_EQ(*strut, expected);
  }
}

}  // namespace
