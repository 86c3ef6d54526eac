#include "link/radio.h"

namespace {

// Merges the bursts of changes the assignment window makes while the user clicks.
constexpr double kSettle = 0.12;
// How often the picture trickle looks for an empty queue.
constexpr double kPoll = 0.04;

}  // namespace

void Radio::broadcastPrograms() {
  queue_.async([this] {
    const int generation = ++broadcastToken_;
    queue_.asyncAfter(kSettle, [this, generation] { deliverPrograms(generation); });
  });
}

void Radio::broadcastWidgets() {
  queue_.async([this] {
    if (!model_.widgetsMessage) return;
    const QJsonObject message = model_.widgetsMessage();
    for (const Central& central : pairedCentrals()) reply(message, central);
  });
}

std::vector<Radio::Central> Radio::pairedCentrals() const {
  std::vector<Central> phones;
  for (const QUuid& id : subscribed_) {
    const auto central = centrals_.find(id);
    if (paired_.count(id) && central != centrals_.end()) phones.push_back(central->second);
  }
  return phones;
}

void Radio::deliverPrograms(int generation) {
  if (generation != broadcastToken_) return;
  pending_.clearAllButStarted();
  // The picture last marked as sent may have been among the discarded chunks.
  for (const QUuid& id : subscribed_)
    if (paired_.count(id) && model_.revokeLastIcon) model_.revokeLastIcon(phoneOf(id));
  for (const Central& central : pairedCentrals()) {
    if (model_.orderMessage) reply(model_.orderMessage(phoneOf(central.identifier)), central);
    if (model_.widgetsMessage) reply(model_.widgetsMessage(), central);
  }
  queue_.async([this, generation] { deliverIcon(generation); });
}

void Radio::deliverIcon(int generation) {
  if (generation != broadcastToken_) return;
  // One picture at a time, and only once everything before it has gone out.
  if (!pending_.empty()) {
    queue_.asyncAfter(kPoll, [this, generation] { deliverIcon(generation); });
    return;
  }
  if (!model_.nextIconMessage) return;
  for (const Central& central : pairedCentrals()) {
    if (auto picture = model_.nextIconMessage(phoneOf(central.identifier))) {
      reply(*picture, central);
      queue_.async([this, generation] { deliverIcon(generation); });
      return;
    }
  }
}
