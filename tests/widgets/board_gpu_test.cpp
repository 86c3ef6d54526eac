/*
 * Checks how the board's "gpu" entry is found: from the first usable nvidia-smi program, or else
 * from the first display device that lspci lists, with its memory read from a file below a sys
 * folder. Shell scripts and files in the fixture's folder play those parts, and `changes` puts
 * their paths into the feed's places. A test writes its tools first and then calls `card`, which
 * moves the clock on and refreshes the board, so a tool can be rewritten and read again within one
 * test.
 */
#include "platform/core/files.h"
#include "platform/core/process.h"
#include "platform/core/tool_paths.h"
#include "tests/widgets/feed_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

class GpuTest : public FeedFixture {
protected:
  void SetUp() override {
    FeedFixture::SetUp();
    tools = dir.filePath("bin");
    sys = dir.filePath("sys");
    ASSERT_TRUE(QDir().mkpath(tools));
    // The list is in order of preference. No test writes missing-smi, so the search has to pass
    // over a path without a file.
    changes = [this](BoardFeed::Places& p) {
      p.nvidiaSmi = {tools + "/missing-smi", tools + "/nvidia-smi", tools + "/second-smi"};
      p.lspci = tools + "/lspci";
      p.sys = sys;
    };
  }
  // A stand-in program printing `out` (and leaving a mark when it ran).
  void tool(const QString& name, const QByteArray& out, bool executable = true, const QByteArray& extra = {}) {
    const QString path = tools + "/" + name;
    const QString mark = tools + "/" + name + ".ran";
    // The mark is touched before `extra` runs, so a tool that then hangs or exits early still
    // counts as run. The quoted 'EOF' keeps the shell from expanding anything in `out`.
    ASSERT_TRUE(Files::writePlain(path, "#!/bin/sh\ntouch '" + mark.toUtf8() + "'\n" + extra + "cat <<'EOF'\n" + out +
                                            "\nEOF\n"));
    QFile::setPermissions(path, executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           : QFile::ReadOwner | QFile::WriteOwner);
  }
  // Marks are not cleared when a tool is written again, so a false result means it has not run at
  // all in this test.
  bool ran(const QString& name) const { return QFile::exists(tools + "/" + name + ".ran"); }
  void vram(const QString& slot, const QByteArray& bytes) {
    const QString folder = sys + "/bus/pci/devices/" + slot;
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(Files::writePlain(folder + "/mem_info_vram_total", bytes));
  }
  // Nine seconds is past the age of the gpu source, so each call runs the tools again instead of
  // showing the last values.
  QJsonObject card() {
    advance(9);
    return board({"gpu"}).value("gpu").toObject();
  }
  static QJsonObject is(const QString& name, const QString& meta) {
    return QJsonObject{{"name", name}, {"meta", meta}, {"missing", ""}};
  }

  QString tools, sys;
};

// The host bridge must be skipped for its class, and the VGA controller wins over the NVIDIA 3D
// controller because it is listed first.
const QByteArray kIntel =
    R"(0000:00:00.0 "Host bridge [0600]" "Intel Corporation [8086]" "Xeon E3-1200 v6/7th Gen Core Processor Host Bridge/DRAM Registers [5904]" -r02 "Lenovo [17aa]" "Device [224b]"
0000:00:02.0 "VGA compatible controller [0300]" "Intel Corporation [8086]" "HD Graphics 620 [5916]" -r02 "Lenovo [17aa]" "Device [224b]"
0000:01:00.0 "3D controller [0302]" "NVIDIA Corporation [10de]" "GP108M [GeForce MX150] [1d10]" -ra1 "Lenovo [17aa]" "Device [224b]")";

// Five fields give name, load, temperature, used and total memory. Only the first line counts, and
// a usable answer ends the search before the later tools.
TEST_F(GpuTest, NvidiaSmiNamesTheCardWithItsLoad) {
  tool("nvidia-smi", "NVIDIA GeForce RTX 3080, 12, 45, 1024, 10240\nsecond line, 1, 2, 3, 4");
  tool("second-smi", "Other, 1, 2, 3, 4");
  tool("lspci", kIntel);
  EXPECT_EQ(card(), is("NVIDIA GeForce RTX 3080", "12 % · 45 °C · 1024/10240 MB"));
  EXPECT_FALSE(ran("second-smi"));
  EXPECT_FALSE(ran("lspci"));
}

TEST_F(GpuTest, AShortNvidiaLineFallsBackToTheHardwareList) {
  // An empty third field, a blank answer, four fields instead of five, and blank lines only: none
  // is usable, and with no second-smi yet lspci decides.
  const QByteArray lines[] = {"NVIDIA GeForce RTX 3080, 12,, 1024, 10240", "", "a, b, c, d", "\n\n"};
  tool("lspci", kIntel);
  for (const QByteArray& line : lines) {
    SCOPED_TRACE(line.toStdString());
    tool("nvidia-smi", line);
    EXPECT_EQ(card(), is("Intel Corporation HD Graphics 620", ""));
  }
  // A tool that is not executable is never run.
  tool("nvidia-smi", "X, 1, 2, 3, 4", false);
  tool("second-smi", "Second, 1, 2, 3, 4");
  EXPECT_EQ(card(), is("Second", "1 % · 2 °C · 3/4 MB"));
}

