#include "platform/input/dead_keys.h"

#include <QChar>
#include <QList>
#include <QString>

#include <X11/keysym.h>

namespace {

struct Accent {
  quint32 deadKey;
  char32_t combining;  // the mark it puts on the next letter
  char32_t spacing;    // what it gives on its own
  bool twice;          // on its own by pressing it twice, not with space
};

// The compose tables give an apostrophe for acute and space, a quotation
// mark for diaeresis and space; pressed twice they give the accents.
constexpr Accent accents[] = {
    {XK_dead_grave, 0x0300, U'`', false},
    {XK_dead_acute, 0x0301, 0x00b4, true},
    {XK_dead_circumflex, 0x0302, U'^', false},
    {XK_dead_tilde, 0x0303, U'~', false},
    {XK_dead_macron, 0x0304, 0x00af, false},
    {XK_dead_breve, 0x0306, 0x02d8, false},
    {XK_dead_abovedot, 0x0307, 0x02d9, false},
    {XK_dead_diaeresis, 0x0308, 0x00a8, true},
    {XK_dead_abovering, 0x030a, 0x00b0, false},
    {XK_dead_doubleacute, 0x030b, 0x02dd, false},
    {XK_dead_caron, 0x030c, 0x02c7, false},
    {XK_dead_cedilla, 0x0327, 0x00b8, false},
    {XK_dead_ogonek, 0x0328, 0x02db, false},
};

}  // namespace

std::vector<quint32> DeadKeys::sequence(char32_t character) {
  for (const Accent& accent : accents)
    if (accent.spacing == character) return {accent.deadKey, accent.twice ? accent.deadKey : quint32(XK_space)};
  // An accented letter is its base letter and one mark; the bases of the
  // Latin layouts' dead keys are Latin-1, whose key symbols are their codes.
  if (QChar::decompositionTag(character) != QChar::Canonical) return {};
  const QList<uint> parts = QChar::decomposition(character).toUcs4();
  if (parts.size() != 2 || parts[0] > 0xff) return {};
  for (const Accent& accent : accents)
    if (accent.combining == parts[1]) return {accent.deadKey, quint32(parts[0])};
  return {};
}
