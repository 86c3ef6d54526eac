#include "platform/atspi/focused_text.h"

#include "platform/atspi/at_spi.h"

#include <QDBusArgument>
#include <QElapsedTimer>

#include <deque>

namespace {

// Bounds of the search for the focused element of the active window.
constexpr int searchNodeLimit = 3000;
constexpr qint64 searchTimeBudgetMs = 1500;

const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString editableInterface = QStringLiteral("org.a11y.atspi.EditableText");
// ATSPI_ROLE_TERMINAL in AT-SPI's numbering of roles.
constexpr uint terminalRole = 60;

std::optional<AtSpi::Object> focusedIn(const AtSpi::Object& window, const QElapsedTimer& clock) {
  std::deque<AtSpi::Object> queue{window};
  int visited = 0;
  while (!queue.empty() && visited < searchNodeLimit && clock.elapsed() < searchTimeBudgetMs) {
    const AtSpi::Object node = queue.front();
    queue.pop_front();
    ++visited;
    const QList<uint> states = AtSpi::states(node);
    if (AtSpi::has(states, AtSpi::focused)) return node;
    // What is not on screen (hidden tabs, closed menus) cannot hold the focus.
    if (node != window && !AtSpi::has(states, AtSpi::showing)) continue;
    for (AtSpi::Object& child : AtSpi::children(node)) queue.push_back(std::move(child));
  }
  return std::nullopt;
}

std::optional<AtSpi::Object> focusedAmong(const std::vector<AtSpi::Object>& applications, const QElapsedTimer& clock) {
  for (const AtSpi::Object& application : applications) {
    for (const AtSpi::Object& window : AtSpi::children(application)) {
      if (clock.elapsed() >= searchTimeBudgetMs) return std::nullopt;
      if (AtSpi::hasState(window, AtSpi::active)) return focusedIn(window, clock);
    }
  }
  return std::nullopt;
}

// The focused element of the active window, searched for. With an owner of
// the focus (on X11 the process whose window gets the keys on our X server),
// the application is that process's when it is on the bus (an application in
// a sandbox shows another process there); else the first application with an
// active window.
std::optional<AtSpi::Object> searchFocused(const FocusOwner& owner) {
  QElapsedTimer clock;
  clock.start();
  const std::vector<AtSpi::Object> applications = AtSpi::children(AtSpi::desktop());
  if (const std::optional<long> pid = owner ? owner() : std::nullopt) {
    std::vector<AtSpi::Object> owning;
    for (const AtSpi::Object& application : applications)
      if (AtSpi::processOf(application.service) == pid) owning.push_back(application);
    if (!owning.empty()) return focusedAmong(owning, clock);
  }
  return focusedAmong(applications, clock);
}

// The element the focus events named while it still answers as the focused
// one, else the one the search finds (known from then on).
std::optional<AtSpi::Object> focusedElement(const FocusOwner& owner, bool editable) {
  FocusTracker& tracker = FocusTracker::shared();
  if (const std::optional<FocusTracker::Focus> known = tracker.focused(owner)) {
    if (editable && !known->editable) return std::nullopt;
    return known->object;
  }
  std::optional<AtSpi::Object> found = searchFocused(owner);
  if (!found) return std::nullopt;
  tracker.remember(*found);
  if (editable && !AtSpi::hasState(*found, AtSpi::editable)) return std::nullopt;
  return found;
}

std::optional<int> intReply(const std::optional<QDBusMessage>& reply, int index = 0) {
  if (!reply || reply->arguments().size() <= index) return std::nullopt;
  bool ok = false;
  const int value = reply->arguments().at(index).toInt(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

bool boolReply(const std::optional<QDBusMessage>& reply) {
  return reply && !reply->arguments().isEmpty() && reply->arguments().constFirst().toBool();
}

// Qt's bridge counts text in UTF-16 units; the others count characters for
// offsets and, for the inserted length, the bytes of UTF-8.
struct Lengths {
  int offset;
  int insert;
};

Lengths lengthsFor(const AtSpi::Object& element, const QString& text) {
  const std::optional<QVariant> toolkit = AtSpi::property(
      {element.service, AtSpi::desktop().path}, QStringLiteral("org.a11y.atspi.Application"),
      QStringLiteral("ToolkitName"));
  if (toolkit && toolkit->toString() == QLatin1String("Qt"))
    return {static_cast<int>(text.size()), static_cast<int>(text.size())};
  return {static_cast<int>(text.toUcs4().size()), static_cast<int>(text.toUtf8().size())};
}

// Where the new text goes: the start of the selection (which is deleted
// first), else the caret.
std::optional<int> clearSelection(const AtSpi::Object& element) {
  const std::optional<int> selections =
      intReply(AtSpi::call(element, textInterface, QStringLiteral("GetNSelections")));
  if (selections && *selections > 0) {
    const std::optional<QDBusMessage> range = AtSpi::call(element, textInterface, QStringLiteral("GetSelection"), {0});
    const std::optional<int> start = intReply(range, 0);
    const std::optional<int> end = intReply(range, 1);
    if (start && end && *start != *end) {
      const int from = std::min(*start, *end);
      if (!boolReply(AtSpi::call(element, editableInterface, QStringLiteral("DeleteText"),
                                 {from, std::max(*start, *end)})))
        return std::nullopt;
      return from;
    }
  }
  const std::optional<QVariant> caret = AtSpi::property(element, textInterface, QStringLiteral("CaretOffset"));
  if (!caret) return std::nullopt;
  return caret->toInt();
}

}  // namespace

bool AtSpiFocusedText::replaceSelection(const QString& text) {
  const std::optional<AtSpi::Object> element = focusedElement(owner_, true);
  if (!element || !AtSpi::hasInterface(*element, editableInterface)) return false;
  const std::optional<int> position = clearSelection(*element);
  if (!position) return false;
  const Lengths lengths = lengthsFor(*element, text);
  if (!boolReply(
          AtSpi::call(*element, editableInterface, QStringLiteral("InsertText"), {*position, text, lengths.insert})))
    return false;
  AtSpi::call(*element, textInterface, QStringLiteral("SetCaretOffset"), {*position + lengths.offset});
  return true;
}

bool AtSpiFocusedText::terminalFocused() {
  const std::optional<AtSpi::Object> element = focusedElement(owner_, false);
  if (!element) return false;
  const std::optional<QDBusMessage> role =
      AtSpi::call(*element, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRole"));
  return role && !role->arguments().isEmpty() && role->arguments().constFirst().toUInt() == terminalRole;
}
