/*
 * Fills the board's "gpu" key in two steps. load() asks the tools and keeps the resulting words in
 * gpu_; show() only turns those words into JSON and starts no process. The words come from
 * nvidia-smi when it gives a usable line, otherwise from lspci and a file below the sys root. An
 * empty word map means that no card was found, and show() then writes the missing text.
 */
#include "widgets/board_gpu.h"

#include "language/tongue.h"
#include "platform/core/kernel_files.h"
#include "platform/core/process.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

namespace {

constexpr double kNvidiaSeconds = 1.5;
constexpr double kLspciSeconds = 4;
constexpr quint64 kGiB = 1024ull * 1024 * 1024;
constexpr quint64 kMiB = 1024ull * 1024;

// One line of `lspci -mm`: bare words and "quoted fields".
QStringList fields(const QString& line) {
  // A quoted field may hold spaces and may be empty, so the later positions stay right:
  // 0000:01:00.0 "VGA [0300]" "" -ra1 gives four fields. A quote that never closes ends the parse
  // with the fields found so far.
  QStringList out;
  qsizetype i = 0;
  while (i < line.size()) {
    if (line[i] == QLatin1Char(' ')) {
      ++i;
    } else if (line[i] == QLatin1Char('"')) {
      const qsizetype end = line.indexOf(QLatin1Char('"'), i + 1);
      if (end < 0) break;
      out << line.mid(i + 1, end - i - 1);
      i = end + 1;
    } else {
      qsizetype end = line.indexOf(QLatin1Char(' '), i);
      if (end < 0) end = line.size();
      out << line.mid(i, end - i);
      i = end;
    }
  }
  return out;
}

// One name field of `lspci -nn`: "GA102 [GeForce RTX 3080] [2206]" is the
// name "GA102 [GeForce RTX 3080]" and the id "2206". A PCI name list that does
// not know the device gives the word `unknown` ("Device [9a49]"): no name.
struct Named {
  QString name;
  QString id;
};
Named named(const QString& field, const QString& unknown) {
  // Anchored to the end and to exactly four hex digits, so a bracketed product name such as
  // [GeForce RTX 3080] stays in the name.
  static const QRegularExpression id(QStringLiteral("\\s*\\[([0-9a-fA-F]{4})\\]$"));
  const QRegularExpressionMatch match = id.match(field);
  Named out{QString(field).remove(id).trimmed(), match.hasMatch() ? match.captured(1) : QString()};
  if (out.name == unknown) out.name.clear();
  return out;
}

// Vendor and device names together; a numeric id only where no name is
// known, as lspci writes it ("Intel Corporation Device 9a49", "Device
// 1234:5678").
QString cardName(const QString& vendorField, const QString& deviceField) {
  const Named vendor = named(vendorField, QStringLiteral("Vendor"));
  const Named device = named(deviceField, QStringLiteral("Device"));
  QString deviceText = device.name;
  if (deviceText.isEmpty() && !device.id.isEmpty())
    deviceText = vendor.name.isEmpty() && !vendor.id.isEmpty() ? QStringLiteral("Device %1:%2").arg(vendor.id, device.id)
                                                               : QStringLiteral("Device ") + device.id;
  const QString name = (vendor.name + QLatin1Char(' ') + deviceText).trimmed();
  return name.isEmpty() ? QStringLiteral("GPU") : name;
}

// Whole GiB read as GB, the rest as MB rounded down: 8589934592 gives "8 GB", 8573157376 gives
// "8176 MB". Zero is caught first, since it would otherwise pass as "0 GB".
QString memory(quint64 bytes) {
  if (bytes == 0) return {};
  if (bytes % kGiB == 0) return QString::number(bytes / kGiB) + QStringLiteral(" GB");
  return QString::number(bytes / kMiB) + QStringLiteral(" MB");
}

}  // namespace

BoardGpu::BoardGpu(QStringList nvidiaSmi, QString lspci, QString sys)
    : nvidiaSmi_(std::move(nvidiaSmi)), lspci_(std::move(lspci)), sys_(std::move(sys)) {}

std::span<const char* const> BoardGpu::kinds() const {
  static constexpr const char* kKinds[] = {"gpu"};
  return kKinds;
}

