// The clipboard against other owners on a private X server: contents saved
// from another program come back with their formats, and an owner that never
// answers cannot hold the caller.
#include "platform/input/clipboard.h"
#include "tests/support/private_display.h"
#include "tests/support/spin.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

PrivateDisplay display;

QByteArray pngBytes() {
  QImage image(5, 3, QImage::Format_ARGB32);
  image.fill(QColor(200, 20, 90));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Another program that owns the clipboard until it loses it.
class Owner {
public:
  Owner(const QString& type, const QByteArray& bytes) {
    process_.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                             QStringLiteral("clipboard"), QStringLiteral("-t"), type, QStringLiteral("-i")});
    process_.write(bytes);
    process_.closeWriteChannel();
  }
  ~Owner() {
    if (process_.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
      process_.kill();
      process_.waitForFinished();
    }
  }
  qint64 pid() const { return process_.processId(); }

private:
  QProcess process_;
};

// What another program reads from the clipboard in one format, while our
// event loop serves it.
QByteArray readAs(const QString& type) {
  QProcess reader;
  reader.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                         QStringLiteral("clipboard"), QStringLiteral("-t"), type});
  spinUntil([&] { return reader.state() == QProcess::NotRunning; }, 30);
  return reader.readAllStandardOutput();
}

bool offers(Clipboard& clipboard, const QString& type) {
  for (const auto& [format, bytes] : clipboard.save().formats)
    if (format == type) return true;
  return false;
}

TEST(ClipboardTest, AnotherProgramsImageComesBackAfterAText) {
  Clipboard& clipboard = Clipboard::system();
  const QByteArray png = pngBytes();
  Owner owner(QStringLiteral("image/png"), png);
  ASSERT_TRUE(spinUntil([&] { return offers(clipboard, QStringLiteral("image/png")); }, 30));

  const Clipboard::Contents saved = clipboard.save();
  ASSERT_TRUE(clipboard.setText(QStringLiteral("zwischendurch")));
  EXPECT_EQ(readAs(QStringLiteral("UTF8_STRING")), QByteArray("zwischendurch"));
  ASSERT_TRUE(clipboard.restore(saved));
  EXPECT_EQ(readAs(QStringLiteral("image/png")), png);
}

// What decides the paste route of a Wayland session: a program with no
// window, so without the keyboard focus, owns an X11 clipboard all the same
// (XWayland carries it over to the Wayland side), while a native Wayland
// client without the focus cannot set one.
TEST(ClipboardTest, AProgramWithoutTheKeyboardFocusOwnsTheClipboardOnX11) {
  Clipboard& clipboard = Clipboard::system();
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);
  EXPECT_TRUE(clipboard.ownableWithoutFocus());
  ASSERT_TRUE(clipboard.setText(QStringLiteral("ohne Fokus")));
  EXPECT_EQ(readAs(QStringLiteral("UTF8_STRING")), QByteArray("ohne Fokus"));

  // Through XWayland, GNOME carries it to Wayland programs; KDE Plasma only
  // while an X11 window is active.
  const QByteArray session = qgetenv("XDG_SESSION_TYPE"), desktop = qgetenv("XDG_CURRENT_DESKTOP");
  qputenv("XDG_SESSION_TYPE", "wayland");
  qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  EXPECT_TRUE(clipboard.ownableWithoutFocus());
  qputenv("XDG_CURRENT_DESKTOP", "KDE");
  EXPECT_FALSE(clipboard.ownableWithoutFocus());
  qputenv("XDG_SESSION_TYPE", session);
  qputenv("XDG_CURRENT_DESKTOP", desktop);
}

TEST(ClipboardTest, AnEmptySavingClearsTheClipboard) {
  Clipboard& clipboard = Clipboard::system();
  ASSERT_TRUE(clipboard.setText(QStringLiteral("weg damit")));
  ASSERT_TRUE(clipboard.restore({}));
  EXPECT_TRUE(clipboard.save().empty());
}

TEST(ClipboardTest, AnOwnerThatNeverAnswersGivesAnEmptySaving) {
  Clipboard& clipboard = Clipboard::system();
  Owner owner(QStringLiteral("text/plain"), "schweigt");
  ASSERT_TRUE(spinUntil([&] { return offers(clipboard, QStringLiteral("text/plain")); }, 30));
  ::kill(static_cast<pid_t>(owner.pid()), SIGSTOP);
  EXPECT_TRUE(clipboard.save().empty());
}

}  // namespace
