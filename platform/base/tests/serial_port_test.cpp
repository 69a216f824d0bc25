// Ports open only by mapped names, exclusively, and carry bytes both ways.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/serial_port.h"
#include "platform/system_time.h"
#include "pseudo_terminal.h"
#include "temp_root.h"

namespace {

using platform::PortError;
using platform::SerialPort;

// A name has to match the whole form, COM, a number and a colon, in both the map and the request.
// Letter case is ignored on both sides.
TEST(SerialPort, OnlyMappedNamesOfTheFormComNResolve) {
  TempDataRoot root;
  // Two usable lines sit among a comment, a line without '=', a name without a number and an empty
  // line. None of these may spoil the entries around it.
  root.Put(".ports", "# receivers\nCOM4:=/dev/ttyUSB0\ncom7:=/dev/rfcomm0\nbogus line\nCOM:=/dev/x\n\n");
  EXPECT_EQ(platform::ResolvePort(u"COM4:"), "/dev/ttyUSB0");
  EXPECT_EQ(platform::ResolvePort(u"Com7:"), "/dev/rfcomm0");
  // COM5: is well formed but unmapped, COM4 lacks its colon, and COM: is refused although the map
  // has a line for it. The last name shows that a mapped name behind a folder prefix does not
  // count.
  for (const char16_t* name : {u"COM5:", u"COM4", u"/dev/ttyUSB0", u"COM:", u"COMx:", u"", u"..\\COM4:"})
    EXPECT_FALSE(platform::ResolvePort(name).has_value()) << CString(name).ToUtf8();

  // Registering replaces a name's entry and keeps the others.
  ASSERT_TRUE(platform::RegisterPort(u"com4:", "/dev/pts/9"));
  EXPECT_EQ(platform::ResolvePort(u"COM4:"), "/dev/pts/9");
  EXPECT_EQ(platform::ResolvePort(u"COM7:"), "/dev/rfcomm0");
  // Registering checks the form of the name just as resolving does.
  EXPECT_FALSE(platform::RegisterPort(u"/etc/passwd", "/dev/pts/9"));
}

// A map saved by an editor with CRLF line ends, blanks around '=' or an indented line.
TEST(SerialPort, MapLinesIgnoreCarriageReturnsAndBlanks) {
  TempDataRoot root;
  // COM6: stands behind an indented '#', so its line is a comment. COM7: has only a blank and a
  // carriage return after '=', which leaves an empty path and counts as unmapped.
  root.Put(".ports",
           "# receivers\r\nCOM4: = /dev/ttyUSB0 \r\n\tCOM5:=/dev/rfcomm0\r\n  # COM6:=/dev/x\r\nCOM7: =\r\n \r\n");
  EXPECT_EQ(platform::ResolvePort(u"COM4:"), "/dev/ttyUSB0");
  EXPECT_EQ(platform::ResolvePort(u"COM5:"), "/dev/rfcomm0");
  EXPECT_FALSE(platform::ResolvePort(u"COM6:").has_value());
  EXPECT_FALSE(platform::ResolvePort(u"COM7:").has_value());
}

TEST(SerialPort, OpenFailuresComeInThreeKinds) {
  TempDataRoot root;
  PseudoTerminal pty;
  pty.Register(u"COM3:");
  // Registering does not ask whether the path exists, so the NotFound for COM8: below comes from
  // opening the device, while that for COM2: comes from the map.
  ASSERT_TRUE(platform::RegisterPort(u"COM8:", root.path().string() + "/missing-device"));
  ASSERT_TRUE(platform::RegisterPort(u"COM9:", "/dev/null/x"));
  SerialPort port;
  EXPECT_EQ(port.Open(u"COM2:", 4800), PortError::NotFound);  // unmapped
  EXPECT_EQ(port.Open(u"COM8:", 4800), PortError::NotFound);
  EXPECT_EQ(port.Open(u"COM9:", 4800), PortError::Other);  // ENOTDIR
  EXPECT_EQ(port.Open(u"COM3:", 4801), PortError::Other);  // no termios speed
  EXPECT_FALSE(port.IsOpen());

  // The failed attempt at 4801 must leave no claim on the device, or this open of the same port
  // would be refused.
  ASSERT_EQ(port.Open(u"COM3:", 4800), PortError::None);
  SerialPort second;
  // Exclusion holds even between two objects in one process, and Close gives the device up at
  // once.
  EXPECT_EQ(second.Open(u"COM3:", 4800), PortError::AccessDenied);
  port.Close();
  EXPECT_EQ(second.Open(u"COM3:", 4800), PortError::None);
}

// A user's file named as a port is left as it was: no open, no receiver command over it.
TEST(SerialPort, OnlyCharacterDevicesOpen) {
  TempDataRoot root;
  const std::string content = "my notes, not a receiver\n";
  root.Put("notes.txt", content);
  root.Put("folder/x");
  const std::filesystem::path notes = root.path() / "notes.txt";
  // Taken before the attempts, so the last check also catches a write that left the same bytes.
  const auto modified = std::filesystem::last_write_time(notes);
  ASSERT_TRUE(platform::RegisterPort(u"COM5:", notes.string()));
  ASSERT_TRUE(platform::RegisterPort(u"COM6:", (root.path() / "folder").string()));
  // The null device is no terminal, yet its open succeeds below: the kind of file decides, not
  // whether it takes line settings.
  ASSERT_TRUE(platform::RegisterPort(u"COM7:", "/dev/null"));  // a character device
  SerialPort port;
  EXPECT_EQ(port.Open(u"COM5:", 4800), PortError::Other);
  EXPECT_FALSE(port.IsOpen());
  // After a refused open the object has no device, so the write reports failure and the command
  // cannot land in the notes.
  EXPECT_FALSE(port.Write("$PSRF104,0.0,0.0,0.0,96000,100,100,12,4*04\r\n"));
  EXPECT_EQ(port.Open(u"COM6:", 4800), PortError::Other);
  EXPECT_EQ(port.Open(u"COM7:", 4800), PortError::None);
  port.Close();
  std::ifstream in(notes, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
  EXPECT_EQ(std::filesystem::last_write_time(notes), modified);
}

TEST(SerialPort, BytesPassBothWaysAndReadsDoNotWait) {
  TempDataRoot root;
  PseudoTerminal pty;
  pty.Register(u"COM1:");
  SerialPort port;
  ASSERT_EQ(port.Open(u"COM1:", 9600), PortError::None);
  char buffer[64];
  // Nothing has been sent yet: an open port with no data gives 0 at once, while -1 is kept for a
  // closed port, as checked at the end.
  EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
  pty.Send("$GPGGA\r\n");
  // The buffer is not terminated, so the returned count sets the length. A -1 here would become a
  // huge size and make the string constructor throw.
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(port.Read(buffer, sizeof buffer))), "$GPGGA\r\n");
  EXPECT_TRUE(port.Write("$PSRF104\r\n"));
  // The line end arrives as the same two bytes, so the port's settings must not translate
  // newlines.
  EXPECT_EQ(pty.Received(), "$PSRF104\r\n");
  port.Close();
  EXPECT_EQ(port.Read(buffer, sizeof buffer), -1);
  EXPECT_FALSE(port.Write("x"));
}

TEST(SystemTime, SettingTheClockIsOnlyRecorded) {
  // Requests are kept for the whole process; emptying the list first makes the count of one below
  // belong to this test's call.
  platform::TakeSystemTimeRequests();
  // The third member is the day of the week, so this asks for 17 May 2031, 12:30:15.
  const SYSTEMTIME wanted{2031, 5, 0, 17, 12, 30, 15, 0};
  EXPECT_TRUE(SetSystemTime(&wanted));
  const auto requests = platform::TakeSystemTimeRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].wYear, 2031);
  EXPECT_EQ(requests[0].wSecond, 15);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  EXPECT_NE(now.wYear, 2031);
  // The earlier take removed the request, and reading the time adds none.
  EXPECT_TRUE(platform::TakeSystemTimeRequests().empty());
}

}  // namespace
