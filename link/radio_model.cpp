/*
 * Builds a model whose widgetsMessage asks the shared widget book afresh on every call.
 */
#include "link/radio.h"

#include "widgets/widget_book.h"

RadioModel RadioModel::system() {
  RadioModel model;
  model.widgetsMessage = [] { return WidgetBook::shared().message(); };
  return model;
}
