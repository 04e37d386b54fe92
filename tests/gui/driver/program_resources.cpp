/*
 * Copies resources out of a program file and unpacks them into plain structs.
 * ResourceModule::Bytes delivers a resource as a string; dialog templates and icon groups are then
 * walked field by field with Reader, while version blocks go through VerQueryValue. Reader
 * remembers a failure instead of stopping, so a parser can read a run of fields and test Ok
 * afterwards. ReadManifestSettings needs no ResourceModule: it takes a path and asks an activation
 * context made from that file.
 */
#include "program_resources.h"

#include "gui_driver.h"

#include <cstring>
#include <iterator>

namespace velorin::gui {

namespace {

// Reads the little-endian structures of a resource in order, with bounds
// checks; every read past the end marks the reader failed.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : m_bytes(bytes) {}

  bool Ok() const { return m_ok; }
  std::size_t Offset() const { return m_at; }

  template <class T>
  T Read() {
    T value{};
    // A failed read returns zero and leaves the position where it was. A smaller read may still
    // succeed afterwards, but m_ok never goes back to true, so a late check of Ok still sees the
    // failure.
    if (m_at + sizeof value > m_bytes.size()) {
      m_ok = false;
      return value;
    }
    std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
    m_at += sizeof value;
    return value;
  }

  // A NUL-terminated UTF-16 string.
  std::wstring ReadString() {
    std::wstring text;
    for (;;) {
      const WORD unit = Read<WORD>();
      // Missing bytes end the text as a terminator does; only Ok tells the two apart.
      if (!m_ok || unit == 0) return text;
      text.push_back(static_cast<wchar_t>(unit));
    }
  }

  // sz_Or_Ord: 0x0000 for none, 0xFFFF followed by an ordinal, or a string.
  NameOrOrdinal ReadNameOrOrdinal() {
    NameOrOrdinal result;
    const WORD first = Read<WORD>();
    if (!m_ok || first == 0) return result;
    if (first == 0xFFFF) {
      result.ordinal = Read<WORD>();
      return result;
    }
    // The unit read to tell the cases apart is already the first letter, so it is put back in
    // front of the rest. The units 0xFFFF 0x0080 give ordinal 0x80, while 'O' 'K' 0 give the text
    // "OK".
    std::wstring text(1, static_cast<wchar_t>(first));
    text += ReadString();
    result.text = Utf16ToWindows1252(text);
    return result;
  }

  void AlignTo(std::size_t boundary) {
    // Rounds up, counting from the start of the resource: with a boundary of 4, offset 22 becomes
    // 24 and 24 stays. Landing exactly on the end is still fine; going past it fails the reader.
    m_at = (m_at + boundary - 1) / boundary * boundary;
    if (m_at > m_bytes.size()) m_ok = false;
  }

 private:
  // Only a reference, so the string must outlive the reader.
  const std::string& m_bytes;
  std::size_t m_at = 0;
  bool m_ok = true;
};

DialogItemTemplate ReadItem(Reader& in, bool extended) {
  DialogItemTemplate item;
  in.AlignTo(4);
  // The two formats order these fields differently: the extended one starts with the help id and
  // has the extended style before the style, the plain one has the style first and no help id.
  if (extended) {
    item.helpId = in.Read<DWORD>();
    item.exStyle = in.Read<DWORD>();
    item.style = in.Read<DWORD>();
  } else {
    item.style = in.Read<DWORD>();
    item.exStyle = in.Read<DWORD>();
  }
  item.x = in.Read<short>();
  item.y = in.Read<short>();
  item.cx = in.Read<short>();
  item.cy = in.Read<short>();
  item.id = extended ? in.Read<DWORD>() : in.Read<WORD>();
  item.windowClass = in.ReadNameOrOrdinal();
  item.title = in.ReadNameOrOrdinal();
  item.extraCount = in.Read<WORD>();
  // The creation data follows, aligned to a WORD (it is, after a WORD).
  for (WORD i = 0; i < item.extraCount && in.Ok(); ++i) in.Read<BYTE>();
  return item;
}

}  // namespace

ResourceModule::ResourceModule(const std::string& path) {
  m_module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  // Taken at once, before another system call can replace the code.
  if (m_module == nullptr) m_error = GetLastError();
}

ResourceModule::~ResourceModule() {
  if (m_module != nullptr) FreeLibrary(m_module);
}

