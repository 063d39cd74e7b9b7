// Reading and writing the identity record, the operator's connect step, and the service
// field tools, against kr-sim.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/handlers/connect_handler.h"
#include "app/handlers/controls.h"
#include "app/handlers/identity_handlers.h"
#include "app/handlers/lost_device_text.h"
#include "device_fixture.h"
#include "identity/default_identity.h"
#include "identity/identity_exchange.h"
#include "protocol/connection.h"
#include "protocol/link_lost.h"
#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr {
namespace {

using testing::Frame;
using testing::Hex;
using testing::kEnterOnWire;
using testing::kExitOnWire;
using testing::WireToken;

const std::string kReadFrame = Frame(0x5b, 0xb0);
// The frame holds zero bytes, so it is built with an explicit length of 7. A plain C string would
// end at the first zero.
const std::string kWriteFrame("\x5c\xb1\x48\0\0\0\0", 7);

class Identity : public testing::DeviceTest {
 protected:
  // Control ids 1024 to 1030 hold, in order, country, FW version, HW version, date code, serial
  // number, distributor and model. Fields not given a value keep their text.
  void FillFields(const std::vector<std::string>& values) {
    const int ids[] = {1024, 1025, 1026, 1027, 1028, 1029, 1030};
    for (size_t i = 0; i < values.size(); ++i) dialog.texts[ids[i]] = values[i];
  }
};

TEST_F(Identity, WriteIdentitySendsTheRecordReadsItBackAndEndsTheExchange) {
  StartDevice({"--serial", "1"});
  FillFields({"0", "1.4", "0.1", "20", "100", "Quellmarsh Tech. Co.", "HX-RT400 Ver001"});
  WriteIdentity();
  EXPECT_TRUE(dialog.messages.empty());
  // The record head is: country 0; FW "1.4" packed to 0x0C; HW "0.1" packed to 1; date 20 as 0x14;
  // serial 100 as four little-endian bytes. Each name follows as 32 bytes: the text, one zero
  // byte, and 0xFF filling the rest. That totals 8+32+32=72 bytes.
  const std::string record = std::string("\x00\x0c\x01\x14\x64\x00\x00\x00", 8) +
                             "Quellmarsh Tech. Co." + std::string(1, '\0') +
                             std::string(11, '\xff') + "HX-RT400 Ver001" + std::string(1, '\0') +
                             std::string(16, '\xff');
  ASSERT_EQ(record.size(), 72u);
  const std::string expected = kEnterOnWire + kWriteFrame + record + kReadFrame + kExitOnWire;
  // Comparing hex text makes a failure show readable bytes instead of raw control characters.
  EXPECT_EQ(Hex(Received(expected.size())), Hex(expected));
  EXPECT_FALSE(portHandle);
  // The fields show what the device stored.
  EXPECT_EQ(dialog.Text(control::kSerialLine), "Serial Number : 100");
  EXPECT_EQ(dialog.Text(control::kFwVersion), "1.4");
  EXPECT_EQ(fwVersionText, "1.4");
  // hwMinor takes the 1 from HW version "0.1" as the device sent it back.
  EXPECT_EQ(hwMinor, 1);
}

// Every refused field is caught after update mode is entered and before any frame is sent. The
// port stays open, so the next click can continue on the same connection.
TEST_F(Identity, ARefusedFieldLeavesTheExchangeOpenAndTheNextClickWorks) {
  StartDevice();
  struct Case {
    std::vector<std::string> fields;
    const char* message;
  };
  const std::vector<std::string> good = {"7", "1.4", "0.1", "20", "41", "Dist", "Model"};
  auto with = [&](size_t at, const std::string& value) {
    std::vector<std::string> fields = good;
    fields[at] = value;
    return fields;
  };
  const Case cases[] = {
      {with(0, "256"), "'Country' error, Try again"},
      {with(0, ""), "'Country' error, Try again"},
      {with(0, "10000000000"), "'Country' error, Try again"},
      {with(1, ""), "'FW Version' Over 31.7"},
      {with(1, "17"), "'FW Version' Over 31.7"},
      {with(1, "5."), "'FW Version' error, Try again"},
      {with(1, "1.8"), "'FW Version' Over .7, "},
      {with(2, ""), "'HW Version' Over 31.7, Try again"},
      {with(2, "."), "'HW Version' error, Try again"},
      {with(2, "0.9"), "'HW Version' Over .7, Try again"},
      {with(3, "2x"), "'Date Code' error, Try again"},
      {with(3, "256"), "' Date Code' error, Try again"},
      {with(4, "-1"), "'nSerial Number' error, Try again"},
      {with(5, std::string(33, 'd')), "'Distributor Name' too long, Try again"},
      {with(6, std::string(33, 'm')), "'Mode Name' too long, Try again"},
  };
  size_t expectedBytes = 0;
  for (const Case& c : cases) {
    dialog.messages.clear();
    FillFields(c.fields);
    WriteIdentity();
    // Each click sends only an enter token, so the expected byte count grows by one enter token
    // per case.
    expectedBytes += kEnterOnWire.size();
    ASSERT_EQ(MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(dialog.messages[0].caption, "Info");
    EXPECT_EQ(dialog.messages[0].owner, platform::MessageOwner::kThisDialog);
    EXPECT_TRUE(portHandle) << c.message;
  }
  // Only enter tokens went out: no frame, no record, no exit token.
  std::string onlyEnters;
  for (size_t i = 0; i < std::size(cases); ++i) onlyEnters += kEnterOnWire;
  EXPECT_EQ(Received(expectedBytes), onlyEnters);

  dialog.messages.clear();
  // These are the accepted limits: serial 4294967295, a 32-character distributor, and an empty
  // model.
  FillFields({"7", "1.4", "0.1", "20", "4294967295", std::string(32, 'd'), ""});
  WriteIdentity();
  EXPECT_TRUE(dialog.messages.empty());
  EXPECT_FALSE(portHandle);
  EXPECT_EQ(dialog.Text(control::kSerialNumber), "4294967295");
  EXPECT_EQ(dialog.Text(control::kDistributor), std::string(32, 'd'));
  EXPECT_EQ(dialog.Text(control::kModel), "");
  const auto writes = Reports("identity-write");
  ASSERT_EQ(writes.size(), 1u);
  // The report's head bytes read country 07, FW 0c, HW 01, date 14, then serial ffffffff.
  EXPECT_EQ(writes[0].substr(0, 31), "identity-write 070c0114ffffffff");
}

// Country 255 puts 0xFF into byte 0. The record is written, but the read-back fails IsValid and
// the status line says "Non Device info".
TEST_F(Identity, AValueWithA0xFFByteIsWrittenButReadsBackAsNoRecord) {
  StartDevice();
  FillFields({"255", "1.4", "0.1", "20", "5", "D", "M"});
  // "9.9" is refused because its minor digit is above 7. The second click, with "1.4", is the one
  // that writes.
  dialog.texts[control::kFwVersion] = "9.9";  // refused first, to see the fields kept below
  WriteIdentity();
  dialog.texts[control::kFwVersion] = "1.4";
  WriteIdentity();
  EXPECT_EQ(dialog.Text(control::kStatusLine), "Non Device info ");
  EXPECT_EQ(dialog.Text(control::kCountry), "255");  // what was typed stays
  // fwVersionText is emptied when the read-back record is not valid, even though the typed fields
  // keep their text.
  EXPECT_EQ(fwVersionText, "");
}

TEST_F(Identity, AutoOpenFindsTheDeviceOnCom3AndShowsItsIdentity) {
  StartDevice({"--serial", "42", "--fw", "9.3", "--hw", "12.7", "--db-version", "DB-2026.12"},
              false);
  OnAutoOpenComPort();
  EXPECT_TRUE(dialog.messages.empty());
  EXPECT_EQ(detectedPort, 3);
  EXPECT_TRUE(portHandle) << "the connection stays open";
  // Once a device is found, auto-open is disabled and firmware upgrade is enabled.
  EXPECT_FALSE(dialog.Enabled(control::kAutoOpen));
  EXPECT_TRUE(dialog.Enabled(control::kFirmwareUpgrade));
  EXPECT_EQ(dialog.Text(control::kCountry), "0");
  EXPECT_EQ(dialog.Text(control::kFwVersion), "9.3");
  EXPECT_EQ(dialog.Text(control::kHwVersion), "12.7");
  EXPECT_EQ(dialog.Text(control::kDateCode), "20");
  EXPECT_EQ(dialog.Text(control::kSerialNumber), "42");
  EXPECT_EQ(dialog.Text(control::kDistributor), "Quellmarsh Tech. Co.");
  EXPECT_EQ(dialog.Text(control::kModel), "HX-RT400 Ver001");
  EXPECT_EQ(dialog.Text(control::kSerialLine), "Serial Number : 42");
  EXPECT_EQ(dialog.Text(control::kDbVersion), "DB Ver :DB-2026.12");
  EXPECT_EQ(dialog.Text(control::kStatusLine),
            "New Firmware Version : V2.2    , Only For Kestrune ");
  EXPECT_EQ(fwVersionText, "9.3");
  // hwMinor comes from the minor part of HW "12.7".
  EXPECT_EQ(hwMinor, 7);
  // Auto-open sends enter and the read frame but no exit token, because the connection is kept for
  // later actions.
  EXPECT_EQ(Received(25), kEnterOnWire + kReadFrame);

  // Closing the dialog ends the connection with the exit token.
  EndDetectedConnection();
  EXPECT_FALSE(portHandle);
  // Eleven more bytes arrive after the earlier 25, which is the exit token sent by
  // EndDetectedConnection.
  EXPECT_EQ(Received(36), kEnterOnWire + kReadFrame + kExitOnWire);
}

// A pty that never answers is linked as COM1.
TEST_F(Identity, AutoOpenWithNoDeviceSaysSoAndClosingSendsNothing) {
  testing::PtyLine silent;
  coms.Link(1, silent.SlavePath());
  dialog.enabled[control::kAutoOpen] = true;
  OnAutoOpenComPort();
  ASSERT_EQ(MessageTexts(), std::vector<std::string>{"Can not get KR device com port "});
  EXPECT_EQ(dialog.messages[0].caption, "Info");
  EXPECT_EQ(dialog.messages[0].owner, platform::MessageOwner::kThisDialog);
  EXPECT_EQ(detectedPort, 0);
  EXPECT_FALSE(portHandle);
  EXPECT_TRUE(dialog.Enabled(control::kAutoOpen));
  // With no port detected, ending the connection writes nothing to the line.
  EndDetectedConnection();
  EXPECT_EQ(silent.ReadWritten(), "");
}

TEST_F(Identity, AnInvalidRecordShowsNonDeviceInfoAndKeepsTheEarlierValues) {
  // The record has 4 bytes plus 136 hex zeros, which is 68 bytes, so 72 in all. Its first byte is
  // 0xFF, which makes it invalid.
  StartDevice({"--record-hex", "ff0c0114" + std::string(136, '0')}, false);
  dialog.texts[control::kCountry] = "typed";
  dialog.texts[control::kSerialLine] = "Serial Number  :";
  fwVersionText = "1.4";
  hwMinor = 5;
  OnAutoOpenComPort();
  EXPECT_EQ(dialog.Text(control::kStatusLine), "Non Device info ");
  EXPECT_EQ(dialog.Text(control::kCountry), "typed");
  EXPECT_EQ(dialog.Text(control::kSerialLine), "Serial Number  :");
  // The DB version line is still filled although the record was rejected.
  EXPECT_EQ(dialog.Text(control::kDbVersion), "DB Ver :DB20261101");
  EXPECT_EQ(fwVersionText, "1.4");
  EXPECT_EQ(hwMinor, 5);
  EXPECT_TRUE(portHandle);
}

// With --no-completion, the identity read never gets an answer. A helper thread waits until kr-sim
// reports the read, pauses 300 ms and stops kr-sim. The pending wait must then end with the
// lost-connection message, not hang.
TEST_F(Identity, ADeviceUnpluggedWhileTheIdentityWaitRunsEndsWithTheLostMessage) {
  StartDevice({"--no-completion"});
  // Update mode is entered here directly because ReadIdentity starts with the connection already
  // in update mode.
  ASSERT_TRUE(EnterUpdateMode());
  std::thread unplug([this] {
    sim.WaitForReport("identity-read", std::chrono::seconds(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sim.Stop();
  });
  ReadIdentity();
  unplug.join();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kConnectionLostText});
  EXPECT_FALSE(portHandle);
}

class DefaultSn : public testing::DeviceTest {
 protected:
  std::vector<std::string> Fields() const {
    std::vector<std::string> values;
    // Reads back control ids 1024 to 1030 in field order.
    for (int id = 1024; id <= 1030; ++id) values.push_back(dialog.Text(id));
    return values;
  }
};

TEST_F(DefaultSn, FillsTheFieldsFromTheFile) {
  // Leading spaces after ':' are skipped and trailing ones are kept, so "  7 " gives "7 " and "
  // " gives an empty date.
  work.Write("DefaultSN.Dat",
             "C:  7 ;\r\nFW Version: 1.4;\r\nHW:0.1;\r\nDate:   ;\r\nSN:100;\r\n"
             "Distributor:Quellmarsh Tech. Co.;\r\nModel:HX-RT400 Ver001;\r\n");
  OnSetDefaultSn();
  EXPECT_TRUE(dialog.messages.empty());
  EXPECT_EQ(Fields(), (std::vector<std::string>{"7 ", "1.4", "0.1", "", "100",
                                                "Quellmarsh Tech. Co.", "HX-RT400 Ver001"}));
}

TEST_F(DefaultSn, AMissingFileIsReportedThenTheDefaultsAreFilledIn) {
  bool fieldsEmptyAtMessage = false;
  // This records whether the fields were still empty at the moment the message box was shown.
  dialog.onMessage = [&](const platform::RecordedMessage&) {
    fieldsEmptyAtMessage = dialog.Text(1024).empty();
  };
  OnSetDefaultSn();
  ASSERT_EQ(MessageTexts(), std::vector<std::string>{"Can not open Default SN  file"});
  EXPECT_EQ(dialog.messages[0].caption, "Info");
  EXPECT_TRUE(fieldsEmptyAtMessage);
  // The defaults are filled in only after the message, as the check of fieldsEmptyAtMessage shows.
  EXPECT_EQ(Fields(), (std::vector<std::string>{"0", "00.0", "00.0", "20", "0",
                                                "Quellmarsh Tech. Co.", "HX-RT400 Ver001"}));
}

TEST_F(DefaultSn, TruncatedFilesFillWhatTheyHoldAndNeverReadPastTheirEnd) {
  // AddressSanitizer watches the buffer's end in this build.
  struct Case {
    std::string text;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"a:1;b:2;c:", {"1", "2", "", "", "", "", ""}},
      {"a:1;b:2", {"1", "", "", "", "", "", ""}},
      {"no colon anywhere", {"", "", "", "", "", "", ""}},
      {":", {"", "", "", "", "", "", ""}},
      {"", {"", "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    work.Write("DefaultSN.Dat", c.text);
    OnSetDefaultSn();
    EXPECT_EQ(Fields(), c.fields) << c.text;
  }
  EXPECT_TRUE(dialog.messages.empty());
}

TEST_F(DefaultSn, IncreaseSnAddsOneAndClearsTheGpsWindow) {
  struct Case {
    const char* serial;
    const char* after;  // nullptr: refused
  };
  // 4294967295 wraps to 0. Non-digits, empty text and values above 32 bits are refused, and the
  // refusal leaves the text as typed.
  const Case cases[] = {{"41", "42"},    {"4294967295", "0"}, {"0", "1"},
                        {"x1", nullptr}, {"", nullptr},       {"99999999999", nullptr}};
  for (const Case& c : cases) {
    dialog.messages.clear();
    dialog.texts[control::kSerialNumber] = c.serial;
    dialog.texts[control::kGpsText] = "$GPGGA";
    OnIncreaseSn();
    if (c.after) {
      EXPECT_EQ(dialog.Text(control::kSerialNumber), c.after);
      EXPECT_EQ(dialog.Text(control::kGpsText), "");
      EXPECT_TRUE(dialog.messages.empty());
    } else {
      EXPECT_EQ(dialog.Text(control::kSerialNumber), c.serial);
      EXPECT_EQ(MessageTexts(), std::vector<std::string>{"'nSerial Number' error, Try again"});
    }
  }
}

}  // namespace
}  // namespace kr
