// The resources of the built programs, read from the program files
// themselves as the system reads them: velorin.exe's dialog template 102
// control by control, both programs' version blocks and manifests,
// velorin.exe's icon group and its images, and whether the main window's
// labels show whole when the system builds the window from that template in
// the test session (the font of the template must exist there).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gui_driver.h"
#include "program_resources.h"
#include "text_layout.h"

#ifndef VELORIN_EXE
#error "VELORIN_EXE (path of velorin.exe) must be defined by the build"
#endif
#ifndef VELORIN_CONVERT_EXE
#error "VELORIN_CONVERT_EXE (path of velorin-convert.exe) must be defined by the build"
#endif

namespace velorin::gui {
namespace {

constexpr WORD kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);
constexpr WORD kMainDialog = 102;
constexpr WORD kIconGroup = 128;

// The predefined window classes of dialog items, by their ordinals.
constexpr WORD kButton = 0x80;
constexpr WORD kEdit = 0x81;
constexpr WORD kStatic = 0x82;
constexpr WORD kListBox = 0x83;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kNoId = 0xFFFFFFFF;  // -1 in a DLGTEMPLATEEX's 32-bit ID

struct ExpectedItem {
  DWORD id;
  WORD windowClass;
  const char* title;
  short x, y, cx, cy;
  DWORD style;
};

// Template 102 as the wizard is designed, in template (and tab) order.
const ExpectedItem kMainDialogItems[] = {
    {IDOK, kButton, "OK", 341, 185, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {1000, kButton, "Créer fichier données", 249, 185, 85, 14,
     kChild | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON},
    {kNoId, kStatic, "Répertoire contenant le fichier source ASCII:", 137, 6, 141, 8,
     kChild | WS_GROUP | SS_LEFT},
    {kNoId, kStatic, "Répertoire contenant le fichier destination .bin:", 137, 36, 147, 8,
     kChild | WS_GROUP | SS_LEFT},
    {1001, kEdit, "", 137, 17, 233, 12,
     kChild | WS_DISABLED | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL},
    {1002, kButton, "...", 375, 17, 14, 12, kChild | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON},
    {1003, kEdit, "", 137, 47, 233, 12,
     kChild | WS_DISABLED | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL},
    {1004, kButton, "...", 375, 47, 14, 12, kChild | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON},
    {1006, kButton, "Suivant >>", 194, 185, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {1007, kEdit, "", 5, 9, 126, 164, kChild | WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_READONLY},
    {1008, kButton, "Précédent <<", 139, 185, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {1009, kListBox, "", 137, 69, 253, 111,
     kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT},
};

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_module.Loaded()) << WindowsPath(VELORIN_EXE) << ": error " << m_module.LastError();
  }

  std::optional<DialogTemplate> MainDialog() const {
    const std::optional<std::string> bytes =
        m_module.Bytes(RT_DIALOG, MAKEINTRESOURCEA(kMainDialog), kFrench);
    if (!bytes) return std::nullopt;
    return ParseDialogTemplate(*bytes);
  }

  ResourceModule m_module{WindowsPath(VELORIN_EXE)};
};

TEST_F(ProgramResources, MainDialogTemplateIsTheDesignedWindow) {
  const std::optional<DialogTemplate> dialog = MainDialog();
  ASSERT_TRUE(dialog) << "no French dialog template 102, or a malformed one";

  EXPECT_TRUE(dialog->extended);
  EXPECT_EQ(dialog->version, 1);
  EXPECT_EQ(Hex(dialog->style), Hex(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE |
                                    WS_CAPTION | WS_SYSMENU));
  EXPECT_EQ(Hex(dialog->exStyle), Hex(WS_EX_APPWINDOW));
  EXPECT_EQ(dialog->helpId, 0u);
  EXPECT_EQ(dialog->x, 0);
  EXPECT_EQ(dialog->y, 0);
  EXPECT_EQ(dialog->cx, 398);
  EXPECT_EQ(dialog->cy, 205);
  EXPECT_FALSE(dialog->menu.ordinal);
  EXPECT_EQ(dialog->menu.text, "");
  EXPECT_FALSE(dialog->windowClass.ordinal);
  EXPECT_EQ(dialog->windowClass.text, "");
  EXPECT_EQ(dialog->title, "Velorin");
  EXPECT_EQ(dialog->pointSize, 8);
  EXPECT_EQ(dialog->weight, 0);  // FW_DONTCARE: the default weight
  EXPECT_EQ(dialog->italic, 0);
  EXPECT_EQ(dialog->charset, DEFAULT_CHARSET);
  EXPECT_EQ(dialog->typeface, "MS Sans Serif");

  ASSERT_EQ(dialog->items.size(), std::size(kMainDialogItems));
  for (std::size_t i = 0; i < dialog->items.size(); ++i) {
    const DialogItemTemplate& item = dialog->items[i];
    const ExpectedItem& expected = kMainDialogItems[i];
    SCOPED_TRACE("control #" + std::to_string(i + 1) + " \"" + expected.title + "\"");
    EXPECT_EQ(item.id, expected.id);
    EXPECT_EQ(item.windowClass.ordinal.value_or(0), expected.windowClass)
        << "class \"" << item.windowClass.text << "\"";
    EXPECT_FALSE(item.title.ordinal);
    EXPECT_EQ(item.title.text, expected.title);
    EXPECT_EQ(Hex(item.style), Hex(expected.style));
    EXPECT_EQ(Hex(item.exStyle), Hex(0));
    EXPECT_EQ(item.helpId, 0u);
    EXPECT_EQ(item.x, expected.x);
    EXPECT_EQ(item.y, expected.y);
    EXPECT_EQ(item.cx, expected.cx);
    EXPECT_EQ(item.cy, expected.cy);
    EXPECT_EQ(item.extraCount, 0);
  }
}

// Each program and what Explorer shows of it.
struct ProgramFile {
  const char* name;
  const char* path;
  const char* description;
  const char* internalName;
  const char* originalName;
};
const ProgramFile kProgramFiles[] = {
    {"velorin", VELORIN_EXE, "Conversion des éléments cométaires pour Orbilune", "velorin",
     "velorin.exe"},
    {"velorin_convert", VELORIN_CONVERT_EXE,
     "Conversion des éléments cométaires pour Orbilune, en ligne de commande", "velorin-convert",
     "velorin-convert.exe"},
};

void PrintTo(const ProgramFile& program, std::ostream* out) { *out << program.name; }

class ProgramFiles : public ::testing::TestWithParam<ProgramFile> {};

TEST_P(ProgramFiles, VersionBlockIsVersion1001InFrench) {
  const ProgramFile& program = GetParam();
  const ResourceModule module(WindowsPath(program.path));
  ASSERT_TRUE(module.Loaded()) << program.path << ": error " << module.LastError();
  const std::optional<std::string> bytes =
      module.Bytes(RT_VERSION, MAKEINTRESOURCEA(VS_VERSION_INFO), kFrench);
  ASSERT_TRUE(bytes) << "no French version block";
  const std::optional<VersionInfo> version = ParseVersionInfo(*bytes);
  ASSERT_TRUE(version) << "the version block has no fixed part";

  const VS_FIXEDFILEINFO& fixed = version->fixed;
  EXPECT_EQ(Hex(fixed.dwSignature), Hex(0xFEEF04BD));
  EXPECT_EQ(Hex(fixed.dwFileVersionMS), Hex(0x00010000));  // 1.0
  EXPECT_EQ(Hex(fixed.dwFileVersionLS), Hex(0x00000001));  // .0.1
  EXPECT_EQ(Hex(fixed.dwProductVersionMS), Hex(0x00010000));
  EXPECT_EQ(Hex(fixed.dwProductVersionLS), Hex(0x00000001));
  EXPECT_EQ(Hex(fixed.dwFileFlagsMask), Hex(VS_FFI_FILEFLAGSMASK));
  EXPECT_EQ(Hex(fixed.dwFileFlags), Hex(0));
  EXPECT_EQ(Hex(fixed.dwFileOS), Hex(VOS__WINDOWS32));
  EXPECT_EQ(Hex(fixed.dwFileType), Hex(VFT_APP));
  EXPECT_EQ(Hex(fixed.dwFileSubtype), Hex(VFT2_UNKNOWN));

  using Translation = std::pair<WORD, WORD>;
  EXPECT_EQ(version->translations, (std::vector<Translation>{{0x040C, 1252}}));
  const struct {
    const char* name;
    const char* value;
  } strings[] = {
      {"FileDescription", program.description},
      {"FileVersion", "1.0.0.1"},
      {"InternalName", program.internalName},
      {"OriginalFilename", program.originalName},
      {"ProductName", "Velorin"},
      {"ProductVersion", "1.0.0.1"},
  };
  for (const auto& s : strings) {
    EXPECT_EQ(version->String("040c04e4", s.name).value_or("(missing)"), s.value) << s.name;
  }
}

std::string GuidText(const GUID& id) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

// The manifest as the system reads it when it starts the program: with the
// rights of the user who starts it, for Windows 7 to 11, drawn at the
// screen's DPI (system aware, not per monitor), and with the classic
// controls (no dependency on Common Controls 6, which brings visual styles).
TEST_P(ProgramFiles, ManifestRunsAsInvokerOnWindows7To11SystemDpiAwareWithoutVisualStyles) {
  const ManifestSettings manifest = ReadManifestSettings(WindowsPath(GetParam().path));
  ASSERT_TRUE(manifest.read) << "no manifest the system can read: error " << manifest.error;
  EXPECT_EQ(manifest.runLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
  EXPECT_EQ(manifest.uiAccess, 0u);
  std::vector<std::string> systems;
  for (const GUID& id : manifest.supportedOs) systems.push_back(GuidText(id));
  EXPECT_EQ(systems, (std::vector<std::string>{
                         "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
                         "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
                         "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
                         "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
                     }));
  EXPECT_TRUE(manifest.dpiAware == std::wstring(L"true")) << "dpiAware is not \"true\"";
  EXPECT_FALSE(manifest.dpiAwareness) << "a dpiAwareness (per monitor) is declared";
  EXPECT_EQ(manifest.assemblyCount, 1u) << "the manifest depends on other assemblies";
}

INSTANTIATE_TEST_SUITE_P(BuiltPrograms, ProgramFiles, ::testing::ValuesIn(kProgramFiles),
                         [](const ::testing::TestParamInfo<ProgramFile>& instance) {
                           return std::string(instance.param.name);
                         });

// The standard 16-colour palette, in palette order, as RGBQUAD (blue, green,
// red, 0).
const BYTE kStandardPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x80}, {0x00, 0x80, 0x00}, {0x00, 0x80, 0x80},
    {0x80, 0x00, 0x00}, {0x80, 0x00, 0x80}, {0x80, 0x80, 0x00}, {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF},
};

