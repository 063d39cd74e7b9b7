// The resources the program carries: Traditional Chinese (Taiwan), icon 128 with its two
// 16-colour images, string 101 and the version record.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/dialog_ids.h"

namespace kr::test {
namespace {

const WORD kTaiwan = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL);

HMODULE Self() {
  return ::GetModuleHandleW(nullptr);
}

TEST(ResourcesTest, AreInTraditionalChinese) {
  struct Resource {
    LPCSTR type;
    int id;
  };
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
  ASSERT_EQ(group[2] | group[3] << 8, 1) << "an icon group";
  ASSERT_EQ(group[4] | group[5] << 8, 2) << "two images";
  const int kSizes[] = {32, 16};
  for (int i = 0; i < 2; ++i) {
    const BYTE* entry = group + 6 + 14 * i;
    EXPECT_EQ(entry[0], kSizes[i]);
    EXPECT_EQ(entry[1], kSizes[i]);
    EXPECT_EQ(entry[2], 16) << "colours";
    EXPECT_EQ(entry[6] | entry[7] << 8, 4) << "bits per pixel";
  }
}

TEST(ResourcesTest, VersionRecordIs1001) {
  HRSRC found = ::FindResourceA(Self(), MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION);
  ASSERT_NE(found, nullptr);
  const auto* data = static_cast<const BYTE*>(::LockResource(::LoadResource(Self(), found)));
  const DWORD size = ::SizeofResource(Self(), found);
  // VS_VERSIONINFO: three 16-bit words, the key "VS_VERSION_INFO", padding to 32 bits, then
  // the fixed record.
  const std::wstring key = L"VS_VERSION_INFO";
  size_t offset = 6 + (key.size() + 1) * sizeof(wchar_t);
  offset = (offset + 3) & ~size_t(3);
  ASSERT_LE(offset + sizeof(VS_FIXEDFILEINFO), size);
  VS_FIXEDFILEINFO info;
  std::memcpy(&info, data + offset, sizeof info);
  EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(info.dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(info.dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(info.dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(info.dwProductVersionLS, 0x00000001u);
}

}  // namespace
}  // namespace kr::test
