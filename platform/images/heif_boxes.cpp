/*
 * Takes HEIF files apart and puts them together at the level of their boxes, without decoding a
 * picture. Reading cuts the file into boxes, finds the primary item's id, then follows that id to
 * its properties and to its bytes in the file. Writing goes the other way: it numbers the
 * properties and items, describes them in a meta box and appends their data in the same order. The
 * configuration and colour boxes travel whole from one side to the other, so they are copied and
 * not interpreted.
 */
#include "platform/images/heif_boxes.h"

#include <QtEndian>

#include <initializer_list>
#include <map>

namespace {

struct Box {
  QByteArray type;
  QByteArray whole;    // header and body
  // Only the 8 or 16 header bytes are cut off by boxes(), so the version and flags of a full box
  // are still the first four bytes here and each reader has to step over them.
  QByteArray body;     // after the header (and after version and flags for a full box)
  qsizetype start = 0;  // of the whole box in what was parsed
};

// The boxes one after the other in `bytes`; stops at the first that does not fit.
std::vector<Box> boxes(const QByteArray& bytes, qsizetype at = 0, qsizetype end = -1) {
  if (end < 0) end = bytes.size();
  std::vector<Box> out;
  while (end - at >= 8) {
    // The 32-bit size counts the header too. Two values are special: 1 means that a 64-bit size
    // follows the type, and 0 means that the box runs to the end of the range.
    quint64 size = qFromBigEndian<quint32>(bytes.constData() + at);
    qsizetype header = 8;
    if (size == 1) {
      if (end - at < 16) break;
      size = qFromBigEndian<quint64>(bytes.constData() + at + 8);
      header = 16;
    } else if (size == 0) {
      size = quint64(end - at);
    }
    // A size below the header's would give a negative body length, and a size of zero from the
    // 64-bit field would keep the loop in place for ever.
    if (size < quint64(header) || size > quint64(end - at)) break;
    Box box;
    box.type = bytes.mid(at + 4, 4);
    box.whole = bytes.mid(at, qsizetype(size));
    box.body = bytes.mid(at + header, qsizetype(size) - header);
    box.start = at;
    out.push_back(std::move(box));
    at += qsizetype(size);
  }
  return out;
}

// The first box of that type wins. The pointer leads into `list`, so the vector must stay alive
// and unchanged while it is used.
const Box* find(const std::vector<Box>& list, const char* type) {
  for (const Box& box : list)
    if (box.type == type) return &box;
  return nullptr;
}

// Reads big-endian numbers of 0 to 8 bytes; a read past the end gives 0 and
// marks the reader spent.
struct Reader {
  // A reference, not a copy: the bytes have to outlive the reader.
  const QByteArray& bytes;
  qsizetype at = 0;
  bool ok = true;
  quint64 take(int size) {
    if (size == 0) return 0;
    if (at + size > bytes.size()) {
      ok = false;
      return 0;
    }
    quint64 value = 0;
    // The bytes 01 2C give 1 × 256 + 44 = 300.
    for (int i = 0; i < size; ++i) value = (value << 8) | quint8(bytes[at + i]);
    at += size;
    return value;
  }
};

// item id → its data, from an iloc box whose data lies in the file itself.
std::map<quint32, QByteArray> locations(const Box& iloc, const QByteArray& file) {
  std::map<quint32, QByteArray> out;
  Reader r{iloc.body};
  const int version = int(r.take(1));
  r.take(3);
  const quint64 sizes = r.take(1);
  const quint64 more = r.take(1);
  // Each half byte is the width in bytes of a later field: 0x44 means offsets and lengths of 4
  // bytes each. A width of 0 means the field is absent, and take(0) then yields 0 without moving.
  const int offsetSize = int(sizes >> 4), lengthSize = int(sizes & 15), baseSize = int(more >> 4);
  const int indexSize = version > 0 ? int(more & 15) : 0;
  const quint64 count = r.take(version < 2 ? 2 : 4);
  for (quint64 i = 0; i < count && r.ok; ++i) {
    const auto id = quint32(r.take(version < 2 ? 2 : 4));
    const quint64 method = version > 0 ? (r.take(2) & 15) : 0;
    r.take(2);
    const quint64 base = r.take(baseSize);
    const quint64 extents = r.take(2);
    QByteArray data;
    for (quint64 e = 0; e < extents && r.ok; ++e) {
      r.take(indexSize);
      const quint64 offset = base + r.take(offsetSize);
      const quint64 length = r.take(lengthSize);
      // One extent outside the file, or one item stored by another method, empties the whole
      // result, even if the item wanted was read before it.
      if (method != 0 || offset + length > quint64(file.size())) return {};
      data += file.mid(qsizetype(offset), qsizetype(length));
    }
    out[id] = data;
  }
  return r.ok ? out : std::map<quint32, QByteArray>{};
}

// The property indexes (from 1) of `item` in an ipma box.
std::vector<int> associations(const Box& ipma, quint32 item) {
  Reader r{ipma.body};
  const int version = int(r.take(1));
  const quint64 flags = r.take(3);
  const quint64 count = r.take(4);
  for (quint64 i = 0; i < count && r.ok; ++i) {
    const auto id = quint32(r.take(version < 1 ? 2 : 4));
    const quint64 n = r.take(1);
    std::vector<int> found;
    // The top bit marks an essential property and is masked off. With two-byte entries (flag 1)
    // 0x8003 is property 3; with one-byte entries 0x83 is.
    for (quint64 j = 0; j < n && r.ok; ++j) found.push_back(int(r.take(flags & 1 ? 2 : 1) & (flags & 1 ? 0x7fff : 0x7f)));
    if (id == item) return found;
  }
  return {};
}

QByteArray bytesOf(std::initializer_list<quint32> values) {
  QByteArray out;
  // Only the low byte of each value is kept, which lets u16 and u32 pass shifted values unmasked:
  // u16(300) passes 1 and 300 and gets 01 2C.
  for (quint32 v : values) out += char(v & 0xff);
  return out;
}
QByteArray u16(quint32 v) { return bytesOf({v >> 8, v}); }
QByteArray u32(quint32 v) { return bytesOf({v >> 24, v >> 16, v >> 8, v}); }
QByteArray box(const char* type, const QByteArray& body) { return u32(quint32(8 + body.size())) + type + body; }
QByteArray fullBox(const char* type, int version, quint32 flags, const QByteArray& body) {
  return box(type, u32((quint32(version) << 24) | flags) + body);
}
// 20 bytes in all: 8 of header, 4 of version and flags, then width and height. primary() reads
// them back at 4 and 8 of the body.
QByteArray ispe(quint32 w, quint32 h) { return fullBox("ispe", 0, 0, u32(w) + u32(h)); }

struct Item {
  quint32 id;
  const char* type;
  bool hidden;
  QByteArray data;
  std::vector<int> properties;  // indexes from 1; the first is essential
};

// Offsets are handed out in item order from `dataStart`, so the caller has to lay down the data in
// that same order with no gaps. The list must not be empty, as its first item becomes the primary
// one.
QByteArray meta(const std::vector<Item>& items, const QByteArray& properties, const QByteArray& references,
                quint32 dataStart) {
  QByteArray infos = u16(quint32(items.size()));
  QByteArray places = bytesOf({0x44, 0}) + u16(quint32(items.size()));
  QByteArray links = u32(quint32(items.size()));
  quint32 offset = dataStart;
  for (const Item& item : items) {
    infos += fullBox("infe", 2, item.hidden ? 1 : 0, u16(item.id) + u16(0) + item.type + QByteArray(1, '\0'));
    places += u16(item.id) + u16(0) + u16(1) + u32(offset) + u32(quint32(item.data.size()));
    offset += quint32(item.data.size());
    links += u16(item.id) + QByteArray(1, char(item.properties.size()));
    // Entries take two bytes because ipma is written with flag 1 below. A tile with properties 4,
    // 2 and 3 gets 0x8004, 0x0002, 0x0003: its first, the decoder configuration, is essential.
    for (std::size_t i = 0; i < item.properties.size(); ++i)
      links += u16(quint32(item.properties[i]) | (i == 0 && item.type != QByteArray("grid") ? 0x8000 : 0));
  }
  const QByteArray handler = fullBox("hdlr", 0, 0, u32(0) + "pict" + QByteArray(12, '\0') + QByteArray(1, '\0'));
  return fullBox("meta", 0, 0,
                 handler + fullBox("pitm", 0, 0, u16(items.front().id)) + fullBox("iloc", 0, 0, places) +
                     fullBox("iinf", 0, 0, infos) + fullBox("iref", 0, 0, references) +
                     box("iprp", box("ipco", properties) + fullBox("ipma", 0, 1, links)));
}

}  // namespace