// Replaces the words as a whole, so a card that no longer answers does not linger from the
// previous load.
void BoardGpu::load() { gpu_ = read(); }

void BoardGpu::show(QJsonObject& board) const {
  board.insert(QStringLiteral("gpu"), BoardKeys::object(gpu_, Tongue::t(QStringLiteral("Noch keine Grafikkarte."))));
}

BoardKeys::Words BoardGpu::read() const {
  for (const QString& tool : nvidiaSmi_) {
    const QFileInfo info(tool);
    if (!info.isFile() || !info.isExecutable()) continue;
    if (std::optional<BoardKeys::Words> card = nvidia(tool)) return *card;
    // Only the first executable tool is asked. When it gives nothing usable, the remaining paths
    // are skipped and lspci takes over.
    break;
  }
  return pciCard();
}

std::optional<BoardKeys::Words> BoardGpu::nvidia(const QString& tool) const {
  const QString out = Process::run(tool,
                            {QStringLiteral("--query-gpu=name,utilization.gpu,temperature.gpu,memory.used,memory.total"),
                             QStringLiteral("--format=csv,noheader,nounits")},
                            kNvidiaSeconds);
  const QStringList lines = out.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
  // Only the first line is used, so with several cards the first one listed is shown.
  if (lines.isEmpty()) return std::nullopt;
  QStringList pieces = lines.first().split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (QString& piece : pieces) {
    while (!piece.isEmpty() && (piece.front() == QLatin1Char(' ') || piece.front() == QLatin1Char('\t'))) piece.remove(0, 1);
    while (!piece.isEmpty() && (piece.back() == QLatin1Char(' ') || piece.back() == QLatin1Char('\t'))) piece.chop(1);
  }
  // All five queried values are needed, as pieces[4] is read below. Empty pieces were dropped by
  // the split, so a blank value also ends here and leads to lspci. "RTX 3080, 12, 45, 1024, 10240"
  // gives the meta text "12 % · 45 °C · 1024/10240 MB".
  if (pieces.size() <= 4) return std::nullopt;
  return BoardKeys::Words{
      {QStringLiteral("name"), pieces[0]},
      {QStringLiteral("meta"), pieces[1] + QStringLiteral(" % · ") + pieces[2] + QStringLiteral(" °C · ") + pieces[3] +
                                   QLatin1Char('/') + pieces[4] + QStringLiteral(" MB")},
      {QStringLiteral("missing"), QString()},
  };
}

BoardKeys::Words BoardGpu::pciCard() const {
  // -D makes lspci print the PCI domain each time; slotForm demands it, and without it no memory
  // size would be read.
  const QString out = Process::run(lspci_, {QStringLiteral("-mm"), QStringLiteral("-nn"), QStringLiteral("-D")},
                            kLspciSeconds);
  // The slot names a folder below /sys, so only a well-formed one is used.
  static const QRegularExpression slotForm(QStringLiteral("^[0-9a-f]{4,8}:[0-9a-f]{2}:[0-9a-f]{2}\\.[0-7]$"));
  // PCI class 03 covers display controllers, so both "VGA compatible controller [0300]" and "3D
  // controller [0302]" match.
  static const QRegularExpression displayClass(QStringLiteral("\\[03[0-9a-fA-F]{2}\\]$"));
  for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList f = fields(line);
    // The fields used are slot, class, vendor and device, in this order; a shorter line is passed
    // over.
    if (f.size() < 4 || !displayClass.match(f[1]).hasMatch()) continue;
    const QString name = cardName(f[2], f[3]);
    QString meta;
    if (slotForm.match(f[0]).hasMatch()) {
      const std::optional<QByteArray> text =
          KernelFiles::read(sys_ + QStringLiteral("/bus/pci/devices/") + f[0] + QStringLiteral("/mem_info_vram_total"));
      // Stays false when the file can't be read or holds no number; the card is then shown by name
      // with an empty meta text.
      bool ok = false;
      const quint64 bytes = text ? text->trimmed().toULongLong(&ok) : 0;
      if (ok) meta = memory(bytes);
    }
    return BoardKeys::Words{
        {QStringLiteral("name"), name}, {QStringLiteral("meta"), meta}, {QStringLiteral("missing"), QString()}};
  }
  return {};
}
