// The properties Windows shows for glyphform.exe and the manifest it starts
// with, read back from the built program the way Explorer and the loader
// read them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/utf8_paths.h"

namespace {

// Checks the built executable as a file on disk, without running it, against GLYPHFORM_VERSION and
// fixed texts. The version tests load the version resource into one block and look values up
// inside it, so the block must outlive the pointers those lookups give. The image version comes
// from the raw PE header bytes, and the manifest is copied out of the file mapped as data. Helpers
// report a missing piece as an empty block or a parenthesised text, which then shows up in the
// failing comparison.
const std::filesystem::path Program = GLYPHFORM_PROGRAM;

// The program's version resource, or an empty block when it has none.
std::vector<char> version_resource() {
    const DWORD size = GetFileVersionInfoSizeW(Program.c_str(), nullptr);
    std::vector<char> block(size);
    // Both failures end in an empty block, so callers need only test empty(); a half-filled block
    // is never handed on.
    if (size == 0 || !GetFileVersionInfoW(Program.c_str(), 0, size, block.data())) block.clear();
    return block;
}

// One value of the string table that the translation list names first, as
// Explorer picks it; "(none)" when the block or the value is missing.
std::string string_value(std::vector<char>& block, const std::string& name) {
    struct Translation {
        WORD language;
        WORD code_page;
    };
    void* translations = nullptr;
    UINT translations_size = 0;
    // The empty block must be ruled out before the query gets its pointer, and the size check
    // makes sure one whole language and code page pair is there to copy.
    if (block.empty() ||
        !VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &translations, &translations_size) ||
        translations_size < sizeof(Translation))
        return "(none)";
    const Translation first = *static_cast<const Translation*>(translations);
    char path[64];
    // The table's name is both numbers as four hex digits each, zeros kept: language 0x0409 with
    // code page 0x04b0 gives \StringFileInfo\040904b0\. That is 25 characters, well within the
    // buffer.
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\", first.language, first.code_page);
    void* value = nullptr;
    UINT length = 0;
    // For a string the length counts the closing zero, so a length of 0 must be turned away here:
    // length - 1 below would wrap to a huge count.
    if (!VerQueryValueA(block.data(), (path + name).c_str(), &value, &length) || length == 0)
        return "(none)";
    return std::string(static_cast<const char*>(value), length - 1);  // less the closing zero
}