std::optional<HeifBoxes::Coded> HeifBoxes::primary(const QByteArray& file) {
  const std::vector<Box> top = boxes(file);
  const Box* metaBox = find(top, "meta");
  if (!metaBox || metaBox->body.size() < 4) return std::nullopt;
  // meta is a full box, so its child boxes begin after the four bytes of version and flags.
  const std::vector<Box> inside = boxes(metaBox->body, 4);
  const Box* pitm = find(inside, "pitm");
  const Box* iloc = find(inside, "iloc");
  const Box* iprp = find(inside, "iprp");
  if (!pitm || !iloc || !iprp) return std::nullopt;
  Reader r{pitm->body};
  const int version = int(r.take(1));
  r.take(3);
  const auto id = quint32(r.take(version == 0 ? 2 : 4));
  const std::vector<Box> parts = boxes(iprp->body);
  const Box* ipco = find(parts, "ipco");
  const Box* ipma = find(parts, "ipma");
  if (!r.ok || !ipco || !ipma) return std::nullopt;
  const std::vector<Box> properties = boxes(ipco->body);
  Coded coded;
  for (int index : associations(*ipma, id)) {
    // Indexes count from 1, and 0 stands for no property. Those that lead nowhere are passed over.
    if (index < 1 || std::size_t(index) > properties.size()) continue;
    const Box& property = properties[std::size_t(index) - 1];
    if (property.type == "hvcC") coded.config = property.whole;
    if (property.type == "colr") coded.colour = property.whole;
    if (property.type == "ispe" && property.body.size() >= 12) {
      coded.width = qFromBigEndian<quint32>(property.body.constData() + 4);
      coded.height = qFromBigEndian<quint32>(property.body.constData() + 8);
    }
  }
  const std::map<quint32, QByteArray> data = locations(*iloc, file);
  const auto it = data.find(id);
  // Configuration, width and data are required; the colour may stay empty.
  if (coded.config.isEmpty() || coded.width == 0 || it == data.end()) return std::nullopt;
  coded.data = it->second;
  return coded;
}

