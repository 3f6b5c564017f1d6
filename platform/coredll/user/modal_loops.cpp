// The modal loops of the device libraries that are running, innermost last, so that a host
// that stops can end each as its Cancel does.
#include <algorithm>
#include <vector>

#include "coredll/host.h"

namespace {

std::vector<const ModalLoopMark*>& RunningLoops() {
  static std::vector<const ModalLoopMark*> loops;
  return loops;
}

}  // namespace

ModalLoopMark::ModalLoopMark(std::function<void()> cancel) : cancel(std::move(cancel)) {
  RunningLoops().push_back(this);
}

ModalLoopMark::~ModalLoopMark() { std::erase(RunningLoops(), this); }

void CancelModalLoops() {
  // A cancel may end other loops or open a window; each mark is asked only while it is there.
  const std::vector<const ModalLoopMark*> running = RunningLoops();
  for (auto mark = running.rbegin(); mark != running.rend(); ++mark)
    if (std::find(RunningLoops().begin(), RunningLoops().end(), *mark) != RunningLoops().end()) (*mark)->cancel();
}