TEST_F(GpuTest, TheFirstDisplayDeviceWithTheMemoryTheDriverGives) {
  struct Case {
    const char* name;
    QByteArray list;
    QByteArray vram;  // of 0000:03:00.0, empty for no file
    QJsonObject gpu;
  };
  const QByteArray amd =
      R"(0000:00:14.0 "USB controller [0c03]" "Intel Corporation [8086]" "Device [a36d]" -r10 "" ""
0000:03:00.0 "VGA compatible controller [0300]" "Advanced Micro Devices, Inc. [AMD/ATI] [1002]" "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT] [73bf]" -rc1 "Sapphire [1da2]" "Device [e438]")";
  // Only the trailing four-digit hex id is cut from each name; other brackets, such as [AMD/ATI],
  // belong to it.
  const QString kNavi = "Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]";
  // Whole multiples of 2^30 bytes show as GB: 17179869184 is 16 of them. 1610612736 is one and a
  // half, so it shows as 1536 MB.
  const Case cases[] = {
      {"whole gibibytes", amd, "17179869184\n", is(kNavi, "16 GB")},
      {"megabytes", amd, "1610612736", is(kNavi, "1536 MB")},
      {"no memory file", amd, {}, is(kNavi, "")},
      {"unreadable memory", amd, "lots", is(kNavi, "")},
      {"a card the name list does not know", R"(0000:03:00.0 "Display controller [0380]" "Vendor [1234]" "Device [abcd]" "" "")",
       "1073741824", is("Device 1234:abcd", "1 GB")},
      {"no display device", R"(0000:00:14.0 "USB controller [0c03]" "Intel Corporation [8086]" "Device [a36d]")", {},
       QJsonObject{{"missing", "Noch keine Grafikkarte."}}},
      {"garbage", "\x01\x02 \"unclosed", {}, QJsonObject{{"missing", "Noch keine Grafikkarte."}}},
      {"a slot that leaves the device folder", R"(../../../x "VGA compatible controller [0300]" "V [1234]" "Card [abcd]")",
       {}, is("V Card", "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the memory file of the case before, which would otherwise give a size to the cases
    // that have none.
    QDir(sys).removeRecursively();
    if (!c.vram.isEmpty()) vram("0000:03:00.0", c.vram);
    tool("lspci", c.list);
    EXPECT_EQ(card(), c.gpu);
  }
}

TEST_F(GpuTest, VendorAndDeviceNamesGoTogetherAndIdsOnlyWhereNoNameIsKnown) {
  struct Case {
    const char* vendor;
    const char* device;
    const char* name;
  };
  // A device called just "Device" has no known name: its id is added after a known vendor, both
  // ids are shown if the vendor is unknown too, and "GPU" is left when there are no ids.
  const Case cases[] = {
      {"NVIDIA Corporation [10de]", "GA102 [GeForce RTX 3080] [2206]", "NVIDIA Corporation GA102 [GeForce RTX 3080]"},
      // An old PCI name list knows the vendor only.
      {"Intel Corporation [8086]", "Device [a780]", "Intel Corporation Device a780"},
      {"Vendor [1234]", "Device [5678]", "Device 1234:5678"},
      {"Vendor [1234]", " [5678]", "Device 1234:5678"},
      {"Red Hat, Inc. [1af4]", "Virtio 1.0 GPU [1050]", "Red Hat, Inc. Virtio 1.0 GPU"},
      // Without -nn's ids.
      {"Intel Corporation", "Device", "Intel Corporation"},
      {"Matrox Electronics Systems Ltd.", "MGA G200e", "Matrox Electronics Systems Ltd. MGA G200e"},
      {"", "", "GPU"},
      {"Vendor", "Device", "GPU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    tool("lspci", QByteArray("0000:00:02.0 \"VGA compatible controller [0300]\" \"") + c.vendor + "\" \"" + c.device +
                      "\" -r01 \"\" \"\"");
    EXPECT_EQ(card(), is(c.name, ""));
  }
}

// The script passes the feed's own arguments on to the real lspci, gives the first line a display
// class and drops the rest. Its exit comes before the cat, so no blank line follows.
TEST_F(GpuTest, TheRealLspciOutputNamesVendorAndDevice) {
  if (!QFileInfo(ToolPaths::kLspci).isExecutable()) GTEST_SKIP() << "no lspci";
  // The machine's own first device, passed off as a display device.
  tool("lspci", {}, true,
       "'" + ToolPaths::kLspci.toUtf8() + "' \"$@\" | sed '1s/^\\([^ ]*\\) \"[^\"]*\"/\\1 \"VGA compatible controller [0300]\"/;1q'\nexit 0\n");
  const QString first = Process::run(ToolPaths::kLspci, {"-mm", "-nn", "-D"}, 4).section('\n', 0, 0);
  if (first.isEmpty()) GTEST_SKIP() << "lspci lists no device here";
  // Split at the quotes, part 1 is the class and part 3 the vendor, whose trailing id is removed
  // as the feed does.
  const QString vendor = first.section('"', 3, 3).remove(QRegularExpression("\\s*\\[[0-9a-f]{4}\\]$"));
  const QString name = card().value("name").toString();
  EXPECT_TRUE(name.startsWith(vendor)) << name.toStdString() << " / " << first.toStdString();
  EXPECT_FALSE(name.contains(QRegularExpression("\\[[0-9a-f]{4}\\]$"))) << name.toStdString();
  EXPECT_GT(name.size(), vendor.size() + 1) << "the device's name or id follows";
}

TEST_F(GpuTest, ToolsThatHangAreStoppedAndTheCardIsForgotten) {
  tool("lspci", kIntel);
  EXPECT_EQ(card().value("name"), "Intel Corporation HD Graphics 620");
  // The sleep comes before the output, so a load that stops the tool has read nothing, and the
  // name found earlier must not stay on the board.
  tool("lspci", kIntel, true, "sleep 30\n");
  EXPECT_EQ(card(), QJsonObject({{"missing", "Noch keine Grafikkarte."}}));
}

}  // namespace
