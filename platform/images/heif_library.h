#pragma once

#include "platform/core/lazy_library.h"

#include <libheif/heif.h>

#include <memory>

// libheif as the photo reader (HeifImage) and the HEIC writer of tests and
// benches (HeifWriter) open it. Each binds a list of its own: a libheif
// without the encoder's functions still reads the program's photos, and the
// program carries none of the writer's. heif_init is counted, so each may
// call it once.

using HeifContext = std::unique_ptr<heif_context, decltype(&heif_context_free)>;

// Declares `Heif`, one pointer per function of LIST (an X-macro as for
// ZANTOVEL_LAZY_API, naming heif_init among them), and `const Heif* heif()`:
// libheif opened and initialised on first use; null when it or any of the
// functions is missing.
#define ZANTOVEL_HEIF_API(LIST)                              \
  ZANTOVEL_LAZY_API(Heif, heifLibrary, "libheif.so.1", LIST) \
  const Heif* heif() {                                       \
    static const Heif* const api = [] {                      \
      const Heif* h = heifLibrary();                         \
      if (h) h->heif_init(nullptr);                          \
      return h;                                              \
    }();                                                     \
    return api;                                              \
  }
