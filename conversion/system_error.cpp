#include "system_error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace velorin {

namespace {

std::string UnknownErrorText(SystemErrorCode code) {
  return "erreur système " + std::to_string(code);
}

#ifdef _WIN32

bool IsAsciiUpper(char c) noexcept { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLower(char c) noexcept { return c >= 'a' && c <= 'z'; }

// "Accès refusé.\r\n" reads "accès refusé" after a colon; a text that starts
// with a word in capitals or an abbreviation keeps its first letter.
std::string AsPhrase(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text.size() >= 2 && IsAsciiUpper(text[0]) && (IsAsciiLower(text[1]) || text[1] == '\'')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

#else

// The reasons a user meets when saving a file, in French; the C library's
// own texts are English in the C locale the program runs in.
const char* FrenchErrnoText(int code) noexcept {
  switch (code) {
    case ENOSPC:
      return "espace disque insuffisant";
#ifdef EDQUOT
    case EDQUOT:
      return "quota d'espace disque dépassé";
#endif
    case EACCES:
    case EPERM:
      return "accès refusé";
    case EROFS:
      return "support en lecture seule";
    case ENOENT:
      return "dossier introuvable";
    case ENOTDIR:
      return "un élément du chemin n'est pas un dossier";
    case EISDIR:
      return "un dossier porte ce nom";
    case ENAMETOOLONG:
      return "chemin trop long";
    case EFBIG:
      return "taille maximale de fichier dépassée";
    case EIO:
      return "erreur d'entrée-sortie sur le support";
    case EMFILE:
    case ENFILE:
      return "trop de fichiers ouverts";
    case ENOMEM:
      return "mémoire insuffisante";
    case EBUSY:
    case ETXTBSY:
      return "fichier ou dossier occupé";
    case ELOOP:
      return "trop de liens symboliques";
    case EINTR:
      return "opération interrompue";
    case EEXIST:
      return "le fichier existe déjà";
    case EXDEV:
      return "le fichier ne peut pas être déplacé d'un système de fichiers à un autre";
    default:
      return nullptr;
  }
}

#endif

}  // namespace

SystemErrorCode LastFileLibraryError() noexcept {
#ifdef _WIN32
  return static_cast<SystemErrorCode>(_doserrno);
#else
  return errno;
#endif
}

std::string SystemErrorText(SystemErrorCode code) {
  if (code == 0) return std::string();
  if (code == kNoFreeNewFileName) {
    return "tous les noms essayés pour le fichier temporaire (veloXXX.tmp) sont déjà pris dans ce dossier";
  }
#ifdef _WIN32
  char text[512];
  // Language 0: the user's own, as every other program on the system shows.
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     text, sizeof text, nullptr);
  if (length == 0) return UnknownErrorText(code);
  std::string phrase = AsPhrase(std::string(text, length));
  return phrase.empty() ? UnknownErrorText(code) : phrase;
#else
  if (const char* french = FrenchErrnoText(code)) return french;
  // The message is built on the one thread that ran the conversion.
  const char* system = std::strerror(code);
  if (system == nullptr || *system == '\0') return UnknownErrorText(code);
  return UnknownErrorText(code) + " (" + system + ")";
#endif
}

}  // namespace velorin