// The major, minor, patch and tweak numbers of a version such as "1.0.0".
std::vector<WORD> version_numbers(const char* version) {
    // Parts the text leaves out stay 0, so "1.0.0" gives 1, 0, 0, 0, the four numbers that the
    // resource and the manifest hold.
    unsigned parts[4] = {0, 0, 0, 0};
    const int read = std::sscanf(version, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    // An EXPECT, because gtest's ASSERT macros return without a value and this function returns
    // one.
    EXPECT_GE(read, 1) << version;
    return {WORD(parts[0]), WORD(parts[1]), WORD(parts[2]), WORD(parts[3])};
}

// The manifest the loader applies when the program starts, or "(none)".
std::string manifest_text(const std::filesystem::path& file = Program) {
    // Loaded as data, the file is mapped without its code being run or its imports resolved.
    const HMODULE program = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (program == nullptr) return "(program not loaded)";
    std::string text = "(none)";
    const HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    const HGLOBAL loaded = found != nullptr ? LoadResource(program, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    // The size comes from the resource, since its bytes need not end in a zero. The copy has to be
    // made before FreeLibrary, which takes the mapping and the pointer into it away.
    if (bytes != nullptr) text.assign(static_cast<const char*>(bytes), SizeofResource(program, found));
    FreeLibrary(program);
    return text;
}

TEST(WindowsResources, StringTableNamesTheProgram) {
    struct Field {
        const char* name;
        std::string value;
    };
    const Field fields[] = {
        {"FileDescription", "ACME sprite data converter"},
        {"ProductName", "glyphform"},
        {"FileVersion", GLYPHFORM_VERSION},
        {"ProductVersion", GLYPHFORM_VERSION},
        {"OriginalFilename", "glyphform.exe"},
        {"InternalName", "glyphform"},
        {"CompanyName", "the glyphform developers"},
    };
    std::vector<char> block = version_resource();
    ASSERT_FALSE(block.empty()) << "no version resource in " << utf8_text(Program);
    for (const Field& field : fields) EXPECT_EQ(string_value(block, field.name), field.value) << field.name;
    const std::string copyright = string_value(block, "LegalCopyright");
    // rfind from position 0 can match only at the start, so this is a prefix test; what stands
    // between the prefix and the licence is left open.
    EXPECT_EQ(copyright.rfind("Copyright (c) ", 0), 0u) << copyright;
    EXPECT_NE(copyright.find("MIT licence"), std::string::npos) << copyright;
}

TEST(WindowsResources, FixedPartHoldsTheVersionOfAnApplication) {
    std::vector<char> block = version_resource();
    ASSERT_FALSE(block.empty()) << "no version resource in " << utf8_text(Program);
    void* data = nullptr;
    UINT size = 0;
    // The path "\" asks for the fixed part of the resource; data then points into block.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &data, &size));
    ASSERT_GE(size, sizeof(VS_FIXEDFILEINFO));
    const VS_FIXEDFILEINFO& fixed = *static_cast<const VS_FIXEDFILEINFO*>(data);
    const std::vector<WORD> version = version_numbers(GLYPHFORM_VERSION);
    const DWORD most = MAKELONG(version[1], version[0]);
    const DWORD least = MAKELONG(version[3], version[2]);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, most);
    EXPECT_EQ(fixed.dwFileVersionLS, least);
    EXPECT_EQ(fixed.dwProductVersionMS, most);
    EXPECT_EQ(fixed.dwProductVersionLS, least);
    // Only the flags that the mask marks as valid count.
    EXPECT_EQ(fixed.dwFileFlags & fixed.dwFileFlagsMask, 0u);  // neither debug nor pre-release
    EXPECT_EQ(fixed.dwFileOS, DWORD(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed.dwFileType, DWORD(VFT_APP));
}

// The PE header's image version, which the loader and some tools read
// instead of the resource, is the version's major and minor number too.
TEST(WindowsResources, ImageVersionIsTheVersion) {
    std::FILE* file = _wfopen(Program.c_str(), L"rb");
    ASSERT_NE(file, nullptr) << utf8_text(Program);
    std::vector<char> bytes(4096);
    // Cut to what was really read, so the size checks below fail on a short file instead of
    // letting memcpy run past its end.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    ASSERT_GE(bytes.size(), sizeof(IMAGE_DOS_HEADER));
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, bytes.data(), sizeof dos);
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    // e_lfanew is the PE header's offset in the file. The header takes 248 bytes, so with all 4096
    // read it may start at 3848 at the latest.
    ASSERT_LE(std::size_t(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS32), bytes.size());
    IMAGE_NT_HEADERS32 nt;
    std::memcpy(&nt, bytes.data() + dos.e_lfanew, sizeof nt);
    ASSERT_EQ(nt.Signature, DWORD(IMAGE_NT_SIGNATURE));
    // The structure above describes the 32-bit optional header, so a 64-bit program stops here.
    ASSERT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    const std::vector<WORD> version = version_numbers(GLYPHFORM_VERSION);
    EXPECT_EQ(nt.OptionalHeader.MajorImageVersion, version[0]);
    EXPECT_EQ(nt.OptionalHeader.MinorImageVersion, version[1]);
}

TEST(WindowsResources, ManifestRunsAsInvokerOnEverySupportedWindows) {
    const std::string manifest = manifest_text();
    const std::vector<WORD> version = version_numbers(GLYPHFORM_VERSION);
    // Four numbers of five digits each make 111 characters, so the longest version still fits.
    char identity[128];
    std::snprintf(identity, sizeof identity,
                  "<assemblyIdentity type=\"win32\" name=\"glyphform\" version=\"%u.%u.%u.%u\" "
                  "processorArchitecture=\"x86\"/>",
                  version[0], version[1], version[2], version[3]);
    // Each part is looked for on its own: their order and what stands between them are free, but
    // the spacing inside a part must match.
    const std::string expected[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">",
        identity,
        "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">",
        "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
        "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">",
        "<supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>",  // Vista
        "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",  // 7
        "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>",  // 8
        "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>",  // 8.1
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // 10 and 11
        "</assembly>",
    };
    for (const std::string& part : expected)
        EXPECT_TRUE(manifest.find(part) != std::string::npos) << "not in the manifest: " << part;
    // Printed once after the loop, rather than with every missing part.
    if (HasFailure()) std::printf("the manifest:\n%s\n", manifest.c_str());
}

// The UTF-8 code page is what lets every name reach the program as typed;
// the test copy for older systems differs from the program in that alone.
TEST(WindowsResources, ManifestAsksForTheUtf8CodePage) {
    // Matched as one piece, line breaks and indentation included, so reindenting this element in
    // the manifest fails the test.
    const std::string setting =
        "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
        "    <windowsSettings>\n"
        "      <activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>\n"
        "    </windowsSettings>\n"
        "  </application>\n";
    const std::string manifest = manifest_text();
    EXPECT_NE(manifest.find(setting), std::string::npos) << manifest;
    const std::string legacy = manifest_text(SYSTEM_CODE_PAGE_PROGRAM);
    EXPECT_EQ(legacy.find("activeCodePage"), std::string::npos) << legacy;
    // Both manifests must match from "<compatibility" to their end, so the code page setting has
    // to stand before that element. If either lacks it, find gives npos and substr throws, which
    // fails the test too.
    EXPECT_EQ(legacy.substr(legacy.find("<compatibility")), manifest.substr(manifest.find("<compatibility")));
}

}  // namespace