// The large and small icons at 96 DPI (32 and 16 pixels), and at 120 to
// 192 DPI (48, 24 and 20), each drawn at its size.
TEST_F(ProgramResources, IconGroupHoldsEachSizeOfIconIn16Colours) {
  const std::optional<std::vector<IconImage>> images = ReadIconGroup(m_module, kIconGroup, kFrench);
  ASSERT_TRUE(images) << "no French icon group 128, or a malformed one";
  const int sizes[] = {48, 32, 24, 20, 16};
  ASSERT_EQ(images->size(), std::size(sizes));
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    const IconImage& image = (*images)[i];
    const int size = sizes[i];
    SCOPED_TRACE(std::to_string(size) + " x " + std::to_string(size));
    // The group's entry.
    EXPECT_EQ(image.width, size);
    EXPECT_EQ(image.height, size);
    EXPECT_EQ(image.colorCount, 16);
    EXPECT_EQ(image.bitCount, 4);
    EXPECT_EQ(image.bytesInResource, image.imageSize);
    // The image: a 4-bit colour bitmap over its transparency mask, so twice
    // as high as the icon, rows padded to 32 bits.
    const BITMAPINFOHEADER& header = image.header;
    EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(header.biWidth, size);
    EXPECT_EQ(header.biHeight, 2 * size);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 4);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    const DWORD colourRow = (static_cast<DWORD>(size) * 4 + 31) / 32 * 4;
    const DWORD maskRow = (static_cast<DWORD>(size) + 31) / 32 * 4;
    EXPECT_EQ(image.imageSize, sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD) +
                                   size * colourRow + size * maskRow);
    ASSERT_EQ(image.palette.size(), 16u);
    for (std::size_t c = 0; c < 16; ++c) {
      const RGBQUAD& colour = image.palette[c];
      EXPECT_TRUE(colour.rgbBlue == kStandardPalette[c][0] &&
                  colour.rgbGreen == kStandardPalette[c][1] &&
                  colour.rgbRed == kStandardPalette[c][2] && colour.rgbReserved == 0)
          << "palette entry " << c;
    }
  }
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The system builds the window from the program's own template, here in this
// process, so that the controls' fonts can be measured with.
TEST_F(ProgramResources, MainWindowLabelsShowWholeInTheTemplateFont) {
  const std::optional<std::string> bytes =
      m_module.Bytes(RT_DIALOG, MAKEINTRESOURCEA(kMainDialog), kFrench);
  ASSERT_TRUE(bytes);
  // A Unicode dialog, as the program creates it: an ANSI one would take the
  // template's texts through the session's code page.
  HWND dialog = CreateDialogIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(bytes->data()), nullptr,
      &PlainDialogProc, 0);
  ASSERT_NE(dialog, nullptr) << "error " << GetLastError();

  const std::vector<StaticTextLayout> labels = LayOutStaticTexts(dialog);
  std::vector<std::string> texts;
  for (const StaticTextLayout& label : labels) {
    texts.push_back(label.text);
    EXPECT_TRUE(label.Fits()) << Describe(label);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Répertoire contenant le fichier source ASCII:",
                                             "Répertoire contenant le fichier destination .bin:"}));
  DestroyWindow(dialog);
}

}  // namespace
}  // namespace velorin::gui
