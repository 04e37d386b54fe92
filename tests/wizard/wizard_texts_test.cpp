// The wizard's texts, byte for byte. The expected texts are written with
// explicit byte escapes for the accented letters, so they do not depend on
// the compiler's character set conversion: the Windows build must hold
// Windows-1252 bytes ("é" is the single byte 0xE9), the native build UTF-8.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "file_dialog_message.h"
#include "wizard_texts.h"

namespace velorin {
namespace {

#ifdef _WIN32
#define E_ACUTE "\xE9"
#define U_GRAVE "\xF9"
#define E_GRAVE "\xE8"
#define I_CIRC "\xEE"
#else
#define E_ACUTE "\xC3\xA9"
#define U_GRAVE "\xC3\xB9"
#define E_GRAVE "\xC3\xA8"
#define I_CIRC "\xC3\xAE"
#endif

#define ADDRESS "http://" VELORIN_ELEMENTS_HOST "/iau/Ephemerides/Comets/Soft01Cmt.txt"

TEST(WizardTextsTest, InstructionTextsOfTheFourSteps) {
  const char* const expected[kWizardStepCount] = {
      "Avez-vous t" E_ACUTE "l" E_ACUTE "charg" E_ACUTE " la base de donn" E_ACUTE
      "es de format Skymap sur le site " ADDRESS " ? \r\n\r\nSi Oui, cliquez sur <Suivant>",

      "Veuillez indiquer o" U_GRAVE " se trouve le fichier Soft10Cmt.txt.\r\n\r\n"
      "Cliquez ensuite sur <Suivant>",

      "Veuillez indiquer o" U_GRAVE " doit se trouver le fichier r" E_ACUTE
      "sultat velorin.bin (dans le r" E_ACUTE "pertoire des bases de donn" E_ACUTE
      "es d'Orbilune).\r\n\r\nCliquez ensuite sur <Suivant>",

      "Cliquez sur le bouton \"Cr" E_ACUTE "er fichier donn" E_ACUTE
      "es\" pour construire velorin.bin.",
  };
  for (int step = 0; step < kWizardStepCount; ++step) {
    SCOPED_TRACE(step);
    ASSERT_NE(StepInstructionText(step), nullptr);
    EXPECT_EQ(std::string(StepInstructionText(step)), expected[step]);
  }
  EXPECT_EQ(StepInstructionText(-1), nullptr);
  EXPECT_EQ(StepInstructionText(kWizardStepCount), nullptr);
}

TEST(WizardTextsTest, AddressIsHttpWithTheBuildsHostAndTheFixedPath) {
  EXPECT_STREQ(kElementsFileAddress, ADDRESS);
  EXPECT_EQ(std::strncmp(kElementsFileAddress, "http://", 7), 0);
}

TEST(WizardTextsTest, MessagesAndCompletionText) {
  EXPECT_STREQ(kEmptySourceMessage,
               "Veuillez sp" E_ACUTE "cifier le r" E_ACUTE "pertoire o" U_GRAVE
               " se trouve le fichier source!!");
  EXPECT_STREQ(kEmptyDestinationMessage,
               "Veuillez sp" E_ACUTE "cifier le r" E_ACUTE "pertoire destination!!");
  EXPECT_STREQ(kConversionCompletedText, "Conversion termin" E_ACUTE "e.");
}

#ifdef _WIN32
TEST(WizardTextsTest, AccentedLettersAreSingleWindows1252Bytes) {
  ASSERT_EQ(std::strlen(kConversionCompletedText), 20u);
  EXPECT_EQ(static_cast<unsigned char>(kConversionCompletedText[17]), 0xE9);
}
#endif

// A failed open-file dialog: the too-long path and the invalid name in
// words, any other code named, so that no failure passes for a Cancel.
TEST(FileDialogFailureMessageTest, SaysWhatFailed) {
  struct Case {
    unsigned long code;
    const char* expected;
  };
  const Case cases[] = {
      {0x3003,
       "Le chemin du fichier choisi est trop long : il d" E_ACUTE "passe 259 caract" E_GRAVE
       "res.\nChoisissez un fichier dont le chemin est plus court."},
      {0x3002, "Le nom de fichier indiqu" E_ACUTE " n'est pas valide."},
      {0x0002, "La bo" I_CIRC "te de dialogue d'ouverture de fichier a " E_ACUTE
               "chou" E_ACUTE " (erreur 0x0002).\nAucun fichier n'a " E_ACUTE "t" E_ACUTE
               " choisi."},
      {0x3001, "La bo" I_CIRC "te de dialogue d'ouverture de fichier a " E_ACUTE
               "chou" E_ACUTE " (erreur 0x3001).\nAucun fichier n'a " E_ACUTE "t" E_ACUTE
               " choisi."},
      {0xFFFF, "La bo" I_CIRC "te de dialogue d'ouverture de fichier a " E_ACUTE
               "chou" E_ACUTE " (erreur 0xFFFF).\nAucun fichier n'a " E_ACUTE "t" E_ACUTE
               " choisi."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileDialogFailureMessage(c.code, 259), c.expected) << std::hex << c.code;
  }
}

}  // namespace
}  // namespace velorin
