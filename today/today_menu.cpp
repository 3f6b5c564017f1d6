#include "today_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include <utility>

#include "coredll/host.h"
#include "today_run.h"

void AddScreenMenu(TodayScreen& screen) {
  QWidget* widget = WindowWidget(screen.Window());
  // The menu opens at the pointer as a popup of the window (of the bar on a desktop that
  // docks it); the actions stay on the window for their keys.
  widget->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(widget, &QWidget::customContextMenuRequested, widget, [widget](const QPoint& at) {
    auto* menu = new QMenu(widget);
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->addActions(widget->actions());
    PopUpMenu(menu, widget, at);
  });
  // A notice the person must see heads the menu, where a strip, which has no room for it,
  // shows it too.
  if (!screen.Notice().empty()) {
    auto* notice = new QAction(QString::fromStdU16String(screen.Notice()), widget);
    notice->setEnabled(false);
    widget->addAction(notice);
  }
  bool firstSettings = true;
  for (TodayItem& item : screen.Items()) {
    if (!item.listItem.fOptions) continue;
    auto* settings = new QAction(QString("Settings of %1").arg(QString::fromStdU16String(item.entry.name)), widget);
    if (std::exchange(firstSettings, false)) settings->setShortcut(QKeySequence(Qt::Key_F2));
    QObject::connect(settings, &QAction::triggered, [&screen, &item] { screen.ShowItemSettings(item); });
    widget->addAction(settings);
  }
  auto* refresh = new QAction("Refresh", widget);
  refresh->setShortcut(QKeySequence(Qt::Key_F5));
  QObject::connect(refresh, &QAction::triggered, [&screen] { screen.RefreshItems(); });
  widget->addAction(refresh);
  auto* quit = new QAction("Quit", widget);
  // Escape is left to dialogs and menus: one stray key does not end the ticker.
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QObject::connect(quit, &QAction::triggered, [] { RequestTodayStop(); });
  widget->addAction(quit);
}