std::optional<std::string> ResourceModule::Bytes(LPCSTR type, LPCSTR name, WORD language) const {
  if (m_module == nullptr) return std::nullopt;
  // The two functions take type and name in opposite order.
  HRSRC found = language != 0 ? FindResourceExA(m_module, type, name, language)
                              : FindResourceA(m_module, name, type);
  if (found == nullptr) return std::nullopt;
  HGLOBAL loaded = LoadResource(m_module, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(m_module, found);
  if (data == nullptr) return std::nullopt;
  // Copies the data, because the locked pointer leads into the module and is good only while that
  // stays loaded. LockResource needs no matching unlock.
  return std::string(static_cast<const char*>(data), size);
}

std::optional<DialogTemplate> ParseDialogTemplate(const std::string& bytes) {
  Reader in(bytes);
  DialogTemplate dialog;
  // Both words are read before the format is known: 1 followed by 0xFFFF marks an extended
  // template, anything else is the plain format's style.
  const WORD first = in.Read<WORD>();
  const WORD second = in.Read<WORD>();
  dialog.extended = first == 1 && second == 0xFFFF;
  WORD count = 0;
  if (dialog.extended) {
    dialog.version = first;
    dialog.helpId = in.Read<DWORD>();
    dialog.exStyle = in.Read<DWORD>();
    dialog.style = in.Read<DWORD>();
  } else {
    // The words already read are the low and high half of the style: 0x00C0 and 0x80C8 give
    // 0x80C800C0.
    dialog.style = static_cast<DWORD>(first) | (static_cast<DWORD>(second) << 16);
    dialog.exStyle = in.Read<DWORD>();
  }
  // The item count stands here in the header, but the items come only after the strings and the
  // font, so it is kept until then.
  count = in.Read<WORD>();
  dialog.x = in.Read<short>();
  dialog.y = in.Read<short>();
  dialog.cx = in.Read<short>();
  dialog.cy = in.Read<short>();
  dialog.menu = in.ReadNameOrOrdinal();
  dialog.windowClass = in.ReadNameOrOrdinal();
  dialog.title = Utf16ToWindows1252(in.ReadString());
  // The font fields exist only with this style bit. Reading them without it would eat into the
  // first item and shift all that follows. The plain format has just the size and the typeface.
  if (dialog.style & DS_SETFONT) {
    dialog.pointSize = in.Read<WORD>();
    if (dialog.extended) {
      dialog.weight = in.Read<WORD>();
      dialog.italic = in.Read<BYTE>();
      dialog.charset = in.Read<BYTE>();
    }
    dialog.typeface = Utf16ToWindows1252(in.ReadString());
  }
  for (WORD i = 0; i < count && in.Ok(); ++i) dialog.items.push_back(ReadItem(in, dialog.extended));
  // This one check covers the reads above, header and items alike; a template cut short gives no
  // partial result.
  if (!in.Ok()) return std::nullopt;
  return dialog;
}

std::optional<VersionInfo> ParseVersionInfo(const std::string& bytes) {
  VersionInfo info;
  // VerQueryValue may write into the block it reads (it converts texts), so
  // it gets a copy of its own.
  info.bytes = bytes;
  void* value = nullptr;
  UINT length = 0;
  // The root block holds the VS_FIXEDFILEINFO. A shorter answer is refused because the copy below
  // takes the whole struct.
  if (!VerQueryValueA(info.bytes.data(), "\\", &value, &length) || length < sizeof info.fixed) {
    return std::nullopt;
  }
  std::memcpy(&info.fixed, value, sizeof info.fixed);
  // A block without translations is still accepted and leaves the list empty.
  if (VerQueryValueA(info.bytes.data(), "\\VarFileInfo\\Translation", &value, &length)) {
    const auto* pairs = static_cast<const WORD*>(value);
    // The length is in bytes: 8 bytes are four WORDs, so i takes 0 and 2 and two pairs result. A
    // WORD without a partner is dropped.
    for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) {
      info.translations.emplace_back(pairs[i], pairs[i + 1]);
    }
  }
  return info;
}

std::optional<std::string> VersionInfo::String(const std::string& block,
                                               const std::string& name) const {
  // Each call queries a fresh copy, which keeps `bytes` unchanged and the method const. The value
  // found points into that copy, so it is converted before returning.
  std::string copy = bytes;
  void* value = nullptr;
  UINT length = 0;
  // The block's own UTF-16 text, in Windows-1252 whatever the session's code
  // page (the A function would convert it with that code page).
  const std::wstring path = Windows1252ToUtf16("\\StringFileInfo\\" + block + "\\" + name);
  if (!VerQueryValueW(copy.data(), path.c_str(), &value, &length) || value == nullptr) {
    return std::nullopt;
  }
  return Utf16ToWindows1252(static_cast<const wchar_t*>(value));
}

