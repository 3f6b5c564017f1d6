// A message posted to a window (PostMessageW), as an event in the toolkit's queue for the
// window's widget, which sends it to the procedure when it arrives (window_widget.cpp).
#pragma once

#include <QEvent>

#include <utility>

#include "user/window_record.h"

inline const QEvent::Type POSTED_MESSAGE = static_cast<QEvent::Type>(QEvent::registerEventType());

// Counted while in the queue, so that paints wait for the messages posted before them.
struct PostedMessageEvent : QEvent {
  PostedMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
      : QEvent(POSTED_MESSAGE), message(message), wParam(wParam), lParam(lParam) {
    ++PostedMessagesPending();
  }
  ~PostedMessageEvent() override { LeaveQueue(); }
  void LeaveQueue() {
    if (std::exchange(queued, false)) --PostedMessagesPending();
  }
  PostedMessageEvent(const PostedMessageEvent&) = delete;
  PostedMessageEvent& operator=(const PostedMessageEvent&) = delete;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool queued = true;
};
