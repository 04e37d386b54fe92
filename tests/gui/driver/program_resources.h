#pragma once

// Reading a built program's resources as the system stores them: the dialog
// templates (DLGTEMPLATE and DLGTEMPLATEEX with their items), the version
// block and the icon groups with their images. The module is loaded as a data
// file (LOAD_LIBRARY_AS_DATAFILE), so nothing of it runs.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velorin::gui {

// A module loaded as a data file, freed when the object goes.
class ResourceModule {
 public:
  explicit ResourceModule(const std::string& path);
  ~ResourceModule();
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;

  bool Loaded() const { return m_module != nullptr; }
  DWORD LastError() const { return m_error; }
  HMODULE Handle() const { return m_module; }

  // The bytes of resource `name` of `type` in `language` (0: whichever
  // language the system picks); nullopt when it is missing.
  std::optional<std::string> Bytes(LPCSTR type, LPCSTR name, WORD language = 0) const;

 private:
  HMODULE m_module = nullptr;
  DWORD m_error = 0;
};

// A name or an ordinal of a template (menu, class, caption): the ordinal
// when `ordinal` is set, else the text (Windows-1252; "" for none).
struct NameOrOrdinal {
  std::optional<WORD> ordinal;
  std::string text;
};

struct DialogItemTemplate {
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;  // a WORD in a plain DLGTEMPLATE, widened
  NameOrOrdinal windowClass;  // ordinal 0x80 button, 0x81 edit, 0x82 static, 0x83 list box...
  NameOrOrdinal title;
  WORD extraCount = 0;
};

struct DialogTemplate {
  bool extended = false;  // DLGTEMPLATEEX
  WORD version = 0;       // 1 for DLGTEMPLATEEX
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal windowClass;
  std::string title;
  // Present when the style holds DS_SETFONT.
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::string typeface;
  std::vector<DialogItemTemplate> items;
};

// Parses a dialog template; nullopt when the bytes are not a whole one.
std::optional<DialogTemplate> ParseDialogTemplate(const std::string& bytes);

// The version block's fixed part and its strings.
struct VersionInfo {
  VS_FIXEDFILEINFO fixed{};
  // The translations of VarFileInfo\Translation: (language, code page).
  std::vector<std::pair<WORD, WORD>> translations;
  // Reads StringFileInfo\<block>\<name>; nullopt when it is missing.
  std::optional<std::string> String(const std::string& block, const std::string& name) const;

  std::string bytes;  // the resource, which VerQueryValue reads
};
std::optional<VersionInfo> ParseVersionInfo(const std::string& bytes);

// One entry of an icon group (GRPICONDIRENTRY) and its RT_ICON image's
// header and palette.
struct IconImage {
  int width = 0;  // from the group entry (0 stands for 256)
  int height = 0;
  int colorCount = 0;
  WORD planes = 0;
  WORD bitCount = 0;
  DWORD bytesInResource = 0;
  WORD iconId = 0;
  // From the RT_ICON resource itself.
  DWORD imageSize = 0;  // its size in bytes
  BITMAPINFOHEADER header{};
  std::vector<RGBQUAD> palette;
};
// The images of icon group `groupId`, in `language`; nullopt when the group
// or one of its images is missing or malformed.
std::optional<std::vector<IconImage>> ReadIconGroup(const ResourceModule& module, WORD groupId,
                                                    WORD language);

// Image `size` x `size` of icon group `groupId` as an icon of this process,
// made from its RT_ICON bytes at exactly that size, as the system draws it
// when it needs no scaling; null when the group has no such image. The
// caller destroys it (DestroyIcon).
HICON IconImageOfSize(const ResourceModule& module, WORD groupId, WORD language, int size);

// What a program file's application manifest declares, read as the system
// reads it when it starts the program: an activation context made from the
// file's resource 1 of type RT_MANIFEST, then asked for each setting.
struct ManifestSettings {
  // False when the system found no manifest or could not parse it; `error`
  // tells why.
  bool read = false;
  DWORD error = 0;
  ACTCTX_REQUESTED_RUN_LEVEL runLevel = ACTCTX_RUN_LEVEL_UNSPECIFIED;
  DWORD uiAccess = 0;
  // The supportedOS entries, in manifest order.
  std::vector<GUID> supportedOs;
  // The windowsSettings dpiAware (2005 namespace) and dpiAwareness (2016
  // namespace); nullopt when the manifest has none.
  std::optional<std::wstring> dpiAware;
  std::optional<std::wstring> dpiAwareness;
  // Assemblies of the context: 1, the program's own, when the manifest
  // depends on no other assembly (such as Common Controls 6).
  DWORD assemblyCount = 0;
};
ManifestSettings ReadManifestSettings(const std::string& programPath);

}  // namespace velorin::gui
