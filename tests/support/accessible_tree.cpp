/*
 * Finds a program on the accessibility bus by its process id and searches the objects below it for
 * one that meets a condition. The bus is asked anew on each call, so a result shows the tree only
 * as it was then.
 */
#include "tests/support/accessible_tree.h"

namespace {

// Deeper than any window of ours nests; a tree that goes on is not followed.
constexpr int kDepth = 12;

std::optional<AtSpi::Object> findBelow(const AtSpi::Object& root,
                                       const std::function<bool(const AtSpi::Object&)>& wanted, int depth) {
  if (depth > kDepth) return std::nullopt;
  // A child is tested before its descendants, and they before its next sibling; the root itself is
  // never tested.
  for (const AtSpi::Object& child : AtSpi::children(root)) {
    if (wanted(child)) return child;
    if (const auto below = findBelow(child, wanted, depth + 1)) return below;
  }
  return std::nullopt;
}

}  // namespace

QString AccessibleTree::nameOf(const AtSpi::Object& object) {
  // A failed read becomes an invalid variant, whose text is empty.
  return AtSpi::property(object, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name"))
      .value_or(QVariant())
      .toString();
}

std::vector<AtSpi::Object> AccessibleTree::applicationsOf(qint64 pid) {
  std::vector<AtSpi::Object> found;
  for (const AtSpi::Object& application : AtSpi::children(AtSpi::desktop()))
    if (AtSpi::processOf(application.service) == pid) found.push_back(application);
  return found;
}

std::optional<AtSpi::Object> AccessibleTree::find(const AtSpi::Object& root,
                                                  const std::function<bool(const AtSpi::Object&)>& wanted) {
  return findBelow(root, wanted, 0);
}
