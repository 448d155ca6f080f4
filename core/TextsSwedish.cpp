// Swedish texts.
#include "core/LanguageTables.h"

namespace orvane {
namespace {

// Rows map ids 0 to 53, once each and in ascending order, to Swedish strings, so the row index
// equals the id. Id 13 holds the __PRODUCT_NAME__ token twice; both occurrences must be kept
// verbatim, like the XXX seconds count in id 49. Id 17 tells the user to click OK, matching the
// label at id 11. Ids 23 and 34 hold the same word in separate rows. ORVANE_WEB_HOST in ids 41 and
// 42 joins its neighbouring literals into one string at compile time.
constexpr TextEntry kTexts[] = {
    {0, "Installera"},
    {1, "Anpassa"},
    {2, "Godkänn"},
    {3, "Licensavtal"},
    {4, "Skapa en genväg på skrivbordet"},
    {5, "Skapa en genväg på Start-menyn"},
    {6, "Kör automatiskt vid systemstart"},
    {7, "Gå med"},
    {8, "Program för förbättring av användarupplevelsen"},
    {9, "Starta __PRODUCT_NAME__"},
    {10, "Vill du verkligen avbryta installationen av __PRODUCT_NAME__?"},
    {11, "OK"},
    {12, "Avbryt"},
    {13, "Installationen kan inte fortsätta eftersom __PRODUCT_NAME__ redan körs. Stäng __PRODUCT_NAME__ och försök "
         "igen, eller tvinga fram en stängning."},
    {14, "Försök igen"},
    {15, "Tvinga stängning"},
    {16, "Skapa en ikon i Snabbstart"},
    {17, "Välj en mapp i listan nedan och klicka sedan på OK."},
    {18, "Nyheter"},
    {19, "Ja"},
    {20, "Nej"},
    {21, "Installerar..."},
    {22, "Vill du verkligen avinstallera?"},
    {23, "Avinstallera"},
    {24, "Behåll mina personliga inställningar."},
    {25, "Avinstallerar..."},
    {26, "Avinstallationen är klar! Tack för ditt stöd!"},
    {27, "Slutför"},
    {28, "Windows XP stöds inte längre."},
    {29, "Windows Vista stöds inte längre."},
    {30, "Installationssökvägen är ogiltig."},
    {31, "Det finns inte tillräckligt med ledigt utrymme på den valda enheten."},
    {32, "Hoppsan! Den här versionen av __PRODUCT_NAME__ fungerar bara på 64-bitars operativsystem. Ladda ned och "
         "installera 32-bitarsversionen."},
    {33, "__PRODUCT_NAME__ fungerar för närvarande bara på 64-bitars Windows."},
    {34, "Avinstallera"},
    {35, "Avinstallera programmet"},
    {36, "Program"},
    {37, "Online"},
    {38, "Startsida"},
    {39, "Du måste starta om datorn för att installera den nya versionen. Vill du fortsätta?"},
    {40, "Starta om nu"},
    {41, "Nedladdningen misslyckades. Försök igen eller ladda ned offlineinstallationsprogrammet från "
         ORVANE_WEB_HOST "."},
    {42, "Onlineinstallationsprogrammet är inaktuellt. Ladda ned den senaste versionen från " ORVANE_WEB_HOST "."},
    {43, "Laddar ned..."},
    {44, "Kontrollerar data, vänta..."},
    {45, "Hämtar nedladdningsinformation..."},
    {46, "__PRODUCT_NAME__ Online"},
    {47, "Avinstallera __PRODUCT_NAME__"},
    {48, "Starta"},
    {49, "Installationen startar automatiskt om XXX sekunder."},
    {50, "Laddar ned installationsfil..."},
    {51, "officiell"},
    {52, "Avinstallationen misslyckades! Vissa filer finns kvar."},
    {53, "Installationen misslyckades! Försök igen."},
};

}  // namespace

// kTexts is confined to this file by the unnamed namespace; callers reach the Swedish rows through
// this function, which returns the constexpr array as a LanguageTable.
LanguageTable SwedishTexts() { return kTexts; }

}  // namespace orvane
