#include "link/radio.h"

#include "platform/files.h"
#include "programs/program_map.h"
#include "widgets/widget_book.h"

RadioModel RadioModel::system() {
  const auto map = ProgramMap::create(QString::fromLatin1(Files::kBluetooth));
  RadioModel model;
  model.programs = map;
  model.seen = [map](const QString& phone, const QString& name) { map->seen(phone, name); };
  model.phoneTitle = [map] { return map->phoneTitle(); };
  model.replaceButtons = [map](const QJsonArray& items) { map->replaceButtons(items); };
  model.forgetIcons = [map](const QString& phone) { map->forgetIcons(phone); };
  model.hostID = [map] { return map->hostID(); };
  model.revokeLastIcon = [map](const QString& phone) { map->revokeLastIcon(phone); };
  model.orderMessage = [map](const QString& phone) { return map->orderMessage(phone); };
  model.nextIconMessage = [map](const QString& phone) { return map->nextIconMessage(phone); };
  model.widgetsMessage = [] { return WidgetBook::shared().message(); };
  return model;
}
