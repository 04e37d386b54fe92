/*
 * Builds the French text for a failed dialog: two codes choose wording of their own, the too-long
 * path with its limit inserted, and other codes pass through the hexadecimal formatter.
 */
#include "file_dialog_message.h"

#include <charconv>

namespace velorin {

namespace {

// "0x" and at least four upper-case hexadecimal digits, as the codes are
// written in the platform's documentation.
std::string Hexadecimal(unsigned long code) {
  // Two digits per byte fit the largest code; to_chars writes no terminating NUL, so the string is
  // cut at end.ptr.
  char digits[2 * sizeof code];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, code, 16);
  std::string text(digits, end.ptr);
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  // Code 2 becomes "0002"; 0x3002 already has four digits and stays as it is.
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  return "0x" + text;
}

}  // namespace

std::string FileDialogFailureMessage(unsigned long code, int longestPath) {
  switch (code) {
    case kFileDialogBufferTooSmall:
      return "Le chemin du fichier choisi est trop long : il dépasse " +
             std::to_string(longestPath) +
             " caractères.\nChoisissez un fichier dont le chemin est plus court.";
    case kFileDialogInvalidFileName:
      return "Le nom de fichier indiqué n'est pas valide.";
    default:
      return "La boîte de dialogue d'ouverture de fichier a échoué (erreur " + Hexadecimal(code) +
             ").\nAucun fichier n'a été choisi.";
  }
}

}  // namespace velorin