std::optional<std::vector<IconImage>> ReadIconGroup(const ResourceModule& module, WORD groupId,
                                                    WORD language) {
  const std::optional<std::string> group =
      module.Bytes(RT_GROUP_ICON, MAKEINTRESOURCEA(groupId), language);
  if (!group) return std::nullopt;
  Reader in(*group);
  const WORD reserved = in.Read<WORD>();
  const WORD type = in.Read<WORD>();
  const WORD count = in.Read<WORD>();
  if (!in.Ok() || reserved != 0 || type != 1) return std::nullopt;
  std::vector<IconImage> images;
  for (WORD i = 0; i < count; ++i) {
    IconImage image;
    const BYTE width = in.Read<BYTE>();
    const BYTE height = in.Read<BYTE>();
    image.width = width == 0 ? 256 : width;
    image.height = height == 0 ? 256 : height;
    image.colorCount = in.Read<BYTE>();
    in.Read<BYTE>();  // reserved
    image.planes = in.Read<WORD>();
    image.bitCount = in.Read<WORD>();
    image.bytesInResource = in.Read<DWORD>();
    image.iconId = in.Read<WORD>();
    // Tested for each entry, so a count larger than the entries present refuses the group instead
    // of adding images of zeros.
    if (!in.Ok()) return std::nullopt;

    const std::optional<std::string> bits =
        module.Bytes(RT_ICON, MAKEINTRESOURCEA(image.iconId), language);
    if (!bits || bits->size() < sizeof image.header) return std::nullopt;
    image.imageSize = static_cast<DWORD>(bits->size());
    std::memcpy(&image.header, bits->data(), sizeof image.header);
    // Only images of up to 8 bits per pixel have their palette read, from just after the header. A
    // biClrUsed of 0 means the full number of colours: at 4 bits that is 16 entries, or 64 bytes.
    if (image.header.biBitCount <= 8) {
      const std::size_t colours = image.header.biClrUsed != 0 ? image.header.biClrUsed
                                                              : std::size_t{1} << image.header.biBitCount;
      const std::size_t at = image.header.biSize;
      if (at + colours * sizeof(RGBQUAD) > bits->size()) return std::nullopt;
      image.palette.resize(colours);
      std::memcpy(image.palette.data(), bits->data() + at, colours * sizeof(RGBQUAD));
    }
    images.push_back(image);
  }
  return images;
}

HICON IconImageOfSize(const ResourceModule& module, WORD groupId, WORD language, int size) {
  const std::optional<std::vector<IconImage>> images = ReadIconGroup(module, groupId, language);
  if (!images) return nullptr;
  for (const IconImage& image : *images) {
    // The first entry of the size wins, whatever its colour depth. A size of 256 also matches,
    // since ReadIconGroup has already turned the stored 0 into 256.
    if (image.width != size || image.height != size) continue;
    std::optional<std::string> bits =
        module.Bytes(RT_ICON, MAKEINTRESOURCEA(image.iconId), language);
    if (!bits) return nullptr;
    return CreateIconFromResourceEx(reinterpret_cast<PBYTE>(bits->data()),
                                    static_cast<DWORD>(bits->size()), TRUE, 0x00030000, size, size,
                                    LR_DEFAULTCOLOR);
  }
  return nullptr;
}

namespace {

// An activation context, released when the object goes.
class ActivationContext {
 public:
  explicit ActivationContext(const std::wstring& programPath) {
    ACTCTXW request{};
    request.cbSize = sizeof request;
    // Without this flag the system ignores lpResourceName.
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = programPath.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
    m_handle = CreateActCtxW(&request);
    if (m_handle == INVALID_HANDLE_VALUE) m_error = GetLastError();
  }
  ~ActivationContext() {
    if (m_handle != INVALID_HANDLE_VALUE) ReleaseActCtx(m_handle);
  }
  // A copy would release the same handle a second time.
  ActivationContext(const ActivationContext&) = delete;
  ActivationContext& operator=(const ActivationContext&) = delete;

  HANDLE Handle() const { return m_handle; }
  DWORD Error() const { return m_error; }