QByteArray HeifBoxes::grid(const std::vector<Coded>& tiles, int columns, quint32 width, quint32 height,
                           const std::optional<Coded>& thumbnail) {
  // Only full rows are accepted: 6 tiles in 3 columns make 2 rows, 7 tiles give an empty result.
  if (tiles.empty() || columns < 1 || tiles.size() % std::size_t(columns) != 0) return {};
  const auto rows = int(tiles.size() / std::size_t(columns));
  // Properties: one hvcC per distinct configuration, the sizes, one colour.
  QByteArray properties;
  int count = 0;
  std::map<QByteArray, int> configs;
  // Returns the new property's index from 1, as ipma counts them. The order of the calls therefore
  // fixes the numbers: grid size 1, tile size 2, then the colour if there is one.
  auto add = [&](const QByteArray& property) {
    properties += property;
    return ++count;
  };
  auto config = [&](const QByteArray& hvcC) {
    const auto it = configs.find(hvcC);
    return it != configs.end() ? it->second : configs[hvcC] = add(hvcC);
  };
  const int gridSize = add(ispe(width, height));
  const int tileSize = add(ispe(tiles.front().width, tiles.front().height));
  const int colour = tiles.front().colour.isEmpty() ? 0 : add(tiles.front().colour);
  auto withColour = [colour](std::vector<int> list) {
    if (colour) list.push_back(colour);
    return list;
  };

  // Rows and columns are stored less one, so 2 rows of 3 become 1 and 2. One byte each allows 256
  // at most, and the 16-bit sizes allow 65535.
  const QByteArray layout = bytesOf({0, 0, quint32(rows - 1), quint32(columns - 1)}) + u16(width) + u16(height);
  std::vector<Item> items{{1, "grid", false, layout, withColour({gridSize})}};
  QByteArray tileIds = u16(1) + u16(quint32(tiles.size()));
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const auto id = quint32(i + 2);
    items.push_back({id, "hvc1", true, tiles[i].data, withColour({config(tiles[i].config), tileSize})});
    tileIds += u16(id);
  }
  QByteArray references = box("dimg", tileIds);
  if (thumbnail) {
    // The grid is item 1 and the tiles are 2 onwards, so the thumbnail takes the next free id: 8
    // after 6 tiles.
    const auto id = quint32(tiles.size() + 2);
    const int size = add(ispe(thumbnail->width, thumbnail->height));
    items.push_back({id, "hvc1", false, thumbnail->data, withColour({config(thumbnail->config), size})});
    references += box("thmb", u16(id) + u16(1) + u16(1));
  }

  const QByteArray type = box("ftyp", QByteArray("heic") + u32(0) + "mif1" + "heic");
  QByteArray data;
  for (const Item& item : items) data += item.data;
  // The offsets have a fixed width, so the meta box's size is known first.
  const auto start = quint32(type.size() + meta(items, properties, references, 0).size() + 8);
  // The second pass writes the real offsets. ftyp takes 24 bytes and the mdat header 8, so after a
  // meta box of 1000 bytes the first item's data lies at 1032.
  return type + meta(items, properties, references, start) + box("mdat", data);
}
