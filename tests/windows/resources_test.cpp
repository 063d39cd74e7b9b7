// The resources the program carries: Traditional Chinese (Taiwan), icon 128 with its two
// 16-colour images, string 101 and the version record with the project's version.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialog_ids.h"
#include "kr_version.h"

namespace kr::test {
namespace {

// The language every resource in the first test must be found under; FindResourceExA looks the
// resource up under exactly this language id.
const WORD kTaiwan = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL);

// With nullptr this is the running test executable's own module, so the resources checked are the
// ones linked into this test binary.
HMODULE Self() {
  return ::GetModuleHandleW(nullptr);
}

TEST(ResourcesTest, AreInTraditionalChinese) {
  struct Resource {
    LPCSTR type;
    int id;
  };
  // String resources are stored in blocks of 16, so string IDS_ABOUTBOX is found as block
  // IDS_ABOUTBOX / 16 + 1; for id 101 that is 101 / 16 = 6, plus 1, block 7.
  const Resource kResources[] = {
      {RT_DIALOG, IDD_UPGRADE_DIALOG}, {RT_DIALOG, IDD_ABOUTBOX},
      {RT_GROUP_ICON, IDR_MAINFRAME},  {RT_STRING, IDS_ABOUTBOX / 16 + 1},
      {RT_VERSION, VS_VERSION_INFO},
  };
  for (const Resource& r : kResources) {
    EXPECT_NE(::FindResourceExA(Self(), r.type, MAKEINTRESOURCEA(r.id), kTaiwan), nullptr)
        << "resource " << r.id;
  }
}

TEST(ResourcesTest, AboutEntryText) {
  wchar_t text[64] = {};
  ::LoadStringW(Self(), IDS_ABOUTBOX, text, int(std::size(text)));
  EXPECT_EQ(std::wstring(text), L"關於 Vantrel(&A)...");
}

// The icon group's directory: a 6-byte header, then one 14-byte entry per image.
TEST(ResourcesTest, IconHasA32And16PixelImageOf16Colours) {
  HRSRC found = ::FindResourceA(Self(), MAKEINTRESOURCEA(IDR_MAINFRAME), RT_GROUP_ICON);
  ASSERT_NE(found, nullptr);
  const auto* group = static_cast<const BYTE*>(::LockResource(::LoadResource(Self(), found)));
  // The directory's fields are 16-bit little-endian words: bytes 2 and 3 hold the resource type,
  // bytes 4 and 5 the image count.
  ASSERT_EQ(group[2] | group[3] << 8, 1) << "an icon group";
  ASSERT_EQ(group[4] | group[5] << 8, 2) << "two images";
  const int kSizes[] = {32, 16};
  for (int i = 0; i < 2; ++i) {
    // Entry i starts past the header at 6 + 14 * i, so the second image's entry is at byte 20;
    // byte 0 is its width, byte 1 its height, byte 2 its colour count and bytes 6 and 7 its bits
    // per pixel.
    const BYTE* entry = group + 6 + 14 * i;
    EXPECT_EQ(entry[0], kSizes[i]);
    EXPECT_EQ(entry[1], kSizes[i]);
    EXPECT_EQ(entry[2], 16) << "colours";
    EXPECT_EQ(entry[6] | entry[7] << 8, 4) << "bits per pixel";
  }
}

// The version kept in CMakeLists.txt reaches the record: its numbers and its texts.
TEST(ResourcesTest, VersionRecordCarriesTheProjectVersion) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  // A size of 0, when the file has no version record, gives an empty vector, which the next
  // assertion stops at.
  std::vector<BYTE> record(::GetFileVersionInfoSizeW(self, nullptr));
  ASSERT_FALSE(record.empty());
  ASSERT_TRUE(::GetFileVersionInfoW(self, 0, DWORD(record.size()), record.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  // The query "\\" returns the record's fixed part, where the numeric versions are kept.
  ASSERT_TRUE(::VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD high = DWORD(KR_VERSION_MAJOR) << 16 | KR_VERSION_MINOR;
  const DWORD low = DWORD(KR_VERSION_PATCH) << 16 | KR_VERSION_TWEAK;
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);

  for (const wchar_t* name : {L"FileVersion", L"ProductVersion"}) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040404b0\\") + name;
    wchar_t* text = nullptr;
    ASSERT_TRUE(
        ::VerQueryValueW(record.data(), key.c_str(), reinterpret_cast<void**>(&text), &size))
        << std::string(key.begin(), key.end());
    // The L"" prefix joins with the narrow macro literal into one wide literal, so the comparison
    // is between wide strings.
    EXPECT_EQ(std::wstring(text), std::wstring(L"" KR_VERSION_TEXT));
  }
}

}  // namespace
}  // namespace kr::test