  // The answer to QueryActCtxW for `infoClass`; empty when there is none.
  std::string Query(ULONG infoClass) const {
    SIZE_T needed = 0;
    // The first call has no buffer and serves only to learn the size; the second fills a string of
    // that size. If the size stays 0 there is nothing to fetch.
    QueryActCtxW(0, m_handle, nullptr, infoClass, nullptr, 0, &needed);
    std::string answer(needed, '\0');
    if (needed == 0 ||
        !QueryActCtxW(0, m_handle, nullptr, infoClass, answer.data(), needed, &needed)) {
      return {};
    }
    return answer;
  }

  std::optional<std::wstring> Setting(const wchar_t* nameSpace, const wchar_t* name) const {
    // Room for 63 characters and the terminator. A query that fails for any reason is reported
    // like a missing setting.
    wchar_t value[64] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, m_handle, nameSpace, name, value, std::size(value), &written)) {
      return std::nullopt;
    }
    return std::wstring(value);
  }

 private:
  HANDLE m_handle = INVALID_HANDLE_VALUE;
  DWORD m_error = 0;
};

std::wstring Wide(const std::string& text) {
  // One unit per byte and one for the NUL is enough, since the conversion never yields more units
  // than bytes. The length returned counts the NUL, hence the minus one: "C:\a.exe" returns 9 and
  // keeps 8.
  std::wstring wide(text.size() + 1, L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);
  return wide;
}

// The supportedOS GUIDs of a CompatibilityInformationInActivationContext
// answer: a count, then the elements. Newer systems give each element a
// MaxVersionTested after its GUID and type, so the size of an element is
// taken from the size of the answer.
std::vector<GUID> SupportedOs(const std::string& answer) {
  std::vector<GUID> guids;
  DWORD count = 0;
  if (answer.size() < sizeof count) return guids;
  std::memcpy(&count, answer.data(), sizeof count);
  if (count == 0) return guids;
  // GUID and type alone: 20 bytes from offset 4. With the 64-bit field,
  // aligned to 8: 32 bytes from offset 8.
  const std::size_t plain = sizeof(GUID) + sizeof(DWORD);
  // Two elements take 4 + 2 * 20 = 44 bytes in the plain layout and 8 + 2 * 32 = 72 in the longer
  // one, so an answer of 44 bytes is read as plain and one of 72 as longer.
  const bool withVersion = answer.size() >= 8 + count * std::size_t{32};
  const std::size_t offset = withVersion ? 8 : 4;
  const std::size_t stride = withVersion ? 32 : plain;
  for (DWORD i = 0; i < count; ++i) {
    const std::size_t at = offset + i * stride;
    // An element that is not wholly there ends the list; those before it are kept.
    if (at + plain > answer.size()) break;
    GUID id;
    DWORD type = 0;
    std::memcpy(&id, answer.data() + at, sizeof id);
    std::memcpy(&type, answer.data() + at + sizeof id, sizeof type);
    if (type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) guids.push_back(id);
  }
  return guids;
}

}  // namespace

ManifestSettings ReadManifestSettings(const std::string& programPath) {
  ManifestSettings settings;
  const ActivationContext context(Wide(programPath));
  if (context.Handle() == INVALID_HANDLE_VALUE) {
    settings.error = context.Error();
    return settings;
  }
  // From here on a query without an answer is no error: its field just keeps its default, such as
  // an unspecified run level.
  settings.read = true;

  const std::string level = context.Query(RunlevelInformationInActivationContext);
  if (level.size() >= sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION)) {
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION info{};
    std::memcpy(&info, level.data(), sizeof info);
    settings.runLevel = info.RunLevel;
    settings.uiAccess = info.UiAccess;
  }
  settings.supportedOs = SupportedOs(context.Query(CompatibilityInformationInActivationContext));
  settings.dpiAware =
      context.Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware");
  settings.dpiAwareness =
      context.Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness");
  const std::string details = context.Query(ActivationContextDetailedInformation);
  // The answer is longer than the struct, as the strings it points to follow it. Only the count is
  // kept, because those pointers lead into `details`.
  if (details.size() >= sizeof(ACTIVATION_CONTEXT_DETAILED_INFORMATION)) {
    ACTIVATION_CONTEXT_DETAILED_INFORMATION info{};
    std::memcpy(&info, details.data(), sizeof info);
    settings.assemblyCount = info.ulAssemblyCount;
  }
  return settings;
}

}  // namespace velorin::gui
